#pragma once
// A private X server for tests and benchmarks that need a real display.
//
// Xvfb picks a free display itself (-displayfd) and writes its number once it
// accepts connections, so the constructor returns with the server ready and
// parallel test programs never collide. The server ends with the object.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testx {

class XvfbServer {
 public:
  // screen: the "-screen 0" geometry, WIDTHxHEIGHTxDEPTH.
  explicit XvfbServer(const char* screen = "1024x768x24") {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return;
    }
    if (pid_ == 0) {
      ::close(fds[0]);
      if (fds[1] != 3) {
        ::dup2(fds[1], 3);
        ::close(fds[1]);
      }
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) ::dup2(devnull, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string num;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') num.push_back(c);
    ::close(fds[0]);
    if (!num.empty()) display_ = QStringLiteral(":") + QString::fromStdString(num);
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // True once the server has given its display number.
  bool ok() const { return !display_.isEmpty(); }
  // The display name (":N"); empty when the server did not start.
  const QString& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  QString display_;
};

// Runs xdotool on a test's display (keys, pointer and windows as a user's
// keyboard and mouse give them); its output without the closing line break,
// or "" when it did not finish within 30 s.
inline QString xdotool(const QString& display, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace testx
