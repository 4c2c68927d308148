// The main window's AddCommands on the real character host with the real
// recogniser, on stores of 100, 1,000 and 10,000 records of every kind, with
// voice phrases that hold optional words, alternatives and "..." and some
// words the recogniser's dictionary lacks (their pronunciations come from
// espeak-ng).
//
// For each size: the main window is started (its own registration and the
// greeting's first grammar compile), then AddCommands runs again and
// listening is switched on, which compiles the grammar of the new command
// set. Printed: the registration alone, the grammar compile, the sum, the
// longest time the registration held the window's thread (a 20 ms timer's
// longest gap), and the growth of the sum per tenfold (target: at most 15x
// per tenfold, under 2 s for 10,000 records). The start-up of the main window is printed for
// information.
//
// The recogniser hears a silent WAV file ($KELMORI_AUDIO_IN), so that it has
// an input and listening can start; the offscreen platform shows nothing.
//
// Usage: bench_addcommands [runs per size, default 3] [sizes...]
#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "../../tests/common/EventLoopGap.h"
#include "../../tests/common/TestHelpers.h"
#include "agent/Host.h"
#include "character/MainWindow.h"
#include "commands/CommandStore.h"
#include "commands/Dispatcher.h"
#include "commands/VoicePhraseText.h"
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

using commands::Section;

QStringList words(const char* text) { return QString::fromLatin1(text).split(u' '); }

// A voice phrase for command i of a section: verb, object and a number word
// make it distinct; optional words, alternatives and "..." come in turns.
QString phraseFor(int i, int kind) {
  static const QStringList verbs = words(
      "open close start stop show hide play pause check read find search call send print save load launch run "
      "mute lock clean update move copy delete rename zoom share record");
  static const QStringList objects = words(
      "calendar mail music browser editor terminal weather news photos video notes calculator clock alarm timer "
      "radio podcast camera printer scanner map settings desktop window folder document letter report spreadsheet "
      "picture garden kitchen office library contacts messages games chess recipes budget thunderbird gimp "
      "inkscape blender audacity kelmora");
  static const QStringList numbers = words(
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
      "seventeen eighteen nineteen twenty");
  const int v = i % verbs.size();
  const int o = (i / verbs.size()) % objects.size();
  const int n = (i / (verbs.size() * objects.size())) % numbers.size();
  const QString core = objects[o] + u' ' + numbers[n];
  switch ((i + kind) % 5) {
    case 0: return verbs[v] + u' ' + core;
    case 1: return QStringLiteral("[please] ") + verbs[v] + QStringLiteral(" [the] ") + core;
    case 2: return u'(' + verbs[v] + QStringLiteral("|") + verbs[(v + 1) % verbs.size()] + QStringLiteral(") ") + core;
    case 3: return verbs[v] + u' ' + core + QStringLiteral(" ...");
    default: return QStringLiteral("[kelmora] ") + verbs[v] + u' ' + core + QStringLiteral(" [now]");
  }
}

QString fieldValue(Section s, const QString& field, int i, const QString& name, const QString& phrase) {
  const commands::SectionLayout& l = commands::layout(s);
  if (field == l.nameField) return name;
  if (field == l.voiceField) return phrase;
  if (field == u"program exe") return QStringLiteral("/usr/bin/true --n %1").arg(i);
  if (field == u"KeySend") return QStringLiteral("^{F%1}").arg(i % 12 + 1);
  if (field == u"Webaddress") return QStringLiteral("https://example.org/page%1").arg(i);
  if (field == u"onmenu" || field == u"Seeonmenu") return i % 3 ? QStringLiteral("False") : QStringLiteral("True");
  if (field == u"phone") return QStringLiteral("555-%1").arg(i, 4, 10, QLatin1Char('0'));
  if (field == u"email") return QStringLiteral("person%1@example.org").arg(i);
  if (field == u"ISAY") return QStringLiteral("Done, number %1.").arg(i);
  if (field == u"VIS") return QStringLiteral("False");
  if (field == u"ANIMATION") return QStringLiteral("RestPose");
  if (field == u"VOLUME") return QStringLiteral("65535");
  if (field == u"PITCH") return QStringLiteral("180");
  if (field == u"SPEED") return QStringLiteral("156");
  if (field.endsWith(u"SCRIPT")) return QStringLiteral("T#hello %1#W#500#").arg(i);
  return QStringLiteral("value %1").arg(i);
}

