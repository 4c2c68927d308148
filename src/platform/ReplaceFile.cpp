// Whole files written through a private temporary file and a rename, read
// without following links (see ReplaceFile.h).
#include "platform/ReplaceFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Takes the error number as an argument because errno can change while the message is built or the
// file is closed or unlinked.
[[noreturn]] void fail(const QString& what, const QString& path, int err) {
  throw ReplaceFileError(
      QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err))).toStdString());
}

}  // namespace

void replaceFilePrivately(const QString& path, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(path);
  // mkstemp makes a new file (O_EXCL): nothing planted is followed.
  QByteArray tmpl = target + ".kelmori-new-XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) fail(QStringLiteral("Cannot create a temporary file beside"), path, errno);
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  qsizetype done = 0;
  int err = 0;
  // write() may take only part of the bytes: of 10000, if it takes 4096, the next call starts at
  // offset 4096 with 5904 left. An interrupted call (EINTR) leaves err at 0, so the loop tries
  // again.
  while (done < bytes.size() && !err) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += n;
  }
  // Flushed before the rename, so that the name does not come to stand for bytes still waiting to
  // be written. close() may report a late write error too; the first error met is the one kept.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmpl.constData(), target.constData()) != 0) err = errno;
  if (err) {
    ::unlink(tmpl.constData());
    fail(QStringLiteral("Cannot write"), path, err);
  }
}

QByteArray readRegularFile(const QString& path) {
  // O_NOFOLLOW makes open() fail with ELOOP when the last part of the path is a link, which gets
  // its own message below.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP)
    throw ReplaceFileError(QStringLiteral("Cannot read %1: it is a symbolic link").arg(path).toStdString());
  if (fd < 0) fail(QStringLiteral("Cannot read"), path, errno);
  struct stat st {};
  // Asked of the open descriptor rather than the path, so the file checked is the very file read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ReplaceFileError(QStringLiteral("Cannot read %1: not a regular file").arg(path).toStdString());
  }
  QByteArray out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close() may overwrite errno.
      const int err = errno;
      ::close(fd);
      fail(QStringLiteral("Cannot read"), path, err);
    }
    if (n == 0) break;
    out.append(buf, n);
  }
  ::close(fd);
  return out;
}

}  // namespace platform
