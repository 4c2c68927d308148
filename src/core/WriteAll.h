#pragma once
// Writing a whole buffer to a file descriptor.
#include <QByteArray>
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace core {

// Writes every byte, going on after interrupted or partial writes; false on a
// write error (errno tells which).
inline bool writeAllBytes(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace core
