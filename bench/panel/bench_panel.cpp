// The Control Panel with 1,000 stored commands (spread over the seven
// sections that have entry lists; another count as the first argument): the
// time to load the panel (its whole load: controls, task pane, entry lists,
// options), and the time of a save that adds one program command, including
// the registration of every voice command with a character (FakeHost), and
// the longest time the save held the window's thread (a 20 ms timer's
// longest gap). Target: each under 0.5 s.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../../tests/common/EventLoopGap.h"
#include "agent/FakeHost.h"
#include "commands/CommandStore.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "panel/MainLink.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Service.h"

using namespace commands;

namespace {

// Builds the whole settings file in memory: fixed options first, then every section with its count
// and records. Sections outside the listed seven are still written, with a count of zero.
QByteArray makeSettings(int n) {
  QByteArray out =
      "[Setup]\r\nmultiuser=0\r\nmainmin=0\r\nvoicetone=0\r\nsysklpassenabled=0\r\nsysklpass= \r\nHelpprompts=0\r\n"
      "checkmails=0\r\nShowoptions=0\r\ncheckpop=0\r\ncheckmin=5\r\npopuser= \r\npoppassword= \r\npopserver= \r\n"
      "personality=1\r\nhideballon=0\r\nsyspassenabled=0\r\nsystextpass= \r\nsysvoicepass= \r\nignorechr=0\r\n"
      "enableshutdown=0\r\nlistenalways=0\r\nlisteninterval=7000\r\nLoad on winstart=0\r\nPlayGreeting=1\r\n"
      "xxpos=100\r\nyypos=100\r\nsize=128\r\nName= friend\r\nGreeting=Hello\r\n";
  const Section listed[] = {Section::Programs, Section::SendKeys, Section::WebSites, Section::DataBase,
                            Section::Retorio, Section::CartoonScripts, Section::MouseScripts};
  for (Section s : allSections()) {
    const SectionLayout& l = layout(s);
    const auto it = std::find(std::begin(listed), std::end(listed), s);
    // For a section that is not listed this is 7, one past the last index. It goes unused then,
    // because the count is zero and no record is written.
    const int si = int(it - std::begin(listed));
    // The remainder goes to the first sections, one each. For 1,000 records, 1000 / 7 is 142 with
    // 6 left over, so six sections get 143 and the last gets 142.
    const int count = it == std::end(listed) ? 0 : n / 7 + (si < n % 7 ? 1 : 0);
    out += "\r\n[" + l.name.toUtf8() + "]\r\n" + l.countKey.toUtf8() + "=" + QByteArray::number(count) + "\r\n";
    for (int i = 1; i <= count; ++i)
      for (const QString& f : l.fields) {
        QByteArray v;
        // Name and voice phrase share one value. The section index and record number in it, as in
        // "[cmd 0 1]", keep it distinct across all sections.
        if (f == l.nameField || f == l.voiceField)
          v = "[cmd " + QByteArray::number(si) + " " + QByteArray::number(i) + "]";
        else if (f == QLatin1String("onmenu") || f == QLatin1String("Seeonmenu") || f == QLatin1String("VIS"))
          v = "False";
        else if (f == QLatin1String("VOLUME") || f == QLatin1String("PITCH") || f == QLatin1String("SPEED"))
          v = "100";
        else
          v = "value" + QByteArray::number(i);
        out += recordKey(f, i).toUtf8() + "=" + v + "\r\n";
      }
  }
  return out;
}

// Takes the vector by value, so sorting leaves the caller's samples in order. It needs at least
// one sample; with the five rounds used here it picks index 2.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // The environment points into the temporary folder before the panel is registered or loaded,
  // which keeps the benchmark apart from the user's own settings.
  qputenv("KELMORI_HOME", dir.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
  const QString ini = dir.path() + QStringLiteral("/kelmori.ini");
  {
    // The inner block destroys the QFile and so closes it, which puts the content on disk before
    // the panel loads.
    QFile d(dir.path() + QStringLiteral("/dictation.dat"));
    d.open(QIODevice::WriteOnly);
    d.write("new line\r\n~\r\n");
  }
  // Counts below 7 are raised to 7, so each listed section has at least one record. An argument
  // that is not a number reads as 0 and ends up as 7 too.
  const int n = argc > 1 ? std::max(7, atoi(argv[1])) : 1000;
  QFile f(ini);
  f.open(QIODevice::WriteOnly);
  f.write(makeSettings(n));
  f.close();
  core::appState().SettingsPath = ini;
  core::appState().SettingsPath2 = ini;

  auto host = std::make_shared<agent::FakeHost>();
  host->load(QStringLiteral("character"), QStringLiteral("Peedy.acs"));
  // The link shares the host, which lets the final report count the commands registered through
  // it.
  auto link = std::make_shared<panel::RecordingMainLink>(host);
  link->buildAside = true;  // as the main window registers
  platform::ScopedService<panel::MainLink> linkGuard(link);
  platform::ScopedService<platform::Dialogs> dialogs(std::make_shared<platform::ScriptedDialogs>());
  panel::registerPanelForm();
  core::fillFormRegistry();
  link->AddCommands();  // the character starts with every command

  std::vector<double> loads, saves, holds;
  for (int round = 0; round < 5; ++round) {
    // Without this, later rounds could load from the cached settings and leave out reading and
    // parsing the file.
    platform::IniFile::clearCache();
    QElapsedTimer t;
    t.start();
    // Fetching the form is the timed step: the previous round closed its panel, so the load
    // happens inside this call.
    auto& p = panel::panelForm();
    loads.push_back(t.nsecsElapsed() / 1e9);
    // n / 7 is the smallest share a listed section can have, so a shorter list means that records
    // are absent.
    if (!p.loadCompleted() || p.programsList->count() < n / 7) {
      std::fprintf(stderr, "load did not complete\n");
      return 1;
    }
    p.programPathBox->setText(QStringLiteral("xterm"));
    p.programPhraseBox->setText(QStringLiteral("[bench %1]").arg(round));
    // The round number makes each name and phrase new, so every save adds a record and does not
    // meet one from an earlier round.
    p.programNameBox->setText(QStringLiteral("Bench %1").arg(round));
    const int before = CommandStore(ini).count(Section::Programs);
    // Events left from loading run now, before the clock restarts, and are not charged to the
    // save.
    QCoreApplication::processEvents();
    t.restart();
    // Has to exist before save() starts, so that it spans the whole save and can see how long the
    // thread was held.
    testing_support::EventLoopGap gap;
    p.save();
    saves.push_back(t.nsecsElapsed() / 1e9);
    // This figure is in milliseconds, while loads and saves are kept in seconds; the report's
    // units and formats follow that.
    holds.push_back(double(gap.longestMs()));
    if (CommandStore(ini).count(Section::Programs) != before + 1) {
      std::fprintf(stderr, "save did not add the command\n");
      return 1;
    }
    p.close();
    // No exec() loop runs here, so pending deferred deletions are delivered by hand. A panel
    // waiting to be deleted goes now and not during the next round's timing; p must not be used
    // after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::printf("Control Panel with %d stored commands (%d registered with the character)\n", n,
              host->character(QStringLiteral("character"))->commands().count());
  std::printf("  load:                                 %.3f s (median of %zu; target < 0.5 s)\n", median(loads),
              loads.size());
  std::printf("  save adding one command + registration: %.3f s (median of %zu; target < 0.5 s)\n", median(saves),
              saves.size());
  std::printf("  longest hold of the window's thread during the save: %.0f ms (median of %zu)\n", median(holds),
              holds.size());
  return 0;
}
