/*
 * Keeps the record of who installed the program as one line of text in the program folder. Writing
 * and reading share installMarkerPath(), and the installer and the uninstaller both take the
 * current name from installingUserName(), so the two names can be compared. A missing record is a
 * normal answer when reading, while an unreadable one raises error 75.
 */
#include "setup/InstallMarker.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "platform/SystemInfo.h"

namespace setup {

QString installMarkerPath() { return platform::programFile(QStringLiteral("install.dat")); }

QString installingUserName() {
  const QString name = core::Utilities::UserName();
  return name.isEmpty() ? QStringLiteral("DEFAULT") : name;
}

QString writeInstallMarker(const QString& name) {
  QSaveFile f(installMarkerPath());
  if (!f.open(QIODevice::WriteOnly)) return f.errorString();
  f.write(name.toLocal8Bit() + "\r\n");
  // commit() also fails when the write before it failed, so write() needs no check of its own.
  if (!f.commit()) return f.errorString();
  return {};
}

std::optional<QString> readInstallMarker() {
  const QByteArray path = QFile::encodeName(installMarkerPath());
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
                static_cast<std::uint32_t>(errno));
  }
  if (!S_ISREG(st.st_mode)) core::raise(75, QStringLiteral("Path/File access error: install.dat is not a plain file"));
  // O_NOFOLLOW refuses a link again, in case the path changed after lstat().
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
                static_cast<std::uint32_t>(errno));
  QByteArray bytes;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, n);
    if (bytes.size() > 4096 || bytes.contains('\n')) break;
  }
  ::close(fd);
  // For "anna\r\n" the line feed is at 5, so the line is "anna\r" and then "anna".
  qsizetype end = bytes.indexOf('\n');
  if (end < 0) end = bytes.size();
  QByteArray line = bytes.left(end);
  if (line.endsWith('\r')) line.chop(1);
  return QString::fromLocal8Bit(line);
}

}  // namespace setup
