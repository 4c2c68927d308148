// The power requests behind the shutdown countdown and the "logoff" command.
#include "commands/PowerActions.h"

#include "commands/PowerCountdownWindow.h"
#include "commands/Dispatcher.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "platform/Dialogs.h"
#include "platform/Power.h"
#include "platform/Service.h"

namespace commands::dec {
namespace {

bool ask(platform::PowerAction action, const QString& label, const QString& what) {
  const platform::PowerResult r = platform::service<platform::Power>().request(action);
  if (r) return true;
  core::appendErrorRecord(QStringLiteral("%1: the request to %2 was refused: %3").arg(label, what, r.error));
  platform::service<platform::Dialogs>().message(
      QStringLiteral("The computer could not %1.\n%2").arg(what, r.error), platform::kAppTitle, platform::Buttons::Ok,
      platform::Icon::Exclamation);
  return false;
}

}  // namespace

bool ShutDown() { return ask(platform::PowerAction::PowerOff, QStringLiteral("dec.ShutDown"), QStringLiteral("shut down")); }
bool ReBooT() { return ask(platform::PowerAction::Reboot, QStringLiteral("dec.ReBooT"), QStringLiteral("restart")); }
bool ReStart() {
  return ask(platform::PowerAction::ForcePowerOff, QStringLiteral("dec.ReStart"), QStringLiteral("shut down"));
}
bool LoGoffWin() { return ask(platform::PowerAction::LogOff, QStringLiteral("dec.LoGoffWin"), QStringLiteral("log off")); }

bool takeAction(const QString& action) {
  if (action == u"shutdown") return ShutDown();
  if (action == u"restart") return ReBooT();
  if (action == u"shutdown2") return ReStart();
  return false;
}

}  // namespace commands::dec

namespace commands {

void installPowerActions() {
  core::provideForm(QStringLiteral("Dialog"), [] { return new PowerCountdownWindow; });
  engineServices().powerCountdown = [](const QString& caption, const QString& action) {
    auto* d = core::formAs<PowerCountdownWindow>(QStringLiteral("Dialog"));
    if (!d) return;
    d->setWindowTitle(caption);
    d->actionBox->setText(action);
    core::loadForm(QStringLiteral("Dialog"));
  };
  engineServices().logOff = [] { dec::LoGoffWin(); };
}

}  // namespace commands
