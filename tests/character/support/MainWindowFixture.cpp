#include "MainWindowFixture.h"

#include <QFile>

#include "commands/CommandStore.h"
#include "core/Form2.h"
#include "core/FormRegistry.h"

namespace form1test {

MainWindowFixture::MainWindowFixture() {
  configEnv = std::make_unique<testing_support::EnvGuard>("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
  dataEnv = std::make_unique<testing_support::EnvGuard>("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
  registryGuard = std::make_unique<platform::ScopedService<platform::Registry>>(platform::Registry::createReal());
  core::resetFormRegistryForTests();
  core::appState() = core::AppState{};
  core::appState().SettingsPath = ini();
  core::appState().SettingsPath2 = ini();
  platform::IniFile::clearCache();
  core::setEndProcessHook([this] { ended = true; });
  core::provideForm(QStringLiteral("Form2"), [] { return new core::Form2; });
  character::Form1::setHostFactory([this] { return host; });
  character::Form1::services() = {};
  character::Form1::services().progressObserver = [this](int v) { progress.push_back(v); };
  character::provideCharacterForms();
  core::fillFormRegistry();
}

MainWindowFixture::~MainWindowFixture() {
  core::resetFormRegistryForTests();
  core::setEndProcessHook(nullptr);
  character::Form1::services() = {};
  character::Form1::setHostFactory(nullptr);
  core::appState() = core::AppState{};
}

void MainWindowFixture::setKey(const QString& k, const QString& value, const QString& section) {
  platform::IniFile(ini()).write(section, k, value);
}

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
  core::resetFormRegistryForTests();
  if (host->character(QStringLiteral("character"))) host->unload(QStringLiteral("character"));
  core::appState() = core::AppState{};
  core::appState().SettingsPath = ini();
  core::appState().SettingsPath2 = ini();
  core::provideForm(QStringLiteral("Form2"), [] { return new core::Form2; });
  character::provideCharacterForms();
  core::fillFormRegistry();
  progress.clear();
}

character::Form1* MainWindowFixture::start() {
  core::formObject(QStringLiteral("Form1"));
  return character::mainWindow();
}

QStringList MainWindowFixture::messages() const {
  QStringList out;
  for (const QString& m : dialogs->messages()) out << m;
  return out;
}

QString MainWindowFixture::errorLog() const {
  return QString::fromUtf8(testing_support::readAll(folder.file(QStringLiteral("Errors.txt"))));
}

}  // namespace form1test
