#pragma once
// Cartoon scripts and their ".ztk" files: what Zantor opens, saves and plays.
//
// A script is a list of steps of three text fields (character, event,
// action). The file holds three lines a step, in step order, without header
// or trailer. A line ends at CR or at CR LF; a lone LF belongs to the line.
// The writer ends every line with CR LF and writes the fields unchanged.
//
// Files are read only when they are regular files of at most
// kMaxScriptBytes; everything is read into a new Script, so a failed read
// never touches the script the caller holds.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace cartoon {

struct Step {
  QString character;
  QString event;
  QString action;
  bool operator==(const Step&) const = default;
};

struct Script {
  std::vector<Step> steps;
  // The file's text was not UTF-8 and is kept as single bytes (the older
  // Windows files): saved again the same way while every character fits.
  bool singleByte = false;
};

// The largest script file read (a script of a few thousand steps is some
// hundred kilobytes).
inline constexpr qint64 kMaxScriptBytes = 4 * 1024 * 1024;

// How an incomplete last step is taken: the editor fills each missing line
// with the last line read; the player refuses the file.
enum class ReadMode { Editor, Player };

struct ReadResult {
  std::optional<Script> script;  // nothing when the file could not be taken
  QString error;                 // why, for the user
};

// The lines of a file's bytes (CR or CR LF ends a line; the last line may
// lack its end).
std::vector<QByteArray> scriptLines(const QByteArray& bytes);

// A script from a file's bytes.
ReadResult parseScript(const QByteArray& bytes, ReadMode mode);

// Reads a script file.
ReadResult readScriptFile(const QString& path, ReadMode mode);

// The bytes of a script's file.
QByteArray serializeScript(const Script& script);

// Writes the script file atomically (a new file renamed over the old one);
// an empty text when it worked, otherwise why not.
QString saveScriptFile(const QString& path, const Script& script);

}  // namespace cartoon
