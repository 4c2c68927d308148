// Power requests to systemd-logind (org.freedesktop.login1) on the system bus.
#include "platform/Power.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include "platform/Launcher.h"

namespace platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

PowerResult fromReply(const QDBusMessage& reply) {
  if (reply.type() == QDBusMessage::ErrorMessage)
    return {false, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
  return {true, {}};
}

class LogindPower final : public Power {
 public:
  PowerResult request(PowerAction action) override {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return {false, QStringLiteral("The system bus is not reachable")};
    QDBusInterface manager(kService, kManagerPath, kManager, bus);
    if (!manager.isValid()) return {false, QStringLiteral("The login manager (systemd-logind) is not reachable")};
    switch (action) {
      // interactive = true: the user may be asked to authenticate.
      case PowerAction::PowerOff:
        return fromReply(manager.call(QStringLiteral("PowerOff"), true));
      case PowerAction::Reboot:
        return fromReply(manager.call(QStringLiteral("Reboot"), true));
      case PowerAction::ForcePowerOff:
        // logind ends every session's programs itself; no prompt is waited for.
        return fromReply(manager.call(QStringLiteral("PowerOff"), false));
      case PowerAction::LogOff: {
        QDBusReply<QDBusObjectPath> session =
            manager.call(QStringLiteral("GetSessionByPID"), quint32(QCoreApplication::applicationPid()));
        if (!session.isValid()) {
          const QString id = qEnvironmentVariable("XDG_SESSION_ID");
          if (id.isEmpty()) return {false, session.error().message()};
          return fromReply(manager.call(QStringLiteral("TerminateSession"), id));
        }
        QDBusInterface s(kService, session.value().path(), kSession, bus);
        return fromReply(s.call(QStringLiteral("Terminate")));
      }
    }
    return {false, QStringLiteral("Unknown power request")};
  }
};

class LoggingPower final : public Power {
 public:
  PowerResult request(PowerAction action) override {
    appendLaunchLog(QStringLiteral("power"), {powerActionName(action)});
    return {true, {}};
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
