#pragma once
// A D-Bus bus of a test program's own (dbus-run-session): it lives while the
// object does, and ends with the program even when the program dies (its
// child waits for our end of a pipe to close).
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace testing_support {

class PrivateBus {
 public:
  explicit PrivateBus(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    session_.setProcessEnvironment(env);
    session_.setProcessChannelMode(QProcess::SeparateChannels);
    session_.setStandardErrorFile(QProcess::nullDevice());
    // The child prints the address and waits for our end of the pipe to close.
    session_.start(QStringLiteral("dbus-run-session"),
                   {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
    if (!session_.waitForStarted(10000)) {
      error_ = QStringLiteral("dbus-run-session did not start: ") + session_.errorString();
      return;
    }
    QElapsedTimer t;
    t.start();
    while (!session_.canReadLine() && t.elapsed() < 30000) session_.waitForReadyRead(1000);
    address_ = QString::fromUtf8(session_.readLine()).trimmed();
    if (address_.isEmpty()) error_ = QStringLiteral("the D-Bus session gave no address");
  }
  ~PrivateBus() {
    if (session_.state() == QProcess::NotRunning) return;
    session_.closeWriteChannel();
    if (!session_.waitForFinished(5000)) session_.kill();
    session_.waitForFinished(2000);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool ok() const { return !address_.isEmpty(); }
  const QString& error() const { return error_; }
  const QString& address() const { return address_; }

 private:
  QProcess session_;
  QString address_;
  QString error_;
};

}  // namespace testing_support
