#pragma once
// Power requests against a login manager that is not the computer's.
//
// power_test::SystemBus is this test program's own D-Bus bus standing in for
// the system bus: made once per test program (PrivateBus.h, ended with the
// program), with $DBUS_SYSTEM_BUS_ADDRESS pointed at it. Make it before
// anything in the program opens the system bus (Qt keeps the first one).
//
// power_test::FakeLogind is the stand-in login manager (tests/platform/tools/
// fake_logind) on that bus for as long as the object lives: it answers after
// a delay, never, or with a refusal, and tells which calls reached it.
//
//   power_test::SystemBus& bus = power_test::SystemBus::instance();
//   ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
//   power_test::FakeLogind logind({"--answer-after", "5000"});
//   ASSERT_TRUE(logind.ok()) << logind.error().toStdString();
//   ... logind.waitForCalls(1, 30000); logind.calls() == {"PowerOff\ttrue"}
//   ... logind.waitForAnswers(1, 30000); logind.answered() == {"PowerOff"}
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

#include "PrivateBus.h"

namespace power_test {

class SystemBus {
 public:
  static SystemBus& instance() {
    static SystemBus bus;
    return bus;
  }
  bool ok() const { return bus_.ok(); }
  const QString& error() const { return bus_.error(); }
  const QString& address() const { return bus_.address(); }

 private:
  SystemBus() {
    if (bus_.ok()) qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().toUtf8());
  }

  testing_support::PrivateBus bus_;
};

class FakeLogind {
 public:
  // Arguments as fake_logind takes them ("--answer-after", "5000", ...).
  explicit FakeLogind(const QStringList& arguments = {}) {
    SystemBus& bus = SystemBus::instance();
    if (!bus.ok()) {
      error_ = bus.error();
      return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(KELMORI_TEST_BIN_DIR "/fake_logind"), arguments);
    if (!process_.waitForStarted(10000)) {
      error_ = QStringLiteral("fake_logind did not start: ") + process_.errorString();
      return;
    }
    QElapsedTimer t;
    t.start();
    while (!process_.canReadLine() && process_.state() == QProcess::Running && t.elapsed() < 30000)
      process_.waitForReadyRead(1000);
    if (process_.readLine().trimmed() != "ready") error_ = QStringLiteral("fake_logind did not take its name");
  }
  // Gone with the object: its name leaves the bus, and a call it never
  // answered gets the bus's "no reply" error at once.
  ~FakeLogind() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(2000);
  }
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  bool ok() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }

  // The calls received so far, one "Member<TAB>argument..." line each.
  QStringList calls() {
    read();
    return calls_;
  }
  // The members of the calls answered so far.
  QStringList answered() {
    read();
    return answered_;
  }
  // Wait (serving this thread's events) until n calls came / were answered.
  bool waitForCalls(qsizetype n, int ms) {
    return waitFor([&] { return calls().size() >= n; }, ms);
  }
  bool waitForAnswers(qsizetype n, int ms) {
    return waitFor([&] { return answered().size() >= n; }, ms);
  }

 private:
  void read() {
    while (process_.canReadLine()) {
      const QString line = QString::fromUtf8(process_.readLine()).trimmed();
      if (line.startsWith(QStringLiteral("answered\t"))) answered_ << line.section(u'\t', 1);
      else calls_ << line;
    }
  }
  bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      process_.waitForReadyRead(5);
    }
    return true;
  }

  QProcess process_;
  QStringList calls_;
  QStringList answered_;
  QString error_;
};

}  // namespace power_test
