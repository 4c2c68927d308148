// A stand-in for the login manager (org.freedesktop.login1) on a test's own
// D-Bus bus, so power requests can be tried without touching the computer.
//   fake_logind [--answer-after MS] [--refuse TEXT] [--no-session]
// It owns org.freedesktop.login1 on the bus in $DBUS_SESSION_BUS_ADDRESS,
// prints "ready" once it does, then one line per call it receives
// ("PowerOff<TAB>true", "GetSessionByPID<TAB>1234", "Terminate<TAB>/org/...",
// "TerminateSession<TAB>c7") and "answered<TAB>Member" once it answered one.
// Each call is answered MS milliseconds after it came (at once by default;
// never with -1), with an AccessDenied error whose text is TEXT when --refuse
// is given. With --no-session GetSessionByPID
// answers at once that the caller has no session. It ends when its standard
// input closes (the test that started it ended, or died).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

struct Behaviour {
  int answerAfterMs = 0;
  QString refusal;
  bool noSession = false;
};

QString argumentText(const QVariant& v) {
  if (v.userType() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

class Logind final : public QDBusVirtualObject {
 public:
  explicit Logind(Behaviour b) : b_(std::move(b)) {}

  QString introspect(const QString& path) const override {
    if (path == kSessionPath)
      return QStringLiteral(
          "<interface name=\"org.freedesktop.login1.Session\"><method name=\"Terminate\"/></interface>");
    return QStringLiteral(
        "<interface name=\"org.freedesktop.login1.Manager\">"
        "<method name=\"PowerOff\"><arg type=\"b\" direction=\"in\"/></method>"
        "<method name=\"Reboot\"><arg type=\"b\" direction=\"in\"/></method>"
        "<method name=\"GetSessionByPID\"><arg type=\"u\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/>"
        "</method>"
        "<method name=\"TerminateSession\"><arg type=\"s\" direction=\"in\"/></method>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() == u"org.freedesktop.DBus.Introspectable") {
      connection.send(message.createReply(
          QStringLiteral("<node><interface name=\"org.freedesktop.DBus.Introspectable\"><method "
                         "name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method></interface>") +
          introspect(message.path()) + QStringLiteral("</node>")));
      return true;
    }
    QStringList line{message.member()};
    for (const QVariant& a : message.arguments()) line << argumentText(a);
    if (message.member() == u"Terminate") line << message.path();
    say(line.join(u'\t'));

    if (message.member() == u"GetSessionByPID") {
      answer(connection, b_.noSession ? message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                                               QStringLiteral("PID is not part of any session"))
                                      : message.createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath))),
             message.member());
      return true;
    }
    if (b_.answerAfterMs < 0) return true;  // never answered
    const QDBusMessage reply =
        b_.refusal.isEmpty()
            ? message.createReply()
            : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), b_.refusal);
    QTimer::singleShot(b_.answerAfterMs, [reply, connection, member = message.member()] {
      answer(connection, reply, member);
    });
    return true;
  }

 private:
  static void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
  }
  static void answer(const QDBusConnection& connection, const QDBusMessage& reply, const QString& member) {
    connection.send(reply);
    say(QStringLiteral("answered\t") + member);
  }

  Behaviour b_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Behaviour b;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == u"--answer-after" && i + 1 < args.size()) b.answerAfterMs = args[++i].toInt();
    else if (args[i] == u"--refuse" && i + 1 < args.size()) b.refusal = args[++i];
    else if (args[i] == u"--no-session") b.noSession = true;
    else {
      std::fprintf(stderr, "fake_logind: unknown argument %s\n", args[i].toLocal8Bit().constData());
      return 2;
    }
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "fake_logind: no bus: %s\n", bus.lastError().message().toLocal8Bit().constData());
    return 1;
  }
  Logind logind(b);
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                 QDBusConnection::SubPath) ||
      !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
    std::fprintf(stderr, "fake_logind: could not take the name: %s\n",
                 bus.lastError().message().toLocal8Bit().constData());
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&input] {
    char buffer[256];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
    }
  });
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
