// Starting the cartoon program to write a new script.
#include "panel/CartoonEditorLaunch.h"

#include "character/MainWindow.h"
#include "character/HidingAction.h"
#include "core/AppState.h"
#include "core/ErrorTrail.h"
#include "panel/MainLink.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace panel {

// Starts the cartoon program first and quiets the character once that has worked: a failed start
// raises error 53 before the steps touch the character. The character then explains how to come
// back and hides, continuous listening goes off and the chatter and listen timers stop. With a
// main window present, these steps run inside runHidingAction(), which also gets the handler name.
void startCartoonEditor(const QString& handler) {
  auto steps = [] {
    const platform::LaunchResult started = platform::service<platform::Launcher>().startProgram(
        platform::siblingProgram(QStringLiteral("Zantor.exe")), {});
    if (!started) core::raise(53, QStringLiteral("File not found: %1").arg(started.error));
    MainLink& link = mainLink();
    if (auto c = link.character()) {
      if (!c->visible()) c->show();
      c->speak(QStringLiteral("While you are making a cartoon script, I will be unable to process any voice "
                              "commands, when you are done making your cartoon simply close the zantora window then "
                              "press the ") +
               link.hotKey() + QStringLiteral(" key say ") + c->name() +
               QStringLiteral(" and I will return to do your bidding."));
      c->hide();
    }
    core::appState().ContinuousListening = false;
    link.setChatterTimer(false);
    link.setListenTimer(false);
    // The cartoons' voices are no commands: the sound until listening is
    // back is not heard.
    if (auto c = link.character()) c->forgetHeard();
  };
  // With no main window there is nothing to pass to runHidingAction(), so an error in the steps
  // goes straight to the caller.
  if (character::MainWindow* w = character::mainWindow())
    character::runHidingAction(*w, handler, QStringLiteral("The cartoon editor"), steps);
  else
    steps();
}

}  // namespace panel