// n records: a third programs, then keystrokes, web sites, spoken replies,
// contacts (three commands each), macros, cartoon and mouse scripts. Written
// in one replace of the settings file.
void fillStore(const QString& ini, int n) {
  struct Share {
    Section section;
    int percent;
  };
  static const Share shares[] = {{Section::Programs, 34},      {Section::SendKeys, 20},      {Section::WebSites, 15},
                                 {Section::Retorio, 10},       {Section::DataBase, 6},       {Section::Macros, 7},
                                 {Section::CartoonScripts, 4}, {Section::MouseScripts, 4}};
  std::vector<platform::IniFile::Change> changes;
  int made = 0;
  for (size_t k = 0; k < std::size(shares); ++k) {
    const Section s = shares[k].section;
    const commands::SectionLayout& l = commands::layout(s);
    const int count = k + 1 == std::size(shares) ? n - made : n * shares[k].percent / 100;
    changes.push_back({l.name, l.countKey, QString::number(count)});
    for (int r = 1; r <= count; ++r) {
      const int i = made + r;
      QString phrase = commands::normaliseVoicePhrase(phraseFor(i, int(k)));
      QString name = QStringLiteral("command %1").arg(i);
      if (s == Section::Retorio) name = phrase = QStringLiteral("tell me about ") + phraseFor(i, 0);
      if (s == Section::DataBase) {
        name = QStringLiteral("Person %1").arg(i);
        phrase = QStringLiteral("person ") + phraseFor(i, 0).section(u' ', 1);
      }
      for (const QString& f : l.fields)
        changes.push_back({l.name, commands::recordKey(f, r), fieldValue(s, f, i, name, phrase)});
    }
    made += count;
  }
  platform::IniFile(ini).apply(changes);
}

