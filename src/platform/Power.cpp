// Power requests to systemd-logind (org.freedesktop.login1) on the system bus,
// sent without waiting: each reply is taken by a QDBusPendingCallWatcher on
// the asking thread's event loop.
#include "platform/Power.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include "platform/EventGuard.h"
#include "platform/Launcher.h"

namespace platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

PowerResult fromReply(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ErrorMessage) return {true, {}};
  // logind is not running and cannot be started.
  if (reply.errorName() == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
      reply.errorName() == u"org.freedesktop.DBus.Error.NameHasNoOwner")
    return {false, QStringLiteral("The login manager (systemd-logind) is not reachable")};
  return {false, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
}

QDBusMessage managerCall(const QString& method, const QVariantList& arguments) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
  m.setArguments(arguments);
  return m;
}

// Sends one call; `then` gets its reply (or the bus's error) later, on this
// thread's event loop.
void send(const QDBusConnection& bus, const QDBusMessage& call, std::function<void(const QDBusMessage&)> then) {
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [then = std::move(then)](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     const QDBusMessage reply = w->reply();
                     guardEvent(QStringLiteral("Power.answer"), [&] { then(reply); });
                   });
}

void answerWith(const QDBusConnection& bus, const QDBusMessage& call, Power::Answer answered) {
  send(bus, call, [answered = std::move(answered)](const QDBusMessage& reply) { answered(fromReply(reply)); });
}

class LogindPower final : public Power {
 public:
  void request(PowerAction action, Answer answered) override {
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
      // Told from the event loop too, like every other answer.
      QTimer::singleShot(0, [answered = std::move(answered)] {
        guardEvent(QStringLiteral("Power.answer"),
                   [&] { answered({false, QStringLiteral("The system bus is not reachable")}); });
      });
      return;
    }
    switch (action) {
      // true (interactive): the user may be asked to authenticate.
      case PowerAction::PowerOff:
        return answerWith(bus, managerCall(QStringLiteral("PowerOff"), {true}), std::move(answered));
      case PowerAction::Reboot:
        return answerWith(bus, managerCall(QStringLiteral("Reboot"), {true}), std::move(answered));
      case PowerAction::ForcePowerOff:
        // logind ends every session's programs itself; no prompt is waited for.
        return answerWith(bus, managerCall(QStringLiteral("PowerOff"), {false}), std::move(answered));
      case PowerAction::LogOff:
        return logOff(bus, std::move(answered));
    }
    answered({false, QStringLiteral("Unknown power request")});
  }

 private:
  // Ends the session this program runs in: the one logind names for our
  // process, else the one in $XDG_SESSION_ID.
  static void logOff(const QDBusConnection& bus, Answer answered) {
    send(bus, managerCall(QStringLiteral("GetSessionByPID"), {quint32(QCoreApplication::applicationPid())}),
         [bus, answered = std::move(answered)](const QDBusMessage& session) {
           if (session.type() == QDBusMessage::ErrorMessage || session.arguments().isEmpty()) {
             const QString id = qEnvironmentVariable("XDG_SESSION_ID");
             if (id.isEmpty()) return answered(fromReply(session));
             return answerWith(bus, managerCall(QStringLiteral("TerminateSession"), {id}), answered);
           }
           const QString path = session.arguments().constFirst().value<QDBusObjectPath>().path();
           answerWith(bus, QDBusMessage::createMethodCall(kService, path, kSession, QStringLiteral("Terminate")),
                      answered);
         });
  }
};

class LoggingPower final : public Power {
 public:
  void request(PowerAction action, Answer answered) override {
    appendLaunchLog(QStringLiteral("power"), {powerActionName(action)});
    answered({true, {}});
  }
};

}  // namespace

QString powerActionName(PowerAction a) {
  switch (a) {
    case PowerAction::PowerOff: return QStringLiteral("poweroff");
    case PowerAction::Reboot: return QStringLiteral("reboot");
    case PowerAction::ForcePowerOff: return QStringLiteral("forcepoweroff");
    case PowerAction::LogOff: return QStringLiteral("logoff");
  }
  return {};
}

std::shared_ptr<Power> Power::createReal() {
  if (qEnvironmentVariable("KELMORI_POWER") == u"log") return std::make_shared<LoggingPower>();
  return std::make_shared<LogindPower>();
}

}  // namespace platform
