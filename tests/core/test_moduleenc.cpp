// The password scrambler.
#include <gtest/gtest.h>

#include <QSet>

#include "core/PasswordScrambler.h"

using namespace core::PasswordScrambler;

namespace {

// Checks that the scrambler turns text into slices of three characters and back without loss. A
// covered character becomes its own group from groupOf; any other becomes an escape of three
// slices, each a tilde and two hex digits. Decrypting reads three characters at a time and leaves
// slices it does not recognise as they are. The tests take the table through groupOf instead of
// spelling out its groups.
QString coveredCharacters() {
  QString all;
  // Codes 32 to 125 are 94 characters; leaving out the backquote (96) makes 93.
  for (char16_t c = 32; c <= 125; ++c)
    if (c != 96) all += QChar(c);
  return all;
}

TEST(Scrambler, TableHasDistinctGroupsOfThreeWithoutBlanksOrTildes) {
  const QString all = coveredCharacters();
  ASSERT_EQ(all.size(), 93);
  QSet<QString> groups;
  for (const QChar c : all) {
    const QString g = groupOf(c);
    ASSERT_EQ(g.size(), 3) << QString(c).toStdString();
    for (const QChar x : g) {
      EXPECT_TRUE(x.unicode() > 32 && x.unicode() < 127) << g.toStdString();
      // A tilde starts an escape slice, so a group containing one could be confused with it.
      EXPECT_NE(x, u'~');
    }
    groups.insert(g);
  }
  // As many groups as characters means that no two share one, without which decrypting would be
  // ambiguous.
  EXPECT_EQ(groups.size(), 93);
  EXPECT_TRUE(groupOf(u'`').isEmpty());
  EXPECT_TRUE(groupOf(u'~').isEmpty());
}

class RoundTrip : public ::testing::TestWithParam<QString> {};

TEST_P(RoundTrip, ComesBackUnchanged) {
  const QString plain = GetParam();
  const QString scrambled = EnigmaEncrypt(plain);
  EXPECT_EQ(EnigmaDecrypt(scrambled), plain);
  // Groups add 3 characters and escapes add 9, so the length stays a multiple of 3.
  EXPECT_EQ(scrambled.size() % 3, 0);
  if (!plain.isEmpty()) EXPECT_NE(scrambled, plain);
}

// "~41" is plain text that looks like an escape slice; it survives because its tilde is itself
// escaped. The other rows add the null character, a tab and a character beyond 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    ::testing::Values(QString(), QStringLiteral("abc"), QStringLiteral("Abc"), coveredCharacters(),
                      QStringLiteral("pass~word`"), QStringLiteral("~"), QStringLiteral("~41"),
                      QStringLiteral("J\u00fcrgen \u20ac5"), QString::fromUtf8("smile \xF0\x9F\x98\x80!"),
                      QStringLiteral("tab\there"), QString(QChar(0)) + u'a', QStringLiteral("a \"quoted\" [x]=y;")));

TEST(Scrambler, CoveredTextIsThreeTimesAsLong) {
  const QString abc = EnigmaEncrypt(QStringLiteral("abc"));
  EXPECT_EQ(abc.size(), 9);
  EXPECT_EQ(abc, groupOf(u'a') + groupOf(u'b') + groupOf(u'c'));
  EXPECT_NE(EnigmaEncrypt(QStringLiteral("Abc")).left(3), abc.left(3));
  EXPECT_EQ(EnigmaEncrypt(coveredCharacters()).size(), 93 * 3);
}

TEST(Scrambler, UncoveredCharactersAreEscapedNeverStoredAsThemselves) {
  const QString s = EnigmaEncrypt(QStringLiteral("a~b`"));
  // The six hex digits are the character code spread over three slices: 7E is the tilde, 60 the
  // backquote.
  EXPECT_EQ(s, groupOf(u'a') + QStringLiteral("~00~00~7E") + groupOf(u'b') + QStringLiteral("~00~00~60"));
  EXPECT_EQ(EnigmaEncrypt(QStringLiteral("\u00e9")), QStringLiteral("~00~00~E9"));
  // U+1F600 takes two UTF-16 units but gives one escape, 01F600, not one for each unit.
  EXPECT_EQ(EnigmaEncrypt(QString::fromUtf8("\xF0\x9F\x98\x80")), QStringLiteral("~01~F6~00"));
}

TEST(Scrambler, SlicesThatAreNoGroupComeBackAsThey) {
  // Seven characters: two groups and a last character of its own.
  const QString seven = groupOf(u'h') + groupOf(u'i') + u'Z';
  EXPECT_EQ(EnigmaDecrypt(seven), QStringLiteral("hiZ"));
  EXPECT_EQ(EnigmaDecrypt(QStringLiteral("   ")), QStringLiteral("   "));
  // Escapes that are not whole or name a covered character are no escapes.
  EXPECT_EQ(EnigmaDecrypt(QStringLiteral("~00~00")), QStringLiteral("~00~00"));
  // Code 61 is "a", which has a group of its own, so this escape is left as text.
  EXPECT_EQ(EnigmaDecrypt(QStringLiteral("~00~00~61")), QStringLiteral("~00~00~61"));
  EXPECT_EQ(EnigmaDecrypt(QStringLiteral("~zz~00~7E")), QStringLiteral("~zz~00~7E"));
  EXPECT_EQ(EnigmaDecrypt(QStringLiteral("~11~00~00")), QStringLiteral("~11~00~00"));  // beyond the last code
  EXPECT_EQ(EnigmaDecrypt(QString()), QString());
}

TEST(Scrambler, ResultPassesThroughTheSharedString) {
  EnigmaResult() = EnigmaDecrypt(EnigmaEncrypt(QStringLiteral("secret")));
  EXPECT_EQ(EnigmaResult(), QStringLiteral("secret"));
  // The string is shared, so the decrypted text is removed again.
  EnigmaResult().clear();
}

}  // namespace
