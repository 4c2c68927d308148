// Speech-tag parsing: one table of texts and what is said, shown and set.
#include <QStringList>
#include <gtest/gtest.h>

#include "agent/SpeechText.h"

using namespace agent;

namespace {

// One row of the table: a tagged text and what parseSpeech must make of it. Spoken and shown
// differ only where a \map tag gives a sound and a spelling.
struct TagCase {
  const char* text;
  const char* spoken;
  const char* shown;
  int volume, speed, pitch;
  Tone tone;
  std::vector<int> marks;
};

// Volume, speed, pitch and tone in force before the first tag. A row that expects exactly these
// values back shows that its text changed no setting.
const SpeechSettings kDefaults{65535, 156, 180, Tone::Normal};

// In these literals each pair of backslashes is one character of the text. Where one tag follows
// another, the closing and opening backslashes stand side by side, as in \vol=32768\\spd=120\. The
// same two characters outside a tag are one literal backslash, as in the Users row, so their
// meaning depends on whether a tag is open.
const TagCase kCases[] = {
    {"Hello there", "Hello there", "Hello there", 65535, 156, 180, Tone::Normal, {}},
    // The program's prefix.
    {"\\vol=32768\\\\spd=120\\\\pit=220\\\\chr=\"Normal\"\\ Hello Bob", " Hello Bob", " Hello Bob", 32768, 120, 220, Tone::Normal, {}},
    {"\\vol=65535\\\\spd=156\\\\pit=180\\\\chr=\"Whisper\"\\quiet", "quiet", "quiet", 65535, 156, 180, Tone::Whisper, {}},
    {"\\chr=\"Monotone\"\\flat", "flat", "flat", 65535, 156, 180, Tone::Monotone, {}},
    // Tag names in any case; unknown tone keeps the tone.
    {"\\VOL=100\\\\Spd=200\\\\PIT=60\\\\Chr=\"Odd\"\\x", "x", "x", 100, 200, 60, Tone::Normal, {}},
    // Clamped to the program's ranges.
    {"\\vol=99999\\\\spd=10\\\\pit=9000\\a", "a", "a", 65535, 50, 400, Tone::Normal, {}},
    // A bookmark alone says nothing.
    {"\\Mrk=99\\", "", "", 65535, 156, 180, Tone::Normal, {99}},
    {"one \\mrk=1\\two \\mrk=2\\", "one two ", "one two ", 65535, 156, 180, Tone::Normal, {1, 2}},
    // Emphasis, pause, map.
    {"I \\emp\\really mean it", "I really mean it", "I really mean it", 65535, 156, 180, Tone::Normal, {}},
    {"wait\\pau=500\\ now", "wait now", "wait now", 65535, 156, 180, Tone::Normal, {}},
    {"\\map=\"kel more ee\"=\"Kelmori\"\\ is here", "kel more ee is here", "Kelmori is here", 65535, 156, 180, Tone::Normal, {}},
    // Literal backslashes and things that are no tags.
    {"C:\\\\Users\\\\x", "C:\\Users\\x", "C:\\Users\\x", 65535, 156, 180, Tone::Normal, {}},
    {"path C:\\temp\\file", "path C:\\temp\\file", "path C:\\temp\\file", 65535, 156, 180, Tone::Normal, {}},
    {"open \\vol=5 never closed", "open \\vol=5 never closed", "open \\vol=5 never closed", 65535, 156, 180, Tone::Normal, {}},
    // A known tag with a bad value is dropped and changes nothing.
    {"\\vol=loud\\ok", "ok", "ok", 65535, 156, 180, Tone::Normal, {}},
    // Settings reported are those at the first spoken word.
    {"\\spd=100\\first \\spd=200\\second", "first second", "first second", 65535, 100, 180, Tone::Normal, {}},
};

}  // namespace

TEST(SpeechText, TagTable) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const ParsedSpeech p = parseSpeech(QString::fromUtf8(c.text), kDefaults);
    EXPECT_EQ(p.spokenText(), QString::fromUtf8(c.spoken));
    EXPECT_EQ(p.shownText(), QString::fromUtf8(c.shown));
    EXPECT_EQ(p.settings.volume, c.volume);
    EXPECT_EQ(p.settings.speed, c.speed);
    EXPECT_EQ(p.settings.pitch, c.pitch);
    EXPECT_EQ(p.settings.tone, c.tone);
    EXPECT_EQ(p.marks(), c.marks);
  }
}

TEST(SpeechText, PiecesKeepOrderAndSettings) {
  const ParsedSpeech p = parseSpeech(QStringLiteral("a \\emp\\big \\pau=250\\\\mrk=7\\\\vol=1\\end"), kDefaults);
  // Stops here on a wrong count, since the indexes below would run past the end. The six are "a ",
  // the emphasised "big", the space after it, the pause, the mark and "end".
  ASSERT_EQ(p.pieces.size(), 6u);
  EXPECT_EQ(p.pieces[0].spoken, QStringLiteral("a "));
  EXPECT_TRUE(p.pieces[1].emphasis);
  EXPECT_EQ(p.pieces[1].spoken, QStringLiteral("big"));
  EXPECT_EQ(p.pieces[3].kind, SpeechPiece::Kind::Pause);
  EXPECT_EQ(p.pieces[3].number, 250);
  EXPECT_EQ(p.pieces[4].kind, SpeechPiece::Kind::Mark);
  EXPECT_EQ(p.pieces[5].settings.volume, 1);
}

