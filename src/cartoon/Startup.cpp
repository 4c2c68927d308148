// Zantor's start: the set-up, editor and player modes.
#include "cartoon/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "agent/RealHost.h"
#include "cartoon/FileType.h"
#include "cartoon/ScriptEditorWindow.h"
#include "controls/Accessibility.h"
#include "controls/ProgramIcon.h"
#include "platform/WindowKeys.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/Service.h"

namespace cartoon {

namespace {

const QString kAgentFolderKey = QStringLiteral("TypeLib\\{A7B93C73-7B81-11D0-AC5F-00C04FD97575}\\2.0\\HELPDIR");

QString commandLineOf(int argc, char** argv) {
  QStringList words;
  for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  return words.join(u' ');
}

// Registers the script type when this user has not done so yet or when the
// association names another program (a program folder that has moved);
// "RegisteredFile" is stored only once the registration is in place.
QString registerWhenNeeded(const QString& program, bool always) {
  if (!always && registeredFileSetting() != 0 && fileTypeCurrent(program)) return {};
  const QString error = RegisterFileType(program);
  if (error.isEmpty()) storeRegisteredFile();
  return error;
}

QString charactersFolder() {
  const QString agentFolder = platform::service<platform::Registry>()
                                  .get(platform::HKEY_CLASSES_ROOT, kAgentFolderKey, {})
                                  .value_or(QString());
  return agentFolder + QStringLiteral("Chars");
}

}  // namespace

int zantorMain(int argc, char** argv) {
  const QString commandLine = commandLineOf(argc, argv);
  if (commandLine == u"/setup") {
    // Set-up mode needs no display.
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Zantor"));
    const QString error = registerWhenNeeded(QCoreApplication::applicationFilePath(), true);
    if (!error.isEmpty()) {
      std::fprintf(stderr, "Zantor: %s\n", error.toLocal8Bit().constData());
      return 1;
    }
    return 0;
  }

  QApplication app(argc, argv);
  controls::installAccessibility();
  app.setApplicationName(QStringLiteral("Zantor"));
  controls::setProgramIcon();
  platform::installWindowFit();
  const QString program = QCoreApplication::applicationFilePath();
  // A registration that fails is tried again at the next start.
  const QString registerError = registerWhenNeeded(program, false);
  if (!registerError.isEmpty()) std::fprintf(stderr, "Zantor: %s\n", registerError.toLocal8Bit().constData());

  // Zantor's own characters: no speech input and no listening key, so it
  // never competes with kelmori's character.
  agent::RealHost host(agent::RealHost::Options{});
  ScriptEditorWindow form(host);
  form.StopRequested = false;
  const bool editor = commandLine.isEmpty() || commandLine == u"%1";
  try {
    form.loadCharacters(charactersFolder());
  } catch (const agent::AgentError& e) {
    platform::service<platform::Dialogs>().message(e.description(), kZantorTitle, platform::Buttons::Ok,
                                                   platform::Icon::Critical);
    return 1;
  }
  if (!editor) {
    form.commandLineScript = commandLine;
    return form.playCommandLineScript();
  }
  form.show();
  return app.exec();
}

}  // namespace cartoon
