#pragma once
// A private PulseAudio sound server for tests (Debian's pulseaudio): one
// input "desk_mic" ("Desk Microphone") and one output whose monitor is an
// input too, in a folder of its own; PULSE_SERVER points the test program
// and its children (pactl) at it for the server's lifetime.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

#include "TestHelpers.h"

namespace pulse_test {

class PulseServer {
 public:
  PulseServer() {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.setStandardOutputFile(QProcess::nullDevice());
    const QString socket = dir_.filePath(QStringLiteral("native"));
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--disallow-exit"), QStringLiteral("--log-level=error"),
                   QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix socket=") + socket,
                   QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=speakers"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-null-source source_name=desk_mic description=Desk_Microphone")});
    if (!server_.waitForStarted(10000)) return;
    address_ = QStringLiteral("unix:") + socket;
    env_.emplace("PULSE_SERVER", address_);
    // Ready once pactl gets an answer (generous for a loaded machine).
    for (int i = 0; i < 300; ++i) {
      if (pactl({QStringLiteral("get-default-source")}).has_value()) {
        ready_ = true;
        return;
      }
      QThread::msleep(50);
    }
  }
  ~PulseServer() {
    env_.reset();
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(10000)) server_.kill();
      server_.waitForFinished(5000);
    }
  }

  // "" when it runs, else why not (the test skips).
  QString unavailable() const {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) return QStringLiteral("pulseaudio is missing");
    return ready_ ? QString() : QStringLiteral("the test's pulseaudio server did not start");
  }
  QString address() const { return address_; }

  // What pactl printed, or nullopt when it failed (test side, blocking).
  std::optional<QByteArray> pactl(const QStringList& arguments) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), address_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput();
  }
  // The percent of `source`'s first channel, -1 when it cannot be read.
  int volumePercent(const QString& source) const {
    const auto out = pactl({QStringLiteral("get-source-volume"), source});
    if (!out) return -1;
    const QString text = QString::fromUtf8(*out);
    const int slash = text.indexOf(u'/');
    return slash < 0 ? -1 : text.mid(slash + 1).section(u'%', 0, 0).trimmed().toInt();
  }

 private:
  QTemporaryDir dir_;
  QProcess server_;
  QString address_;
  bool ready_ = false;
  std::optional<testing_support::EnvGuard> env_;
};

}  // namespace pulse_test
