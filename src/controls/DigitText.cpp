// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/DigitText.h"

#include <cmath>

namespace digit {
namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number in the form the fill format gives it: rounded to a whole number,
// half away from zero, with at least `digits` digits.
QString filled(double n, int digits)
{
    double r = std::round(n); // half away from zero
    if (r == 0.0)
        r = 0.0; // no "-000" for a value that rounds to nothing
    QString body = QString::number(std::fabs(r), 'f', 0);
    if (body.size() < digits)
        body.prepend(QString(digits - body.size(), u'0'));
    return r < 0 ? QStringLiteral("-") + body : body;
}
} // namespace

std::optional<double> readNumber(const QString& text)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    if (i == end)
        return std::nullopt;

    QString canon;
    qsizetype p = i;
    if (text[p] == u'+' || text[p] == u'-')
        canon += text[p++];
    int digits = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (isDigit(text[p])) {
            ++digits;
        } else if (text[p] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        canon += text[p];
    }
    if (digits == 0)
        return std::nullopt;
    if (p < end && (text[p] == u'e' || text[p] == u'E' || text[p] == u'd' || text[p] == u'D')) {
        canon += u'e';
        ++p;
        if (p < end && (text[p] == u'+' || text[p] == u'-'))
            canon += text[p++];
        int expDigits = 0;
        for (; p < end && isDigit(text[p]); ++p, ++expDigits)
            canon += text[p];
        if (expDigits == 0)
            return std::nullopt;
    }
    if (p != end)
        return std::nullopt;
    bool ok = false;
    const double n = canon.toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n;
}

bool equalsNumber(const DigitValue& v, double n)
{
    if (v.isUnset())
        return n == 0.0;
    if (v.isNumber())
        return v.number() == n;
    const auto read = readNumber(v.text());
    return read && *read == n;
}

bool equalsEmptyText(const DigitValue& v)
{
    return v.isUnset() || (v.isText() && v.text().isEmpty());
}

QString plainText(const DigitValue& v)
{
    if (v.isText())
        return v.text();
    if (!v.isNumber())
        return QString();
    const double n = v.number();
    if (n == std::trunc(n) && std::fabs(n) < 1e15)
        return QString::number(static_cast<long long>(n));
    QString s = QString::number(n, 'g', 15);
    s.replace(u'e', u'E');
    return s;
}

QString shownText(const DigitValue& value, int zeroMode, int fillZero, int shift, int digitCount)
{
    DigitValue work = value;
    switch (zeroMode) {
    case 0:
        if (equalsNumber(work, 0) || equalsEmptyText(work))
            work = QString();
        break;
    case 1:
        if (equalsNumber(work, 0) || equalsEmptyText(work))
            work = 0;
        break;
    case 2:
        if (equalsNumber(work, -1))
            work = 0;
        else if (equalsNumber(work, 0))
            work = QString();
        break;
    case 3:
        if (equalsNumber(work, -1) || equalsNumber(work, 0) || equalsEmptyText(work))
            work = 0;
        break;
    default: // the property write lets negative modes through; they change nothing
        break;
    }

    QString text;
    // A negative fill (never written by any caller, but the property write lets
    // one through) is taken as no filling.
    std::optional<double> n;
    if (fillZero > 0) {
        if (work.isNumber())
            n = work.number();
        else if (work.isText())
            n = readNumber(work.text());
    }
    text = n ? filled(*n, fillZero) : plainText(work);

    if (shift > 0)
        text += QString(shift, u' ');
    if (digitCount <= 0)
        return QString();
    return text.size() > digitCount ? text.right(digitCount) : text;
}
} // namespace digit
