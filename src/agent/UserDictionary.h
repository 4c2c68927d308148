#pragma once
// The user's own dictionary, "userwords.lex": words the user taught the
// recognisers, each with how the user says it (phones of the speech model,
// the ".lex" format of agent::Lexicon). The dictionary editor changes it
// word by word; both recognisers (commands and dictation) hear the change
// at once.
//
// A damaged file is read as far as it goes: every line that is no word with
// a pronunciation (and a repeated word) is kept as it was and written back
// unchanged, so saving never loses a line the user had.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "agent/Lexicon.h"

namespace agent {

class UserDictionary {
 public:
  // The user's file: "<place>userwords.lex" of the user's place
  // (SpeakerModel::place(): the program folder, or "users/<login>" names in
  // multi-user mode); without a place, the program folder's.
  static QString userPath();

  // Reads `path` (a missing file is an empty dictionary). Throws
  // std::runtime_error when the file is there but cannot be read whole (a
  // folder, unreadable, larger than Lexicon::kMaxDictionaryBytes): nothing
  // may then be written over it.
  static UserDictionary load(const QString& path);

  // The words, in the file's order (the first line of a repeated word).
  LexiconWords words() const;
  // The phones of `word`, "" when it has none here.
  QString phonesOf(const QString& word) const;
  // The lines that are kept but not used: "line 4: unknown phone \"QQ\"".
  QStringList problems() const { return problems_; }

  // Adds `word` or gives it new phones. False (with *why, nothing changed)
  // for an empty word, a word with blanks or characters a word cannot have,
  // no phones or a phone the speech model does not know.
  bool set(const QString& word, const QString& phones, QString* why);
  // Takes every line of `word` out; false when it has none.
  bool remove(const QString& word);

  // The whole file as it is written.
  QByteArray text() const;
  // Writes the file in one replace (a reader sees the old file or the new
  // one). Throws platform::ReplaceFileError saying why it could not.
  void save(const QString& path) const;

  // Checks a word and its phones as set() does; the phones normalised
  // (upper case, no stress marks) in *normal.
  static bool check(const QString& word, const QString& phones, QString* normal, QString* why);

 private:
  struct Line {
    QByteArray raw;  // the line as read (kept lines are written back as they were)
    QString word;    // "" for a line kept as it is
    QString phones;
  };
  static bool isRepeatOf(const Line& line, const QString& word);
  std::vector<Line> lines_;
  QStringList problems_;
};

// Tells the recognisers that the user dictionary changed. The editor calls
// published() after it saved; each recogniser reads the words again (off
// the window's thread) and listens with them at once.
class UserDictionaryNotice : public QObject {
  Q_OBJECT
 public:
  static UserDictionaryNotice& instance();
  // The words of `path` as last saved or read (read on first use). Any thread.
  static std::shared_ptr<const LexiconWords> words(const QString& path);
  // The file `path` now holds `words`: remembered, and changed() raised.
  static void published(const QString& path, const LexiconWords& words);

 signals:
  void changed(const QString& path);
};

}  // namespace agent
