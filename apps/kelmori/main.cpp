// kelmori: the voice-command desktop assistant.
#include <QApplication>

#include "automation/AutomationForms.h"
#include "automation/MouseRecorder.h"
#include "character/MainWindow.h"
#include "commands/ContactCommands.h"
#include "commands/Dispatcher.h"
#include "commands/MailAnnouncer.h"
#include "commands/PowerActions.h"
#include "commands/ReadAloud.h"
#include "controls/Accessibility.h"
#include "controls/ProgramIcon.h"
#include "platform/WindowKeys.h"
#include "core/Main.h"
#include "editors/EditorForms.h"
#include "help/CatalogueWindow.h"
#include "help/AnimationsAndTour.h"
#include "help/AboutWindow.h"
#include "lock/LockWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  controls::installAccessibility();
  app.setApplicationName(QStringLiteral("kelmori"));
  controls::setProgramIcon();
  platform::installWindowFit();
  // The program ends through its own ways out (CloseAll), not when its last
  // visible window closes: it may run with no window shown.
  app.setQuitOnLastWindowClosed(false);
  // The main window, the Control Panel, the record editors, the macro
  // windows, the catalogue and the lock join the form registry before
  // start-up fills it; the dispatcher receives the character's commands.
  character::provideCharacterForms();
  editors::provideEditorForms();
  automation::provideAutomationForms();
  help::provideAboutForm();
  automation::installMouseRecorder();
  commands::installDispatcher();
  commands::installPowerActions();
  commands::installContactCommands();
  commands::installReadAloud();
  commands::installMailAnnouncer();
  help::installAnimationsAndTour();
  help::provideCatalogueForm();
  lock::provideLockForm();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (const std::optional<int> code = core::Main(arguments)) return *code;
  return app.exec();
}
