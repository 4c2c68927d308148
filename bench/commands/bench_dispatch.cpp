// The time from the character's Command event to the launcher's call for a
// stored program command, on the real main window (a FakeHost character, a
// launcher that notes the moment it is called). The program matched is the
// last record of a Programs section of 10, 100, 1,000 and 10,000 records, with
// records in the other kinds too, so the lookup walks everything before it.
// Prints the median, the 95th percentile and the worst of many commands
// (target: under 5 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "../../tests/common/TestHelpers.h"
#include "agent/FakeHost.h"
#include "character/MainWindow.h"
#include "commands/CommandStore.h"
#include "commands/Dispatcher.h"
#include "core/AppState.h"
#include "core/SplashWindow.h"
#include "core/FormRegistry.h"
#include "panel/MailSecret.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Service.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only startProgram reads the clock and counts. The other overrides report success at once, so no
// process starts, no page opens and nothing waits while the benchmark runs.
class TimingLauncher final : public platform::Launcher {
 public:
  Clock::time_point calledAt;
  int calls = 0;
  platform::LaunchResult startProgram(const QString&, const QStringList&, const QString&) override {
    // The stamp is taken before anything else in the call. calledAt keeps its old value when no
    // call comes, so a reader has to see calls rise before trusting it.
    calledAt = Clock::now();
    ++calls;
    return {true, {}};
  }
  platform::LaunchResult openDocument(const QString&) override { return {true, {}}; }
  void openAddress(const QString&, std::function<void(platform::AddressOutcome)> done) override {
    // The callback runs before openAddress returns, on the caller's own stack, not later from the
    // event loop.
    done({platform::AddressOutcome::Kind::Accepted, {}});
  }
  platform::WaitResult runAndWait(const QString&, const QStringList&, int) override { return {true, true, 0, {}}; }
  platform::LaunchResult startProgramThen(const QString&, const QStringList&,
                                          std::function<void(const platform::WaitResult&)>) override {
    return {true, {}};
  }
};

