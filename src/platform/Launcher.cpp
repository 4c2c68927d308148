/*
 * Starts programs and opens documents or addresses in other processes: detached, waited for, or
 * with a callback at the end. Each launch call first appends a line to an optional log, before any
 * check, so refused launches are recorded too. Programs then pass through resolve(), which turns a
 * name or path into an executable's full path or an empty string. Failures come back in the
 * result, except that startProgramThen() reports a failed start through its callback.
 */
#include "platform/Launcher.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

class RealLauncher final : public Launcher {
 public:
  LaunchResult startProgram(const QString& program, const QStringList& arguments, const QString& workDir) override {
    appendLaunchLog(QStringLiteral("program"), QStringList{program} + arguments);
    if (program.isEmpty()) return {false, QStringLiteral("No program was given")};
    const QString resolved = resolve(program);
    if (resolved.isEmpty()) return {false, QStringLiteral("File not found: %1").arg(program)};
    QProcess p;
    p.setProgram(resolved);
    p.setArguments(arguments);
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    // The null device as input keeps the child from reading this process's own standard input.
    p.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!p.startDetached(&pid)) return {false, QStringLiteral("Cannot start %1").arg(program)};
    return {true, {}};
  }

  LaunchResult openDocument(const QString& target) override {
    appendLaunchLog(QStringLiteral("open"), {target});
    if (target.isEmpty()) return {false, QStringLiteral("Nothing to open")};
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return {false, QStringLiteral("No program to open %1 (xdg-open is missing)").arg(target)};
    // A local path must exist: the opener would only report it later.
    const bool isAddress = target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:")) ||
                           target.startsWith(QStringLiteral("tel:"));
    if (!isAddress && !QFileInfo::exists(target)) return {false, QStringLiteral("File not found: %1").arg(target)};
    QProcess p;
    p.setProgram(opener);
    p.setArguments({target});
    p.setStandardInputFile(QProcess::nullDevice());
    if (!p.startDetached()) return {false, QStringLiteral("Cannot open %1").arg(target)};
    return {true, {}};
  }

  void openAddress(const QString& address, std::function<void(AddressOutcome)> done) override {
    appendLaunchLog(QStringLiteral("open"), {address});
    openAddressWithHandler(address, std::move(done));
  }

  // Blocks the calling thread, for up to 10 seconds until the start and then for timeoutMs; a
  // negative timeoutMs waits without limit. After a timeout, started is true while finished is not
  // set.
  WaitResult runAndWait(const QString& program, const QStringList& arguments, int timeoutMs) override {
    appendLaunchLog(QStringLiteral("wait"), QStringList{program} + arguments);
    WaitResult r;
    const QString resolved = resolve(program);
    if (resolved.isEmpty()) {
      r.error = QStringLiteral("File not found: %1").arg(program);
      return r;
    }
    QProcess p;
    p.setProgram(resolved);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted(10000)) {
      r.error = QStringLiteral("Cannot start %1: %2").arg(program, p.errorString());
      return r;
    }
    r.started = true;
    if (!p.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
      r.error = QStringLiteral("%1 did not finish in time").arg(program);
      p.kill();
      // Gives the killed child up to two seconds to be collected before p is destroyed.
      p.waitForFinished(2000);
      return r;
    }
    r.finished = true;
    // A crash counts as finished here. It has no meaningful exit code, so -1 stands in and error
    // names the program.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (p.exitStatus() != QProcess::NormalExit) r.error = QStringLiteral("%1 crashed").arg(program);
    return r;
  }

  // Success here means only that the start was requested. The outcome arrives through ended, which
  // needs a running event loop on this thread.
  LaunchResult startProgramThen(const QString& program, const QStringList& arguments,
                                std::function<void(const WaitResult&)> ended) override {
    appendLaunchLog(QStringLiteral("program"), QStringList{program} + arguments);
    const QString resolved = resolve(program);
    if (resolved.isEmpty()) return {false, QStringLiteral("File not found: %1").arg(program)};
    // The process object has no parent and must outlive this call, so both handlers below free it
    // with deleteLater(), which is safe inside its own signal.
    auto* p = new QProcess;
    p->setProgram(resolved);
    p->setArguments(arguments);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(p, &QProcess::finished, p, [p, program, ended](int code, QProcess::ExitStatus status) {
      WaitResult r{true, status == QProcess::NormalExit, status == QProcess::NormalExit ? code : -1, {}};
      if (!r.finished) r.error = QStringLiteral("%1 crashed").arg(program);
      p->deleteLater();
      if (ended) ended(r);
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, program, ended](QProcess::ProcessError e) {
      // Other errors must not report here: a crash, for one, is also followed by finished, and
      // ended would run twice.
      if (e != QProcess::FailedToStart) return;
      p->deleteLater();
      if (ended) ended(WaitResult{false, false, -1, QStringLiteral("Cannot start %1: %2").arg(program, p->errorString())});
    });
    p->start();
    return {true, {}};
  }

 private:
  static QString resolve(const QString& program) {
    if (program.contains(u'/')) {
      // A name with a slash is taken as a path and not searched for in PATH. The absolute result
      // keeps its meaning when the child gets another working folder.
      const QFileInfo fi(program);
      return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
  }
};

}  // namespace

std::shared_ptr<Launcher> Launcher::createReal() { return std::make_shared<RealLauncher>(); }

void appendLaunchLog(const QString& kind, const QStringList& fields) {
  const QByteArray path = qgetenv("KELMORI_LAUNCH_LOG");
  if (path.isEmpty()) return;
  QString line = kind;
  for (QString f : fields) {
    // Tabs separate the fields and a newline ends the record, so both are blanked inside a field:
    // kind "wait" with the fields "a<tab>b" and "c" gives three columns, "wait", "a b" and "c".
    f.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    line += u'\t' + f;
  }
  const QByteArray bytes = (line + u'\n').toUtf8();
  // O_APPEND puts each write at the current end of the file, and the record goes out in one write,
  // so several processes can share the log. A failure to open it is ignored and does not stop the
  // launch.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t ignored = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
  (void)ignored;
  ::close(fd);
}

}  // namespace platform
