#include "core/ErrorReport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/WriteAll.h"
#include "core/ErrorReportWindow.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core {
namespace {

std::int64_t& capSlot() {
  static std::int64_t cap = 1024 * 1024;
  return cap;
}

const QByteArray kRecordEnd = QByteArrayLiteral("\r\n\r\n\r\n\r\n");

QByteArray readAllBytes(int fd) {
  QByteArray out;
  if (::lseek(fd, 0, SEEK_SET) < 0) return out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, n);
  }
  return out;
}

// Opens the log and takes its lock; -1 when that fails. The lock is on the
// file now at the path (a writer that replaced the file meanwhile is seen).
// A link at the path is never followed: the record would land in whatever
// file the link names.
int openLocked(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  struct stat a {}, b {};
  if (::fstat(fd, &a) != 0 || ::lstat(path.constData(), &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Keeps the newest whole records of old such that they and the new record
// fit under the cap, and puts them in place of the file.
bool rewriteTrimmed(const QByteArray& path, const QByteArray& old, const QByteArray& record, std::int64_t cap) {
  std::vector<qsizetype> starts{0};
  for (qsizetype pos = 0;;) {
    const qsizetype end = old.indexOf(kRecordEnd, pos);
    if (end < 0) break;
    pos = end + kRecordEnd.size();
    if (pos < old.size()) starts.push_back(pos);
  }
  qsizetype keepFrom = old.size();
  for (qsizetype start : starts)
    if (old.size() - start + record.size() <= cap) {
      keepFrom = start;
      break;
    }
  // The temporary file is made new: whatever is at its name (a leftover of a
  // killed writer, or a link to another file) is removed, never written
  // through. Writers hold the log's lock, so no other writer uses it now.
  const QByteArray tmp = path + ".tmp";
  ::unlink(tmp.constData());
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  const bool ok = writeAllBytes(fd, old.mid(keepFrom)) && writeAllBytes(fd, record) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.constData(), path.constData()) != 0) {
    ::unlink(tmp.constData());
    return false;
  }
  return true;
}

}  // namespace

QString errorLogPath() { return platform::programFile(QStringLiteral("Errors.txt")); }

std::int64_t errorLogCap() { return capSlot(); }
void setErrorLogCap(std::int64_t bytes) { capSlot() = bytes; }

bool appendErrorRecord(const QString& reportText) {
  try {
    const QByteArray record = (reportText + QStringLiteral("\r\n\r\n\r\n")).toUtf8();
    const QByteArray path = QFileInfo(errorLogPath()).absoluteFilePath().toLocal8Bit();
    QElapsedTimer since;
    since.start();
    int fd = -1;
    for (;;) {
      fd = openLocked(path);
      if (fd >= 0) break;
      if (since.elapsed() > 1000) return false;
      ::usleep(200 * 1000);
    }
    ::fchmod(fd, 0600);
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) == 0 && st.st_size + record.size() > capSlot())
      ok = rewriteTrimmed(path, readAllBytes(fd), record, capSlot());
    else
      ok = writeAllBytes(fd, record);
    ::close(fd);
    return ok;
  } catch (...) {
    return false;
  }
}

void ReportError() {
  try {
    const ErrState& s = errState();
    if (isAppMessage(s.saved.number)) {
      platform::service<platform::Dialogs>().message(s.saved.description, QStringLiteral("Exception"),
                                                     platform::Buttons::Ok, platform::Icon::None);
      return;
    }
    if (debugSwitch()) {
      try {
        ErrorReportWindow::showReport(s.reportText);
      } catch (...) {
      }
    }
    if (!s.reportText.isEmpty()) appendErrorRecord(s.reportText);
  } catch (...) {
  }
}

void reportIn(const QString& label, const Args& values, std::int32_t line) {
  try {
    if (isEndedProcess(currentError())) return;  // tests: the process has ended
    ErrorIn(label, values, kEventHandler, line);
  } catch (...) {
  }
  ReportError();
}

}  // namespace core
