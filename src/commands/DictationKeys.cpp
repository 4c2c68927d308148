// Reading and writing the user's dictation key commands ("dictation.dat").
#include "commands/DictationKeys.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/SystemInfo.h"

namespace commands {

namespace {

// Each line is decided separately, so one file may mix both encodings. A single invalid byte
// sequence makes the whole line Latin-1, where every byte has a character, so decoding cannot
// fail.
QString decodeLine(const QByteArray& line) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(line);
  if (utf8.hasError()) return QString::fromLatin1(line);
  return text;
}

// Tests for exactly the two characters at which readDictationKeys splits lines.
bool holdsLineBreak(const QString& s) {
  return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

}  // namespace

DictationFileError::DictationFileError(Kind kind, const QString& message, std::vector<DictationKey> pairsRead,
                                       std::optional<QString> unpaired)
    : std::runtime_error(message.toStdString()),
      kind_(kind),
      message_(message),
      pairs_(std::move(pairsRead)),
      unpaired_(std::move(unpaired)) {}

QString userDictationFileName(const QString& loginName) { return loginName + QStringLiteral("dictation.dat"); }

// The login name is joined directly to the file name: "guest" gives "users/guestdictation.dat",
// with no folder of its own.
QString dictationKeyPath(bool multiUser, const QString& loginName) {
  if (!multiUser) return platform::programFile(QStringLiteral("dictation.dat"));
  return platform::programFolder() + QStringLiteral("/users/") + userDictationFileName(loginName);
}

std::vector<DictationKey> readDictationKeys(const QString& path) {
  using Kind = DictationFileError::Kind;
  const QFileInfo info(path);
  if (!info.exists())
    throw DictationFileError(Kind::Missing, QStringLiteral("The dictation key file \"%1\" does not exist.").arg(path));
  QFile f(path);
  if (info.isDir() || !f.open(QIODevice::ReadOnly))
    throw DictationFileError(Kind::Unreadable,
                             QStringLiteral("The dictation key file \"%1\" cannot be read.").arg(path));
  const QByteArray data = f.readAll();
  // readAll returns whatever it got before a failure, so without this test a partly read file
  // would pass for a shorter list.
  if (f.error() != QFileDevice::NoError)
    throw DictationFileError(Kind::Unreadable,
                             QStringLiteral("The dictation key file \"%1\" cannot be read: %2").arg(path, f.errorString()));
  // Lines end in CR LF (a bare LF or CR is taken too); the last line may
  // lack its end.
  std::vector<QString> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < data.size(); ++i) {
    if (data[i] != '\r' && data[i] != '\n') continue;
    lines.push_back(decodeLine(data.mid(start, i - start)));
    // CR LF counts as one line end. Without this skip the LF would add an empty line and shift
    // every later phrase and key string. Truly empty lines are kept, since an empty key string is
    // one.
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Data that ends in a line break leaves start at the end, so no extra empty line appears.
  if (start < data.size()) lines.push_back(decodeLine(data.mid(start)));

  std::vector<DictationKey> keys;
  // Writing the test as i + 1 keeps it valid for no lines at all, where size() - 1 would wrap
  // around. Five lines give two pairs, and the fifth is reported below together with those pairs.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) keys.push_back({lines[i], lines[i + 1]});
  if (lines.size() % 2 != 0)
    throw DictationFileError(
        Kind::Unpaired,
        QStringLiteral("The dictation key file \"%1\" is damaged: its last phrase (line %2, \"%3\") has no key string.")
            .arg(path)
            .arg(lines.size())
            .arg(lines.back()),
        keys, lines.back());
  return keys;
}

void writeDictationKeys(const QString& path, const std::vector<DictationKey>& keys) {
  using Kind = DictationFileError::Kind;
  // The whole text is built and checked in memory before the file is opened, so a refused command,
  // even the last one, leaves the old file untouched.
  QByteArray data;
  for (size_t i = 0; i < keys.size(); ++i) {
    const DictationKey& k = keys[i];
    if (holdsLineBreak(k.phrase) || holdsLineBreak(k.keys))
      throw DictationFileError(Kind::LineBreak,
                               QStringLiteral("Dictation command %1 (\"%2\") holds a line break; a phrase or key "
                                              "string must be one line. Nothing was saved.")
                                   .arg(i + 1)
                                   .arg(QString(k.phrase).replace(QLatin1Char('\r'), QLatin1Char(' '))
                                            .replace(QLatin1Char('\n'), QLatin1Char(' '))));
    data += k.phrase.toUtf8() + "\r\n" + k.keys.toUtf8() + "\r\n";
  }
  // The data goes to a temporary file that takes the real name only in commit. If opening, writing
  // or committing fails, the steps after it are skipped and the existing file stays.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
    throw DictationFileError(
        Kind::Unwritable, QStringLiteral("The dictation key file \"%1\" cannot be written: %2").arg(path, f.errorString()));
}

}  // namespace commands
