#pragma once
// The conversions of stored texts to numbers that the whole program uses.
//
// A text converts when, after leading and trailing blanks are removed, it is
// a decimal number (sign, digits, an optional decimal point, an optional
// exponent "E" or "D") or a hexadecimal "&H..." / octal "&O..." number (up
// to 4 digits a signed 16-bit value, up to 8 a signed 32-bit one). Anything
// else ("[NOT FOUND]", an empty text, "1,5", "12abc") raises error 13 "Type
// mismatch"; a number outside the target's range raises error 6 "Overflow".
// CInt and CLng round fractions to the nearest integer, halves to even.
#include <QString>
#include <cstdint>

namespace core {

std::int16_t CInt(const QString& text);
std::int32_t CLng(const QString& text);
double CDbl(const QString& text);

std::int16_t CInt(double value);
std::int32_t CLng(double value);

}  // namespace core
