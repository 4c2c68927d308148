/*
 * Turns stored texts into numbers. parse checks the whole text and yields a double, and the CInt
 * and CLng overloads for texts pass that on to their double versions, which round and then check
 * the range. Bad text leaves as error 13 and a number too large as error 6, so no partial result
 * is returned.
 */
#include "core/TextNumbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/ErrorTrail.h"

namespace core {
namespace {

[[noreturn]] void typeMismatch() { raise(13, QStringLiteral("Type mismatch")); }
[[noreturn]] void overflow() { raise(6, QStringLiteral("Overflow")); }

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// "&H" / "&O" numbers, as the program's literals read them.
double radixValue(const QString& digits, int radix) {
  if (digits.isEmpty()) typeMismatch();
  std::uint64_t v = 0;
  for (const QChar c : digits) {
    const int d = c.isDigit() ? c.digitValue()
                  : (radix == 16 && c.toUpper() >= u'A' && c.toUpper() <= u'F') ? c.toUpper().unicode() - u'A' + 10
                                                                                  : -1;
    if (d < 0 || d >= radix) typeMismatch();
    v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // Checked after each digit, so v stays below 2^32 before the next multiplication and cannot
    // wrap.
    if (v > 0xFFFFFFFFu) overflow();
  }
  // The value, not the digit count, picks the width: "&HFFFF" gives -1, "&H10000" gives 65536 and
  // "&HFFFFFFFF" gives -1 again.
  if (v <= 0xFFFFu) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

double parse(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && isBlank(text[from])) ++from;
  while (to > from && isBlank(text[to - 1])) --to;
  const QString t = text.mid(from, to - from);
  if (t.isEmpty()) typeMismatch();
  if (t.size() >= 2 && t[0] == u'&') {
    const QChar kind = t[1].toUpper();
    if (kind == u'H') return radixValue(t.mid(2), 16);
    if (kind == u'O') return radixValue(t.mid(2), 8);
    typeMismatch();
  }
  // Sign, digits, point, digits, exponent: checked here, converted by strtod.
  qsizetype i = 0;
  std::string ascii;
  if (t[i] == u'+' || t[i] == u'-') ascii += static_cast<char>(t[i++].unicode());
  int mantissaDigits = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++].unicode()), ++mantissaDigits;
  if (i < t.size() && t[i] == u'.') {
    ascii += '.';
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++].unicode()), ++mantissaDigits;
  }
  // "5." and ".5" pass, while "." or a sign alone does not.
  if (mantissaDigits == 0) typeMismatch();
  if (i < t.size() && (t[i].toUpper() == u'E' || t[i].toUpper() == u'D')) {
    // strtod does not know the exponent letter D, so both letters become e: "1D3" is 1000.
    ascii += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ascii += static_cast<char>(t[i++].unicode());
    int expDigits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++].unicode()), ++expDigits;
    if (expDigits == 0) typeMismatch();
  }
  if (i != t.size()) typeMismatch();
  errno = 0;
  const double v = std::strtod(ascii.c_str(), nullptr);
  // ERANGE is also set for numbers too close to zero; those pass as zero or a tiny value, so
  // "1E-400" is no error but "1E400" is.
  if (std::isinf(v) || (errno == ERANGE && std::fabs(v) > 1.0)) overflow();
  return v;
}

// Rounds halves to even (the default rounding mode).
double roundEven(double v) { return std::nearbyint(v); }

}  // namespace

std::int16_t CInt(double value) {
  // NaN would slip through the range test, since each comparison with it is false, and casting it
  // is undefined.
  if (std::isnan(value)) overflow();
  // Rounding comes before the range test: 32767.4 is accepted as 32767, 32767.5 becomes 32768 and
  // overflows, and 2.5 gives 2.
  const double r = roundEven(value);
  if (r < -32768.0 || r > 32767.0) overflow();
  return static_cast<std::int16_t>(r);
}

std::int32_t CLng(double value) {
  if (std::isnan(value)) overflow();
  const double r = roundEven(value);
  if (r < -2147483648.0 || r > 2147483647.0) overflow();
  return static_cast<std::int32_t>(r);
}

std::int16_t CInt(const QString& text) { return CInt(parse(text)); }
std::int32_t CLng(const QString& text) { return CLng(parse(text)); }
double CDbl(const QString& text) { return parse(text); }

}  // namespace core
