// SPDX-License-Identifier: GPL-3.0-or-later
#include "ticket/Barcode.h"

namespace codabar {
namespace {
struct Entry {
    char c;
    const char* elements;
};
// EN 798.
constexpr Entry kTable[] = {
    {'0', "0000011"}, {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"},
    {'5', "1000010"}, {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"},
    {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
    {'+', "0010101"}, {'A', "0011010"}, {'B', "0101001"}, {'C', "0001011"}, {'D', "0001110"},
};

bool isStartStop(QChar c)
{
    return c == u'A' || c == u'B' || c == u'C' || c == u'D';
}
} // namespace

const char* pattern(QChar c)
{
    for (const Entry& e : kTable)
        if (c == QLatin1Char(e.c))
            return e.elements;
    return nullptr;
}

std::vector<int> elements(const QString& text, int narrow, int wide)
{
    if (text.size() < 2 || !isStartStop(text.front()) || !isStartStop(text.back()))
        return {};
    std::vector<int> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char* p = pattern(c);
        if (!p || (i > 0 && i + 1 < text.size() && isStartStop(c)))
            return {};
        if (i > 0)
            out.push_back(narrow);
        for (size_t k = 0; k < 7; ++k)
            out.push_back(p[k] == '1' ? wide : narrow);
    }
    return out;
}

} // namespace codabar
