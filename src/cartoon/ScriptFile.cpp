// Reading and writing the ".ztk" cartoon script files.
#include "cartoon/ScriptFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cartoon {

namespace {

// strerror answers in the locale's encoding, hence fromLocal8Bit.
QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The whole file, or why it cannot be taken. Only a regular file is read (a
// device, a pipe or a folder is refused before anything is read), and at most
// kMaxScriptBytes of it.
std::optional<QByteArray> readBounded(const QString& path, QString* error) {
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The type can then be checked on the open
  // descriptor.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = QStringLiteral("The script %1 cannot be opened: %2.").arg(path, systemError(errno));
    return std::nullopt;
  }
  struct stat st {};
  // Asks about the descriptor, not the path, so the file checked is the file read even if the path
  // is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = QStringLiteral("%1 is not a script file.").arg(path);
    return std::nullopt;
  }
  if (st.st_size > kMaxScriptBytes) {
    ::close(fd);
    *error = QStringLiteral("The script %1 is too large (%2 bytes; a script may hold at most %3 bytes).")
                 .arg(path)
                 .arg(st.st_size)
                 .arg(kMaxScriptBytes);
    return std::nullopt;
  }
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may change errno.
      const int code = errno;
      ::close(fd);
      *error = QStringLiteral("The script %1 cannot be read: %2.").arg(path, systemError(code));
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, n);
    // Checked again while reading, since the file can grow after fstat gave its size.
    if (bytes.size() > kMaxScriptBytes) {
      ::close(fd);
      *error = QStringLiteral("The script %1 is too large.").arg(path);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::vector<QByteArray> scriptLines(const QByteArray& bytes) {
  std::vector<QByteArray> lines;
  qsizetype from = 0;
  // A carriage return ends a line and a line feed right after it is skipped; a line feed alone
  // stays in the text. "a\r\nb" gives "a" and "b", and a final "\r\n" adds no empty line.
  while (from < bytes.size()) {
    const qsizetype cr = bytes.indexOf('\r', from);
    if (cr < 0) {
      lines.push_back(bytes.mid(from));
      break;
    }
    lines.push_back(bytes.mid(from, cr - from));
    from = cr + 1;
    if (from < bytes.size() && bytes[from] == '\n') ++from;
  }
  return lines;
}

ReadResult parseScript(const QByteArray& bytes, ReadMode mode) {
  Script script;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoding happens on conversion to QString, so hasError means something only after this
  // line. Stateless makes a character cut off at the end count as an error too.
  const QString probe = utf8.decode(bytes);
  Q_UNUSED(probe);
  // One invalid sequence anywhere makes the whole file single-byte; Latin-1 gives every byte a
  // character, so none is lost.
  script.singleByte = utf8.hasError();
  auto text = [&](const QByteArray& line) {
    return script.singleByte ? QString::fromLatin1(line) : QString::fromUtf8(line);
  };

  const std::vector<QByteArray> lines = scriptLines(bytes);
  script.steps.reserve(lines.size() / 3 + 1);
  // In editor mode a missing field repeats the last line read: the four lines A, B, C, D give the
  // steps A, B, C and D, D, D.
  QString last;
  for (size_t i = 0; i < lines.size(); i += 3) {
    QString fields[3];
    for (size_t k = 0; k < 3; ++k) {
      if (i + k < lines.size()) {
        last = text(lines[i + k]);
      } else if (mode == ReadMode::Player) {
        return {std::nullopt, QStringLiteral("The script ends inside a step: it has %1 lines, not a multiple of "
                                             "three (character, event and action of every step).")
                                  .arg(lines.size())};
      }
      fields[k] = last;
    }
    script.steps.push_back({fields[0], fields[1], fields[2]});
  }
  return {std::move(script), {}};
}

ReadResult readScriptFile(const QString& path, ReadMode mode) {
  QString error;
  const std::optional<QByteArray> bytes = readBounded(path, &error);
  if (!bytes) return {std::nullopt, error};
  ReadResult r = parseScript(*bytes, mode);
  // Only parse errors need the path added; the errors of readBounded already name it.
  if (!r.script) r.error = QStringLiteral("The script %1 cannot be played. %2").arg(path, r.error);
  return r;
}

QByteArray serializeScript(const Script& script) {
  // A single character above 0xff turns the whole file to UTF-8: a script with "é" (0xe9) stays
  // single-byte, one with "€" (0x20ac) does not.
  bool singleByte = script.singleByte;
  if (singleByte)
    for (const Step& s : script.steps)
      for (const QString* f : {&s.character, &s.event, &s.action})
        for (QChar c : *f)
          if (c.unicode() > 0xff) singleByte = false;
  QByteArray out;
  for (const Step& s : script.steps)
    for (const QString* f : {&s.character, &s.event, &s.action}) {
      out += singleByte ? f->toLatin1() : f->toUtf8();
      // Every field ends this way, the last included, which scriptLines reads back without an
      // extra line.
      out += "\r\n";
    }
  return out;
}

QString saveScriptFile(const QString& path, const Script& script) {
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
  // leaves an earlier script as it was.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return QStringLiteral("The script cannot be saved as %1: %2.").arg(path, f.errorString());
  const QByteArray bytes = serializeScript(script);
  // A short write skips commit, and the unfinished file is then discarded.
  if (f.write(bytes) != bytes.size() || !f.commit())
    return QStringLiteral("The script cannot be saved as %1: %2.").arg(path, f.errorString());
  return {};
}

}  // namespace cartoon
