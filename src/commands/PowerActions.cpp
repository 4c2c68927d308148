// The power requests behind the shutdown countdown and the "logoff" command.
#include "commands/PowerActions.h"

#include "commands/PowerCountdownWindow.h"
#include "commands/Dispatcher.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "platform/Dialogs.h"
#include "platform/Power.h"
#include "platform/Service.h"

namespace commands::dec {
namespace {

// Shared by the four requests below. `what` must be a verb phrase that fits both texts: "restart"
// gives "the request to restart was refused" and "The computer could not restart." The callback
// holds its own copies of the strings and owns `answered`, because this function can return before
// the answer comes.
void ask(platform::PowerAction action, const QString& label, const QString& what, Answered answered) {
  platform::service<platform::Power>().request(
      action, [label, what, answered = std::move(answered)](const platform::PowerResult& r) {
        core::guardEvent(label, [&] {
          if (!r) {
            core::appendErrorRecord(QStringLiteral("%1: the request to %2 was refused: %3").arg(label, what, r.error));
            platform::service<platform::Dialogs>().message(QStringLiteral("The computer could not %1.\n%2").arg(what, r.error),
                                                           platform::kAppTitle, platform::Buttons::Ok,
                                                           platform::Icon::Exclamation);
          }
          if (answered) answered(bool(r));
        });
      });
}

}  // namespace

void ShutDown(Answered answered) {
  ask(platform::PowerAction::PowerOff, QStringLiteral("dec.ShutDown"), QStringLiteral("shut down"), std::move(answered));
}
void ReBooT(Answered answered) {
  ask(platform::PowerAction::Reboot, QStringLiteral("dec.ReBooT"), QStringLiteral("restart"), std::move(answered));
}
// Despite its name this powers off by force; a restart is ReBooT. Refusals read the same as
// ShutDown's, and only the label in the error record tells them apart.
void ReStart(Answered answered) {
  ask(platform::PowerAction::ForcePowerOff, QStringLiteral("dec.ReStart"), QStringLiteral("shut down"),
      std::move(answered));
}
void LoGoffWin(Answered answered) {
  ask(platform::PowerAction::LogOff, QStringLiteral("dec.LoGoffWin"), QStringLiteral("log off"), std::move(answered));
}

// Words are compared exactly, so "Shutdown" matches nothing. `answered` is moved only into the
// branch that sends a request.
bool takeAction(const QString& action, Answered answered) {
  if (action == u"shutdown") ShutDown(std::move(answered));
  else if (action == u"restart") ReBooT(std::move(answered));
  else if (action == u"shutdown2") ReStart(std::move(answered));
  else return false;
  return true;
}

}  // namespace commands::dec

namespace commands {

void installPowerActions() {
  core::provideForm(QStringLiteral("Dialog"), [] { return new PowerCountdownWindow; });
  engineServices().powerCountdown = [](const QString& caption, const QString& action) {
    auto* d = core::formAs<PowerCountdownWindow>(QStringLiteral("Dialog"));
    if (!d) return;
    // Caption and action word go in before loadForm, so the window has them when it loads.
    d->setWindowTitle(caption);
    d->actionBox->setText(action);
    core::loadForm(QStringLiteral("Dialog"));
  };
  // Logging off skips the countdown and passes no callback; a refusal is still reported by ask.
  engineServices().logOff = [] { dec::LoGoffWin(); };
}

}  // namespace commands