TEST(SpeechText, EscapedOutsideTextIsSpokenLiterally) {
  const QStringList outside = {
      "\\vol=1\\\\spd=250\\ sneaky", "\\Mrk=5\\", "\\map=\"a\"=\"b\"\\", "C:\\dir\\", "\\\\", "\\", "ends with \\"};
  for (const QString& t : outside) {
    SCOPED_TRACE(t.toStdString());
    const ParsedSpeech p = parseSpeech(escapeSpeechText(t), kDefaults);
    EXPECT_EQ(p.spokenText(), t);
    EXPECT_EQ(p.shownText(), t);
    EXPECT_EQ(p.settings, kDefaults);
    EXPECT_TRUE(p.marks().empty());
  }
}

TEST(SpeechText, EngineValues) {
  EXPECT_EQ(espeakVolume(65535), 100);
  EXPECT_EQ(espeakVolume(0), 0);
  // Plain scaling gives 1 * 100 / 65535, which rounds to 0; the lowest volume above zero must
  // still be heard.
  EXPECT_EQ(espeakVolume(1), 1);
  EXPECT_EQ(espeakVolume(32768), 50);
  // The default pitch lands on 50, the middle of the engine's scale. One straight line from 50 to
  // 400 would put 180 near 37, so the two sides of 180 scale differently.
  EXPECT_EQ(espeakPitch(180), 50);
  EXPECT_EQ(espeakPitch(50), 0);
  EXPECT_EQ(espeakPitch(400), 100);
  EXPECT_LT(espeakPitch(120), espeakPitch(150));
  EXPECT_EQ(espeakRate(156), 156);
  // 80 is the slowest rate espeak-ng takes, so slower speeds are held there and a gap between
  // words makes up the rest.
  EXPECT_EQ(espeakRate(50), 80);
  EXPECT_GT(espeakWordGap(50), 0);
  EXPECT_EQ(espeakWordGap(156), 0);
  EXPECT_EQ(espeakRange(Tone::Monotone), 0);
}

TEST(SpeechText, SsmlCarriesSettingsMarksAndEscapesMarkup) {
  const ParsedSpeech p =
      parseSpeech(QStringLiteral("\\vol=32768\\\\spd=175\\\\pit=180\\<b>&\\emp\\now\\pau=300\\\\mrk=4\\"), kDefaults);
  // The second argument is the speed that counts as 100%; here it equals the text's own \spd=175\.
  const QString ssml = toSsml(p.pieces, 175);
  // The prosody element closes before the emphasised word, and the markup characters must arrive
  // as entities or the SSML would be malformed.
  EXPECT_TRUE(ssml.contains(QStringLiteral("volume=\"50\" rate=\"100%\" pitch=\"50\" range=\"50\">&lt;b&gt;&amp;</prosody>")))
      << ssml.toStdString();
  EXPECT_TRUE(ssml.contains(QStringLiteral("<emphasis>now</emphasis>")));
  EXPECT_TRUE(ssml.contains(QStringLiteral("<break time=\"300ms\"/>")));
  EXPECT_TRUE(ssml.contains(QStringLiteral("<mark name=\"4\"/>")));
}

TEST(SpeechText, LongSpeechIsCutAtSentenceEndsKeepingEverything) {
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("Sentence number %1 is here. ").arg(i);
  // The tail puts a mark, an emphasis, a mapped word and a pause after the last full stop, so the
  // cutting has to carry every kind of piece.
  text += QStringLiteral("\\mrk=5\\\\emp\\end \\map=\"ay\"=\"A\"\\ \\pau=100\\done");
  const ParsedSpeech p = parseSpeech(text);
  const auto parts = splitForSpeaking(p.pieces, 200);
  // Each sentence is 27 or 28 characters with its space, so at most seven fit in 200 and the forty
  // need at least six parts.
  ASSERT_GT(parts.size(), 4u);
  QString joinedSpoken, joinedShown;
  std::vector<int> marks;
  for (const auto& part : parts) {
    ASSERT_FALSE(part.empty());
    QString spoken;
    for (const auto& piece : part) {
      if (piece.kind == SpeechPiece::Kind::Text) spoken += piece.spoken, joinedShown += piece.shown;
      if (piece.kind == SpeechPiece::Kind::Mark) marks.push_back(piece.number);
    }
    joinedSpoken += spoken;
    // The limit counts spoken characters only; shown text, pauses and marks are not measured.
    EXPECT_LE(spoken.size(), 200);
    // Compares addresses to find the last part, which ends in "done" and not at a full stop. The
    // space after a full stop stays with the part before the cut.
    if (&part != &parts.back()) EXPECT_TRUE(spoken.endsWith(QStringLiteral(". "))) << spoken.toStdString();
  }
  EXPECT_EQ(joinedSpoken, p.spokenText());
  EXPECT_EQ(joinedShown, p.shownText());
  // The mark must come through exactly once, neither lost nor repeated at a cut.
  EXPECT_EQ(marks, std::vector<int>{5});
  // A short speech stays whole; a word longer than a part is cut, not lost.
  EXPECT_EQ(splitForSpeaking(parseSpeech("Hi there").pieces).size(), 1u);
  // With no space or full stop to cut at, 500 letters at 100 a part must be split inside the word.
  const QString word(500, u'x');
  QString back;
  for (const auto& part : splitForSpeaking(parseSpeech(word).pieces, 100))
    for (const auto& piece : part) back += piece.spoken;
  EXPECT_EQ(back, word);
}
