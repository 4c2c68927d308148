/*
 * Runs the character's main window under test against an ini file and a host with a request log.
 * The settings helpers work on that ini file, start() gets the window through the form registry,
 * and restart() discards windows and state so that start() can be used again.
 */
#include "MainWindowFixture.h"

#include <QFile>

#include "commands/CommandStore.h"
#include "core/SplashWindow.h"
#include "core/FormRegistry.h"

namespace form1test {

MainWindowFixture::MainWindowFixture() {
  character::MainWindow::services().progressObserver = [this](int v) { progress.push_back(v); };
  provideWindows();
}

MainWindowFixture::~MainWindowFixture() {
  // The windows go before the progress list they may still report to.
  core::resetFormRegistryForTests();
}

// The arguments are swapped on the way: the key comes first here, the section first in IniFile.
void MainWindowFixture::removeKey(const QString& k, const QString& section) {
  platform::IniFile(ini()).removeKey(section, k);
}

QString MainWindowFixture::key(const QString& k, const QString& section) const {
  return platform::IniFile(ini()).read(section, k);
}

void MainWindowFixture::addProgram(const QString& name, const QString& voice) {
  commands::CommandStore(ini()).append(commands::Section::Programs,
                                       {name, QStringLiteral("/bin/true"), voice, QStringLiteral("True")});
}

void MainWindowFixture::restart() {
  // Windows go first, while the character and the state they were made with still exist.
  core::resetFormRegistryForTests();
  if (host->character(QStringLiteral("character"))) host->unload(QStringLiteral("character"));
  core::appState() = core::AppState{};
  // The fresh AppState has lost both paths, so they are set again before any form is registered.
  core::appState().SettingsPath = ini();
  core::appState().SettingsPath2 = ini();
  core::provideForm(QStringLiteral("Form2"), [] { return new core::SplashWindow; });
  character::provideCharacterForms();
  core::fillFormRegistry();
  // Cleared last, so values reported while the old windows closed don't count for the next start.
  progress.clear();
}

character::MainWindow* MainWindowFixture::start() {
  core::formObject(QStringLiteral("Form1"));
  return character::mainWindow();
}

character::MainWindow* MainWindowFixture::startQuiet(bool continuous) {
  // Both settings must be in the ini file before start() makes the window.
  setKey("listenalways", continuous ? "1" : "0");
  setKey("personality", "0");
  character::MainWindow* w = start();
  EXPECT_FALSE(ended);
  // Queued requests are run before the log is cleared, so start-up leaves none behind in it.
  host->runQueue();
  host->clearLog();
  return w;
}

int MainWindowFixture::count(const QStringList& log, const QString& what) {
  // Counts lines, not occurrences: a line holding the text twice adds 1.
  int n = 0;
  for (const QString& l : log) n += l.contains(what) ? 1 : 0;
  return n;
}

QStringList MainWindowFixture::messages() const {
  QStringList out;
  for (const QString& m : dialogs->messages()) out << m;
  return out;
}


}  // namespace form1test
