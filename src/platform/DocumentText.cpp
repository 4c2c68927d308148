// Reading a document's text for reading it aloud.
#include "platform/DocumentText.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

namespace platform {
namespace {

// Compared with the file's size before any of it is read; exactly 16 MiB still passes.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

// The whole text gets one encoding: a lone byte E9 is not valid UTF-8, so a file holding it is
// read as Latin-1 throughout, giving "é" there.
QString decode(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// Tries the names in order but runs only the first one found: if that one fails, its error is
// returned and the next is not tried.
DocumentText convert(const QStringList& programs, const QString& path, const QString& kind) {
  for (const QString& name : programs) {
    const QString exe = QStandardPaths::findExecutable(name);
    if (exe.isEmpty()) continue;
    QStringList args;
    // The "--" ends the options, so a path starting with a dash stays a path; the final "-" sends
    // the text to standard output.
    if (name == u"pdftotext") args = {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("--"), path, QStringLiteral("-")};
    else args = {path};
    QProcess p;
    // A converter that reads its input gets end of file at once.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(exe, args);
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished(2000);
      return {std::nullopt, QStringLiteral("%1 did not finish reading the document").arg(name)};
    }
    // The exit code means something only after a normal exit.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      return {std::nullopt, QStringLiteral("%1 could not read the document").arg(name)};
    return {decode(p.readAllStandardOutput()), {}};
  }
  return {std::nullopt,
          QStringLiteral("No program to read %1 documents is installed (%2).").arg(kind, programs.join(QStringLiteral(", ")))};
}

}  // namespace

DocumentText readDocumentText(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return {std::nullopt, QStringLiteral("File not found: %1").arg(path)};
  const QString suffix = info.suffix().toLower();
  if (suffix == u"pdf") return convert({QStringLiteral("pdftotext")}, path, QStringLiteral("PDF"));
  if (suffix == u"doc") return convert({QStringLiteral("antiword"), QStringLiteral("catdoc")}, path, QStringLiteral("Word"));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {std::nullopt, QStringLiteral("Cannot read %1: %2").arg(path, f.errorString())};
  if (f.size() > kMaxBytes) return {std::nullopt, QStringLiteral("%1 is too large to read aloud").arg(path)};
  return {decode(f.readAll()), {}};
}

}  // namespace platform
