#pragma once
// The main window on a FakeHost (the shared MainWindowFixtureBase) with the
// splash window's progress recorded, settings-key helpers and a restart.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "../../common/MainWindowFixtureBase.h"
#include "agent/FakeHost.h"
#include "character/MainWindow.h"
#include "core/AppState.h"
#include "panel/MailSecret.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Service.h"

namespace form1test {

class MainWindowFixture : public testing_support::MainWindowFixtureBase {
 protected:
  MainWindowFixture();
  ~MainWindowFixture() override;

  void removeKey(const QString& key, const QString& section = QStringLiteral("Setup"));
  QString key(const QString& key, const QString& section = QStringLiteral("Setup")) const;
  // Appends a program record to the store.
  void addProgram(const QString& name, const QString& voice);

  // Loads the main window through the form registry (its load runs) and
  // returns it.
  character::MainWindow* start();
  // Starts the main window with listening kept on (`continuous`) or not and
  // no chatter; its start-up requests have run and the host's log is empty.
  character::MainWindow* startQuiet(bool continuous);
  // How many lines of the log hold `what`.
  static int count(const QStringList& log, const QString& what);
  // Forgets every window (and the character), as a new start of the program.
  void restart();
  QStringList messages() const;

  // Every value given to the splash window's progress bar.
  std::vector<int> progress;
};

}  // namespace form1test