// Programs 1..n and ten records each of keystrokes and web sites, written
// in one replace of the settings file.
void fillStore(const QString& ini, int programs) {
  std::vector<platform::IniFile::Change> changes;
  // Queues one section: the record count first, then every field of records 1 to n. Field 0 gets
  // the prefix and the number, other fields default to their own name, and the three tests below
  // override by field name. Program 3 thus becomes "program 3", "/bin/true 3", "say program 3" and
  // "False".
  auto section = [&](const QString& name, const QString& countKey, int n, const QStringList& fields,
                     const QString& prefix) {
    changes.push_back({name, countKey, QString::number(n)});
    for (int i = 1; i <= n; ++i)
      for (int f = 0; f < fields.size(); ++f) {
        QString v = f == 0 ? prefix + QString::number(i) : fields[f];
        if (fields[f] == u"program exe") v = QStringLiteral("/bin/true ") + QString::number(i);
        // The spoken phrase differs from the record's name: "say program 10" against "program 10".
        // The timed loop raises the name, not this phrase.
        if (fields[f] == u"voice" || fields[f] == u"VoiceCommand") v = QStringLiteral("say ") + prefix + QString::number(i);
        if (fields[f] == u"onmenu" || fields[f] == u"Seeonmenu") v = QStringLiteral("False");
        changes.push_back({name, commands::recordKey(fields[f], i), v});
      }
  };
  section(QStringLiteral("Programs"), QStringLiteral("totalprograms"), programs,
          {QStringLiteral("program name"), QStringLiteral("program exe"), QStringLiteral("voice"), QStringLiteral("onmenu")},
          QStringLiteral("program "));
  section(QStringLiteral("SendKeys"), QStringLiteral("Amountofkeys"), 10,
          {QStringLiteral("KeyName"), QStringLiteral("KeySend"), QStringLiteral("VoiceCommand"), QStringLiteral("Seeonmenu")},
          QStringLiteral("keys "));
  section(QStringLiteral("WebSites"), QStringLiteral("Amountofsites"), 10,
          {QStringLiteral("Webname"), QStringLiteral("Webaddress"), QStringLiteral("VoiceCommand")}, QStringLiteral("site "));
  platform::IniFile(ini).apply(changes);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
  // value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir xdg;
  qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());

  std::printf("Command event to launcher call, program command (target < 5 ms)\n");
  std::printf("%10s %10s %10s %10s %8s\n", "programs", "median ms", "p95 ms", "worst ms", "runs");
  for (int programs : {10, 100, 1000, 10000}) {
    testing_support::ProgramFolder folder;
    const QString ini = folder.file(QStringLiteral("kelmori.ini"));
    fillStore(ini, programs);
    auto host = std::make_shared<agent::FakeHost>();
    auto launcher = std::make_shared<TimingLauncher>();
    // The guard gets a shared pointer, and the loop keeps its own copy to read calls and calledAt
    // after each command.
    platform::ScopedService<platform::Launcher> launcherGuard(launcher);
    platform::ScopedService<platform::Dialogs> dialogsGuard(std::make_shared<platform::ScriptedDialogs>());
    platform::ScopedService<panel::MailSecret> secretGuard(std::make_shared<panel::MemoryMailSecret>(false));
    platform::ScopedService<platform::Registry> registryGuard(platform::Registry::createReal());
    core::resetFormRegistryForTests();
    // The fresh AppState has to be assigned before the two paths, because it would wipe them if it
    // came later.
    core::appState() = core::AppState{};
    core::appState().SettingsPath = ini;
    core::appState().SettingsPath2 = ini;
    platform::IniFile::clearCache();
    core::setEndProcessHook([] {});
    core::provideForm(QStringLiteral("Form2"), [] { return new core::SplashWindow; });
    // The lambda holds the host by shared pointer and returns the same object each time, so
    // commands raised on host below arrive at the window under test.
    character::MainWindow::setHostFactory([host] { return host; });
    character::MainWindow::services() = {};
    character::provideCharacterForms();
    core::fillFormRegistry();
    commands::installDispatcher();
    // The result is ignored; the call is made so that the main window exists for mainWindow()
    // below. The factory, the form providers and the dispatcher must be in place by now.
    core::formObject(QStringLiteral("Form1"));
    character::MainWindow* w = character::mainWindow();
    if (!w) {
      std::fprintf(stderr, "the main window did not load\n");
      return 1;
    }
    // The timers are stopped before any events are processed, so their periodic work cannot mix
    // with the measurements.
    w->mailTimer->stop();
    w->keepAliveTimer->stop();
    w->idleChatterTimer->stop();
    // Work left over from loading is drained here, so that the first sample does not pay for it.
    host->runQueue();
    QCoreApplication::processEvents();
    // Matches the name fillStore gave the last record: with 1,000 programs this is "program 1000".
    const QString name = QStringLiteral("program %1").arg(programs);
    const int runs = 200;
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
      const int before = launcher->calls;
      const Clock::time_point start = Clock::now();
      host->raiseCommand(QStringLiteral("character"), name);
      // No events are processed between raising the command and this test, so the launcher has to
      // be called before raiseCommand returns. Exactly one call is accepted; none or two ends the
      // benchmark with status 1.
      if (launcher->calls != before + 1) {
        std::fprintf(stderr, "the command did not reach the launcher\n");
        return 1;
      }
      // The sample ends at the launcher's stamp, so whatever raiseCommand still does after the
      // launch is left out.
      ms.push_back(std::chrono::duration<double, std::milli>(launcher->calledAt - start).count());
      // Emptied outside the timed stretch, so the log does not grow over the 200 runs.
      host->clearLog();
    }
    std::sort(ms.begin(), ms.end());
    // With 200 sorted samples the median is index 100, the upper of the two middle ones, the 95th
    // percentile is index 190 and the worst is the last.
    std::printf("%10d %10.3f %10.3f %10.3f %8d\n", programs, ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(),
                runs);
    // The forms are reset while this pass's service guards are still in scope. Clearing the
    // factory afterwards drops its reference to the host before the next size makes a new one.
    core::resetFormRegistryForTests();
    character::MainWindow::services() = {};
    character::MainWindow::setHostFactory(nullptr);
  }
  return 0;
}
