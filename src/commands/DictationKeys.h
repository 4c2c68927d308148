#pragma once
// The dictation key file: the user's dictation key commands, each a voice
// phrase and the key string that the dictation window types when it hears
// the phrase. "dictation.dat" in the program folder, or in multi-user mode
// "users/<login name>dictation.dat" beside the user's own settings file.
//
// The file is text with CR LF after every line, the last one too: line
// 2k - 1 is the phrase of command k, line 2k its key string; nothing else (an
// empty list is an empty file). Lines are read as UTF-8 where valid, else as
// Latin-1, and written as UTF-8. The Control Panel is the file's only writer;
// every write replaces the whole file in one step, so a crash never leaves
// half a list.
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace commands {

struct DictationKey {
  QString phrase;
  QString keys;
  bool operator==(const DictationKey&) const = default;
};

class DictationFileError : public std::runtime_error {
 public:
  enum class Kind {
    Missing,     // no file at the path
    Unreadable,  // it cannot be opened or read (a folder, no permission)
    Unpaired,    // an odd number of lines: the last phrase has no key string
    LineBreak,   // a phrase or key string to be written holds CR or LF
    Unwritable,  // the file cannot be written (no folder, read-only, disk full)
  };
  DictationFileError(Kind kind, const QString& message, std::vector<DictationKey> pairsRead = {},
                     std::optional<QString> unpaired = std::nullopt);
  Kind kind() const { return kind_; }
  QString message() const { return message_; }
  // Unpaired: the whole pairs before the lone phrase, and that phrase.
  const std::vector<DictationKey>& pairsRead() const { return pairs_; }
  const std::optional<QString>& unpairedPhrase() const { return unpaired_; }

 private:
  Kind kind_;
  QString message_;
  std::vector<DictationKey> pairs_;
  std::optional<QString> unpaired_;
};

// The per-user file's name: the login name followed by "dictation.dat".
QString userDictationFileName(const QString& loginName);
// The file's path: the program folder's "dictation.dat", or in multi-user
// mode "users/" + userDictationFileName(loginName) in the program folder.
QString dictationKeyPath(bool multiUser, const QString& loginName);

// The commands of the file at path, in file order. Throws DictationFileError
// (Missing, Unreadable, Unpaired) with a message that names the file.
std::vector<DictationKey> readDictationKeys(const QString& path);

// Replaces the file at path with keys (temporary file, fsync, rename). A
// phrase or key string that holds a line break is refused (LineBreak, naming
// the command) before anything is written; a file that cannot be written
// throws Unwritable and is left as it was.
void writeDictationKeys(const QString& path, const std::vector<DictationKey>& keys);

}  // namespace commands
