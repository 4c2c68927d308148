// Registration on stores of 100, 1,000 and 10,000 records: the time to read
// the store and build the command list and tables, and the time of a whole
// registration run fed to a stand-in for the character (a name set that
// refuses taken names). Prints each time and the growth per tenfold.
//
// The character's own work (grammar compile) is not part of this program.
// For the writers, it also times one append and the compacting delete of the
// first record (the worst case: every later record moves) in the largest
// section, each one atomic replace of the whole file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands/CommandStore.h"
#include "commands/RegistrationPlan.h"
#include "commands/RegistrationRun.h"
#include "platform/IniFile.h"

using namespace commands;

namespace {

// A store of n records spread over the eight sections, every name unique.
QByteArray makeStore(int n) {
  QByteArray out = "[Setup]\r\nName= Ann\r\nmainmin=0\r\n";
  const auto& sections = allSections();
  for (int si = 0; si < kSectionCount; ++si) {
    const SectionLayout& l = layout(sections[si]);
    const int count = n / kSectionCount + (si < n % kSectionCount ? 1 : 0);
    out += "[" + l.name.toUtf8() + "]\r\n" + l.countKey.toUtf8() + "=" + QByteArray::number(count) + "\r\n";
    for (int i = 1; i <= count; ++i)
      for (const QString& f : l.fields) {
        QByteArray v = f == l.nameField ? QByteArray("cmd ") + QByteArray::number(si) + " " + QByteArray::number(i)
                                        : f.toUtf8() + " value " + QByteArray::number(i);
        out += recordKey(f, i).toUtf8() + "=" + v + "\r\n";
      }
  }
  return out;
}

class StandIn : public RegistrationTarget {
 public:
  RegistrationOptions options() override { return {true, true}; }
  void installTables(std::shared_ptr<const CommandTables> t) override { tables = std::move(t); }
  void removeAllCommands() override { names.clear(); }
  bool addCommand(const agent::AgentCommand& c) override {
    if (names.contains(c.name)) return false;
    names.insert(c.name);
    return true;
  }
  void setProgress(int) override {}
  void yieldEvents() override { QCoreApplication::processEvents(); }
  void clearMainWindowLoaded() override {}
  void repairDuplicate(const RepairDecision&) override {}
  QSet<QString> names;
  std::shared_ptr<const CommandTables> tables;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int sizes[] = {100, 1000, 10000};
  double planMs[3] = {}, runMs[3] = {};
  std::printf("%8s %12s %14s %10s %12s %12s\n", "records", "plan (ms)", "register (ms)", "commands", "append (ms)",
              "delete (ms)");
  for (int k = 0; k < 3; ++k) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/kelmori.ini");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(makeStore(sizes[k]));
    f.close();
    CommandStore store(path);
    std::vector<double> plan, run;
    size_t commandCount = 0;
    for (int rep = 0; rep < 5; ++rep) {
      platform::IniFile::clearCache();  // include reading and parsing the file
      QElapsedTimer t;
      t.start();
      const RegistrationPlan p = buildRegistrationPlan(store, {true, true});
      plan.push_back(t.nsecsElapsed() / 1e6);
      commandCount = p.commands().size();

      platform::IniFile::clearCache();
      StandIn target;
      t.restart();
      runRegistration(store, target);
      run.push_back(t.nsecsElapsed() / 1e6);
      if (static_cast<size_t>(target.names.size()) != commandCount) return 2;
    }
    planMs[k] = median(plan);
    runMs[k] = median(run);

    QElapsedTimer t;
    t.start();
    store.append(Section::Programs, {QStringLiteral("new"), QStringLiteral("new.exe"), QStringLiteral("new"),
                                     QStringLiteral("True")});
    const double appendMs = t.nsecsElapsed() / 1e6;
    t.restart();
    store.remove(Section::Programs, 1);
    const double deleteMs = t.nsecsElapsed() / 1e6;
    std::printf("%8d %12.2f %14.2f %10zu %12.2f %12.2f\n", sizes[k], planMs[k], runMs[k], commandCount, appendMs,
                deleteMs);
  }
  std::printf("growth per tenfold (plan):     %.1fx (100->1,000), %.1fx (1,000->10,000)\n", planMs[1] / planMs[0],
              planMs[2] / planMs[1]);
  std::printf("growth per tenfold (register): %.1fx (100->1,000), %.1fx (1,000->10,000)\n", runMs[1] / runMs[0],
              runMs[2] / runMs[1]);
  std::printf("target: at most 15x per tenfold, under 2000 ms for 10,000 records: %s\n",
              (runMs[1] / runMs[0] <= 15 && runMs[2] / runMs[1] <= 15 && runMs[2] < 2000) ? "met" : "NOT MET");
  return 0;
}