// 60 s of silence, 16 kHz mono.
void writeSilence(const QString& path) {
  const quint32 samples = 16000 * 60;
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  QDataStream out(&f);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  out << quint32(36 + samples * 2);
  out.writeRawData("WAVEfmt ", 8);
  out << quint32(16) << quint16(1) << quint16(1) << quint32(16000) << quint32(32000) << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << quint32(samples * 2);
  const QByteArray zeros(int(samples * 2), '\0');
  out.writeRawData(zeros.constData(), zeros.size());
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Result {
  int records = 0;
  int commands = 0;
  double startup = 0, registration = 0, compile = 0, total = 0, hold = 0;
};

bool measure(int n, int runs, Result& out) {
  testing_support::ProgramFolder folder;
  const QString ini = folder.file(QStringLiteral("kelmori.ini"));
  platform::IniFile(ini).apply({{"Setup", "RunSetup", "1"}, {"Setup", "PlayGreeting", "0"}});
  fillStore(ini, n);
  platform::ScopedService<platform::Launcher> launcherGuard(std::make_shared<platform::RecordingLauncher>());
  platform::ScopedService<platform::Dialogs> dialogsGuard(std::make_shared<platform::ScriptedDialogs>());
  platform::ScopedService<panel::MailSecret> secretGuard(std::make_shared<panel::MemoryMailSecret>(false));
  platform::ScopedService<platform::Registry> registryGuard(platform::Registry::createReal());
  core::resetFormRegistryForTests();
  core::appState() = core::AppState{};
  core::appState().SettingsPath = ini;
  core::appState().SettingsPath2 = ini;
  platform::IniFile::clearCache();
  core::setEndProcessHook([] {});
  core::provideForm(QStringLiteral("Form2"), [] { return new core::SplashWindow; });
  std::shared_ptr<agent::Host> host(agent::Host::createReal().release());
  character::MainWindow::setHostFactory([host] { return host; });
  character::MainWindow::services() = {};
  character::provideCharacterForms();
  core::fillFormRegistry();
  commands::installDispatcher();

  QElapsedTimer t;
  t.start();
  core::formObject(QStringLiteral("Form1"));
  out.startup = ms(t);
  character::MainWindow* w = character::mainWindow();
  bool ok = w && w->AgentCharacter;
  if (ok) {
    w->mailTimer->stop();
    w->keepAliveTimer->stop();
    w->idleChatterTimer->stop();
    agent::CharacterPtr c = w->AgentCharacter;
    c->listen(false);
    QCoreApplication::processEvents();
    std::vector<double> reg, comp, tot, hold;
    for (int r = 0; r < runs && ok; ++r) {
      t.restart();
      testing_support::EventLoopGap gap;
      w->AddCommands();
      const double a = ms(t);
      hold.push_back(double(gap.longestMs()));
      QElapsedTimer u;
      u.start();
      ok = c->listen(true);
      const double b = ms(u);
      c->listen(false);
      QCoreApplication::processEvents();
      reg.push_back(a);
      comp.push_back(b);
      tot.push_back(a + b);
    }
    out.commands = c->commands().count();
    if (ok) {
      out.registration = median(reg);
      out.compile = median(comp);
      out.total = median(tot);
      out.hold = median(hold);
    } else {
      std::fprintf(stderr, "listening did not start with %d records\n", n);
    }
  } else {
    std::fprintf(stderr, "the main window did not load with %d records\n", n);
  }
  core::resetFormRegistryForTests();
  character::MainWindow::services() = {};
  character::MainWindow::setHostFactory(nullptr);
  out.records = n;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir tmp;
  qputenv("XDG_CONFIG_HOME", (tmp.path() + QStringLiteral("/config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", (tmp.path() + QStringLiteral("/data")).toLocal8Bit());
  const QString silence = tmp.filePath(QStringLiteral("silence.wav"));
  writeSilence(silence);
  qputenv("KELMORI_AUDIO_IN", silence.toLocal8Bit());

  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(atoi(argv[i]));
  if (sizes.empty()) sizes = {100, 1000, 10000};

  std::printf("AddCommands on the real host with the recogniser (median of %d runs)\n", runs);
  std::printf("%8s %9s %12s %14s %12s %10s %9s\n", "records", "commands", "start-up ms", "AddCommands ms", "compile ms",
              "total ms", "hold ms");
  std::vector<Result> results;
  for (int n : sizes) {
    Result r;
    if (!measure(n, runs, r)) return 1;
    std::printf("%8d %9d %12.1f %14.1f %12.1f %10.1f %9.0f\n", r.records, r.commands, r.startup, r.registration,
                r.compile, r.total, r.hold);
    std::fflush(stdout);
    results.push_back(r);
  }
  bool met = true;
  std::printf("growth per tenfold (AddCommands + compile):");
  for (size_t i = 1; i < results.size(); ++i) {
    const double g = results[i].total / results[i - 1].total;
    const double tenfolds = std::log10(double(results[i].records) / results[i - 1].records);
    const double perTenfold = tenfolds > 0 ? std::pow(g, 1.0 / tenfolds) : g;
    std::printf(" %.1fx (%d->%d)", perTenfold, results[i - 1].records, results[i].records);
    if (perTenfold > 15.0) met = false;
  }
  std::printf("\n");
  for (const Result& r : results)
    if (r.records == 10000 && r.total >= 2000.0) met = false;
  std::printf("target: at most 15x per tenfold, under 2000 ms for 10,000 records: %s\n", met ? "met" : "NOT met");
  return 0;
}
