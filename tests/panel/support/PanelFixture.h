#pragma once
// A program folder, a settings file, a character on a FakeHost, a recording
// main window, scripted dialogs, a private registry and autostart folder,
// and the Control Panel in the form registry.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "../../common/TestHelpers.h"
#include "agent/FakeHost.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "panel/MailSecret.h"
#include "panel/MainLink.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace paneltest {

// A settings file with every key the panel reads.
QByteArray fullSettings();

// The real system information under another login name (and, when one is
// given, another home folder).
class NamedUser final : public platform::SystemInfo {
 public:
  explicit NamedUser(QString name, QString home = {}) : name_(std::move(name)), home_(std::move(home)) {}
  QString userName() const override { return name_; }
  QString computerName() const override { return real_->computerName(); }
  QString programFolder() const override { return real_->programFolder(); }
  QString windowsDir() const override { return real_->windowsDir(); }
  QString systemDir() const override { return real_->systemDir(); }
  QString bootDir() const override { return real_->bootDir(); }
  QString homeDir() const override { return home_.isEmpty() ? real_->homeDir() : home_; }

 private:
  QString name_;
  QString home_;
  std::shared_ptr<platform::SystemInfo> real_ = platform::SystemInfo::createReal();
};

class PanelFixture : public ::testing::Test {
 protected:
  PanelFixture();
  ~PanelFixture() override;

  QString ini() const { return folder.file(QStringLiteral("kelmori.ini")); }
  void writeIni(const QByteArray& bytes);
  // Sets one [Setup] key of the settings file.
  void setKey(const QString& key, const QString& value, const QString& section = QStringLiteral("Setup"));
  QString key(const QString& key, const QString& section = QStringLiteral("Setup")) const;
  // The panel, loaded (hidden) when needed.
  panel::ControlPanel& panel() { return panel::panelForm(); }
  // What the character was asked to say since the last call.
  QStringList spoken();
  // Error log text (reported errors).
  QString errorLog() const;

  testing_support::ProgramFolder folder;
  QTemporaryDir config;
  std::unique_ptr<testing_support::EnvGuard> configEnv;
  std::shared_ptr<agent::FakeHost> host = std::make_shared<agent::FakeHost>();
  std::shared_ptr<panel::RecordingMainLink> link = std::make_shared<panel::RecordingMainLink>(host);
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  std::shared_ptr<panel::MemoryMailSecret> secret = std::make_shared<panel::MemoryMailSecret>(false);
  platform::ScopedService<panel::MainLink> linkGuard{link};
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
  platform::ScopedService<panel::MailSecret> secretGuard{secret};
  std::unique_ptr<platform::ScopedService<platform::Registry>> registryGuard;
  bool ended = false;
  int spokenSeen = 0;
};

}  // namespace paneltest
