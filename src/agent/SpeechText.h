#pragma once
// Speech text and its inline tags.
//
// A tag starts and ends with a backslash; tag names compare without regard to
// case; "\\" is one literal backslash:
//   \vol=n\     volume 0..65535 (65535 full)
//   \spd=n\     speed in words per minute 50..250
//   \pit=n\     pitch in Hz 50..400
//   \chr="Normal"\, \chr="Monotone"\, \chr="Whisper"\   the tone
//   \emp\       stresses the next word
//   \pau=n\     a pause of n milliseconds
//   \map="spoken"="shown"\   speaks the first text, shows the second
//   \mrk=n\     a bookmark: the Bookmark event fires when speech reaches it
// Numbers outside the ranges are clamped. A known tag with a bad value is
// dropped; a backslash that starts no known, closed tag is ordinary text.
//
// Text from outside (mail, files, the clipboard, dictation) goes through
// escapeSpeechText() first, so that it is always spoken literally.
#include <QString>
#include <vector>

namespace agent {

enum class Tone { Normal, Monotone, Whisper };
QString toneName(Tone tone);

struct SpeechSettings {
  int volume = 65535;
  int speed = 156;
  int pitch = 180;
  Tone tone = Tone::Normal;
  bool operator==(const SpeechSettings&) const = default;
};

struct SpeechPiece {
  enum class Kind { Text, Pause, Mark };
  Kind kind = Kind::Text;
  QString spoken;         // Text: what is said
  QString shown;          // Text: what the balloon shows
  bool emphasis = false;  // Text: the piece is one stressed word
  int number = 0;         // Pause: milliseconds; Mark: the bookmark number
  SpeechSettings settings;
};

struct ParsedSpeech {
  std::vector<SpeechPiece> pieces;
  // The settings in effect at the first spoken word (or at the end when
  // nothing is spoken).
  SpeechSettings settings;
  QString spokenText() const;
  QString shownText() const;
  bool hasWords() const;  // anything but blanks to say
  std::vector<int> marks() const;
};

ParsedSpeech parseSpeech(const QString& text, const SpeechSettings& defaults = {});

// Cuts a speech into parts of about maxChars characters, at sentence ends
// where it can (else at a blank), so that a long text starts to sound while
// the rest is still being synthesised. Pauses and bookmarks stay in order;
// stressed words and mapped texts are never cut.
std::vector<std::vector<SpeechPiece>> splitForSpeaking(const std::vector<SpeechPiece>& pieces, int maxChars = 400);

// The tags that set volume, speed, pitch and tone for the text after them:
// \vol=V\\spd=S\\pit=P\\chr="T"\ (one backslash before vol, two before
// the others, none of the values checked).
QString speechTagPrefix(const QString& volume, const QString& speed, const QString& pitch, const QString& tone);

// Doubles every backslash, so that no part of text is read as a tag.
QString escapeSpeechText(const QString& text);

// The engine's values for the program's ranges.
int espeakVolume(int volume);  // 0..100
int espeakRate(int speed);     // words per minute 80..450
int espeakWordGap(int speed);  // extra pause between words (10 ms units) below 80 wpm
int espeakPitch(int pitchHz);  // 0..100 (180 Hz -> 50)
int espeakRange(Tone tone);    // 0..100 (Monotone -> 0)

// The SSML document for a run of pieces spoken with one voice. baseRate is the
// rate (wpm) the engine is set to before synthesis; speeds are given relative
// to it.
QString toSsml(const std::vector<SpeechPiece>& pieces, int baseRate);

}  // namespace agent
