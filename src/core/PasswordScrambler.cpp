/*
 * Turns text into three-character groups and back, with one array serving both directions: indexOf
 * finds a covered character's group, and groupTable inverts the same array through characterAt.
 * EnigmaEncrypt walks the text by Unicode code point; EnigmaDecrypt walks it by position, trying
 * an escape first, then a group, and otherwise copying the slice. Both run pending events at each
 * step, so other handlers can run before they return. EnigmaResult is a separate shared string
 * that neither conversion writes.
 */
#include "core/PasswordScrambler.h"

#include <QCoreApplication>
#include <QHash>
#include <array>
#include <optional>

#include "core/ErrorTrail.h"

namespace core::PasswordScrambler {
namespace {

// The groups of the covered characters in code order: the blank, "!", ...,
// "_", then "a" to "}" (the backquote is not covered).
constexpr std::array<const char16_t*, 93> kGroups = {
    u"*-A", u"Q22", u"(#7", u"l&T", u"'(G", u"-9b",
    u"2)R", u",5%", u"TL^", u"[BU", u"At^", u"3fE",
    u"$Oy", u"^9P", u"93O", u"eDl", u"!51", u"yM$",
    u"oWF", u"55=", u".0d", u"Dvs", u"q\?h", u"&@[",
    u"&R:", u"t>+", u"%{8", u"lB@", u"/ah", u"qf9",
    u".Nw", u"&-%", u"%#W", u"yrF", u"#hb", u"B)\?",
    u"hLG", u"A=R", u"9r%", u"NE*", u"ZSL", u"\?#+",
    u"80J", u"GEp", u"B2F", u"$Q[", u"LK:", u"4l]",
    u":u9", u"JR2", u"vFy", u"w@R", u"3FW", u"[}7",
    u"o(5", u"ihT", u"yrJ", u"(bU", u")lW", u"77W",
    u"O&M", u"r>E", u"]%>", u"vEf", u"pGP", u"rPw",
    u"@;o", u"L;4", u"*wG", u"m]@", u"E;k", u"H1q",
    u"EZ3", u"aVv", u"t2j", u"sf5", u"jG#", u"Q/]",
    u"P1m", u"Gep", u"OsE", u"+68", u"HWT", u"3/B",
    u"=]l", u"pze", u"IHF", u",88", u"HEa", u"cI(",
    u"hon", u"&(9", u"Sp8",
};

bool covered(char32_t c) { return c >= 32 && c <= 125 && c != 96; }

// Closes the gap at 96: "_" (95) gives 63 and "a" (97) gives 64. The character must have passed
// covered first, because the result indexes kGroups unchecked. characterAt is the exact inverse.
int indexOf(char32_t c) { return c < 96 ? static_cast<int>(c) - 32 : static_cast<int>(c) - 33; }
char32_t characterAt(int i) { return i < 64 ? static_cast<char32_t>(i + 32) : static_cast<char32_t>(i + 33); }

// Built once, at the first call. The groups must stay distinct: of two equal ones, insert would
// keep only the later character.
const QHash<QString, char32_t>& groupTable() {
  static const QHash<QString, char32_t> table = [] {
    QHash<QString, char32_t> t;
    for (int i = 0; i < static_cast<int>(kGroups.size()); ++i) t.insert(QString::fromUtf16(kGroups[i]), characterAt(i));
    return t;
  }();
  return table;
}

void yield() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// Capital digits only, which is what EnigmaEncrypt writes after its toUpper.
int hexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// The character of the escape "~XX~XX~XX" at pos, if there is one.
std::optional<char32_t> escapeAt(const QString& text, qsizetype pos) {
  if (pos + 9 > text.size()) return std::nullopt;
  char32_t code = 0;
  for (int s = 0; s < 3; ++s) {
    const qsizetype at = pos + s * 3;
    if (text[at] != u'~') return std::nullopt;
    const int hi = hexValue(text[at + 1]), lo = hexValue(text[at + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    code = code * 256 + static_cast<char32_t>(hi * 16 + lo);
  }
  // EnigmaEncrypt writes covered characters as groups, never as escapes, so such a code was not
  // its output. Surrogates and codes above the Unicode limit are no characters. In these cases the
  // caller treats the text as ordinary slices.
  if (covered(code) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return code;
}

}  // namespace

QString groupOf(QChar c) {
  return covered(c.unicode()) ? QString::fromUtf16(kGroups[static_cast<std::size_t>(indexOf(c.unicode()))]) : QString();
}

QString EnigmaEncrypt(const QString& vText) {
  try {
    QString result;
    for (const char32_t c : vText.toUcs4()) {
      yield();
      if (covered(c)) {
        result += QString::fromUtf16(kGroups[static_cast<std::size_t>(indexOf(c))]);
      } else {
        // Three bytes, highest first: "é" (code 233) becomes "~00~00~E9".
        result += QStringLiteral("~%1~%2~%3")
                      .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                      .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                      .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
                      .toUpper();
      }
    }
    return result;
  } catch (...) {
    // The text is a password: its value is never recorded.
    passOn(QStringLiteral("Moduleenc.EnigmaEncrypt(vText)"), Args::single(VbMissing{}));
  }
}

QString EnigmaDecrypt(const QString& vText) {
  try {
    QString result;
    const auto& table = groupTable();
    for (qsizetype pos = 0; pos < vText.size();) {
      yield();
      if (const std::optional<char32_t> escaped = escapeAt(vText, pos)) {
        result += QString::fromUcs4(&*escaped, 1);
        pos += 9;
      } else {
        // An unknown slice is copied as it stands, so text that was never scrambled can pass
        // through: "hello" is read as "hel" and "lo", neither of them a group, and comes back
        // whole. The last slice may be shorter than three.
        const QString slice = vText.mid(pos, 3);
        const auto it = table.constFind(slice);
        if (it != table.cend()) {
          const char32_t c = *it;
          result += QString::fromUcs4(&c, 1);
        } else {
          result += slice;
        }
        pos += 3;
      }
      yield();
    }
    return result;
  } catch (...) {
    passOn(QStringLiteral("Moduleenc.EnigmaDecrypt(vText)"), Args::single(VbMissing{}));
  }
}

QString& EnigmaResult() {
  static QString result;
  return result;
}

}  // namespace core::PasswordScrambler
