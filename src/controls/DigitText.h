// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a segment digit cell shows: its value (unset, a number or a text) turned
// into the characters lit on the cell by the zero mode, the zero filling, the
// shift and the number of positions (the digit count). Pure, so the rules are
// testable apart from any drawing.
#include <QString>
#include <optional>
#include <variant>

// The cell's value: unset, a number or a text. Numbers are kept as doubles,
// which hold every Integer and Long exactly.
class DigitValue {
public:
    DigitValue() = default; // unset
    DigitValue(int n) : v_(double(n)) {}
    DigitValue(long n) : v_(double(n)) {}
    DigitValue(long long n) : v_(double(n)) {}
    DigitValue(double n) : v_(n) {}
    DigitValue(const QString& s) : v_(s) {}
    DigitValue(const char* s) : v_(QString::fromUtf8(s)) {}

    bool isUnset() const { return std::holds_alternative<std::monostate>(v_); }
    bool isNumber() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<QString>(v_); }
    // 0 unless a number.
    double number() const { return isNumber() ? std::get<double>(v_) : 0.0; }
    // Empty unless a text.
    QString text() const { return isText() ? std::get<QString>(v_) : QString(); }

    // Same kind and same content: the number 0 and the text "0" differ here.
    bool operator==(const DigitValue& o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, double, QString> v_;
};

namespace digit {
// The number a text reads as: optional blanks around an optional sign, digits
// with at most one decimal point (at least one digit), and an optional exponent
// (E or D, optional sign, digits). Anything else, the empty text and a lone
// blank among them, reads as no number.
std::optional<double> readNumber(const QString& text);

// The comparisons the zero modes use. Unset equals both 0 and the empty text; a
// text that reads as a number compares as that number; any other text never
// equals a number; a number never equals the empty text.
bool equalsNumber(const DigitValue& v, double n);
bool equalsEmptyText(const DigitValue& v);

// The ordinary decimal text of a value: integers without a point, other numbers
// to 15 significant digits; a text as it is; unset gives the empty text.
QString plainText(const DigitValue& v);

// The characters the cell lights, flush right in `digitCount` positions:
//   zeroMode 0: a value equal to 0 or to the empty text shows nothing;
//            1: it shows 0;
//            2: a value equal to -1 shows 0, else one equal to 0 shows nothing;
//            3: a value equal to -1, 0 or the empty text shows 0;
//   any other mode leaves the value as it is.
// Then a number (or a text that reads as one) gets at least `fillZero` digits
// with leading zeros (a fraction is rounded half away from zero; a fill of 0
// or below fills nothing), `shift` blanks are appended, and only the last
// `digitCount` characters stay.
QString shownText(const DigitValue& value, int zeroMode, int fillZero, int shift, int digitCount);
} // namespace digit
