// A writer of the command store killed at random points: the settings file
// must always parse, with every record whole and each count equal to the
// records present, and must equal the store after some whole number of the
// writer's operations (none lost half way, none doubled).
//
// The writer is this same test program started again with
// KELMORI_STORE_WRITER set (the test WriterChild), so it runs the real store
// code in a real process that receives SIGKILL.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <random>

#include "TestHelpers.h"
#include "commands/CommandStore.h"
#include "platform/IniFile.h"

using commands::CommandStore;
using commands::Section;
using platform::IniFile;

namespace {

constexpr Section kSections[] = {Section::Programs, Section::DataBase};

// The store as the writer believes it to be.
struct Model {
  std::vector<QStringList> records[2];
  bool operator==(const Model&) const = default;
};

struct Op {
  enum Kind { Append, Remove, Change } kind;
  int section;  // index into kSections
  int record;   // Remove, Change
  int field;    // Change
  QStringList values;  // Append: every field; Change: the one new value
};

// The next operation, a function of the generator and the model only.
Op nextOp(std::mt19937& gen, const Model& m, long serial) {
  Op op{};
  op.section = static_cast<int>(gen() % 2);
  const auto& recs = m.records[op.section];
  const int n = static_cast<int>(recs.size());
  const unsigned roll = gen() % 100;
  const QStringList& fields = commands::layout(kSections[op.section]).fields;
  if (n == 0 || (roll < 45 && n < 12)) {
    op.kind = Op::Append;
    for (int f = 0; f < fields.size(); ++f) op.values.append(QStringLiteral("v%1-%2").arg(serial).arg(f));
  } else if (roll < 80) {
    op.kind = Op::Remove;
    op.record = 1 + static_cast<int>(gen() % n);
  } else {
    op.kind = Op::Change;
    op.record = 1 + static_cast<int>(gen() % n);
    op.field = static_cast<int>(gen() % fields.size());
    op.values.append(QStringLiteral("c%1").arg(serial));
  }
  return op;
}

void applyToModel(Model& m, const Op& op) {
  auto& recs = m.records[op.section];
  switch (op.kind) {
    case Op::Append: recs.push_back(op.values); break;
    case Op::Remove: recs.erase(recs.begin() + (op.record - 1)); break;
    case Op::Change: recs[op.record - 1][op.field] = op.values[0]; break;
  }
}

void applyToStore(CommandStore& store, const Op& op) {
  const Section s = kSections[op.section];
  switch (op.kind) {
    case Op::Append: store.append(s, op.values); break;
    case Op::Remove: store.remove(s, op.record); break;
    case Op::Change:
      store.change(s, op.record, {{commands::layout(s).fields[op.field], op.values[0]}});
      break;
  }
}

Model initialModel() {
  Model m;
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 5; ++i) {
      QStringList v;
      for (int f = 0; f < commands::layout(kSections[s]).fields.size(); ++f) v.append(QStringLiteral("i%1-%2-%3").arg(s).arg(i).arg(f));
      m.records[s].push_back(v);
    }
  return m;
}

void writeInitial(const QString& path, const Model& m) {
  QByteArray file = "[Setup]\r\nName= Ann\r\nmainmin=0\r\n";
  for (int s = 0; s < 2; ++s) {
    const auto& l = commands::layout(kSections[s]);
    file += "[" + l.name.toUtf8() + "]\r\n" + l.countKey.toUtf8() + "=0\r\n";
  }
  file += "[Macros]\r\nAmountofentrys=0\r\n";
  testing_support::writeAll(path, file);
  IniFile::clearCache();
  CommandStore store(path);
  for (int s = 0; s < 2; ++s)
    for (const QStringList& r : m.records[s]) store.append(kSections[s], r);
}

// The writer: runs operations until killed (or, as a safety net, for 60 s).
TEST(StoreKill, WriterChild) {
  const QString path = qEnvironmentVariable("KELMORI_STORE_WRITER");
  if (path.isEmpty()) GTEST_SKIP() << "runs only as the writer process of KilledWriterLeavesAWholeStore";
  std::mt19937 gen(qEnvironmentVariableIntValue("KELMORI_STORE_WRITER_SEED"));
  Model m = initialModel();
  CommandStore store(path);
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  QDeadlineTimer limit(60000);
  for (long serial = 0; !limit.hasExpired(); ++serial) {
    const Op op = nextOp(gen, m, serial);
    applyToStore(store, op);
    applyToModel(m, op);
  }
}

// What the file holds, read back as the program reads it; fails the test
// when a record is not whole or keys stand above the count.
Model readBack(const QString& path) {
  IniFile::clearCache();
  const QByteArray bytes = testing_support::readAll(path);
  EXPECT_TRUE(bytes.endsWith("\r\n")) << "file ends inside a line";
  static const QRegularExpression lineForm(QStringLiteral("^(\\[[^\\]]+\\]|[^=\\[]+=.*|)$"));
  for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n")))
    EXPECT_TRUE(lineForm.match(line).hasMatch()) << "malformed line: " << line.toStdString();

  CommandStore store(path);
  IniFile ini(path);
  Model m;
  for (int s = 0; s < 2; ++s) {
    const Section sec = kSections[s];
    const auto& l = commands::layout(sec);
    const int n = store.count(sec);
    for (int i = 1; i <= n; ++i) {
      const QStringList r = store.readRecord(sec, i);
      EXPECT_FALSE(r.contains(IniFile::NotFound)) << l.name.toStdString() << " record " << i << " is not whole";
      m.records[s].push_back(r);
    }
    static const QRegularExpression recordKey(QStringLiteral("^(.+)\\((\\d+)\\)$"));
    for (const QString& key : ini.keys(l.name)) {
      const auto km = recordKey.match(key);
      if (km.hasMatch()) {
        EXPECT_LE(km.captured(2).toInt(), n) << "key above the count: " << key.toStdString();
      }
    }
  }
  return m;
}

TEST(StoreKill, KilledWriterLeavesAWholeStore) {
  std::random_device rd;
  std::mt19937 delays(rd());
  long totalOps = 0;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/kelmori.ini");
    const Model start = initialModel();
    writeInitial(path, start);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELMORI_STORE_WRITER"), path);
    env.insert(QStringLiteral("KELMORI_STORE_WRITER_SEED"), QString::number(1000 + round));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StoreKill.WriterChild")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForReadyRead(30000)) << "the writer did not start";
    // Let it finish its first write, then kill it somewhere later.
    const QByteArray initial = testing_support::readAll(path);
    QDeadlineTimer firstWrite(30000);
    while (testing_support::readAll(path) == initial && !firstWrite.hasExpired()) QThread::msleep(1);
    ASSERT_FALSE(firstWrite.hasExpired()) << "the writer wrote nothing";
    const int delayMs = 5 + static_cast<int>(delays() % 250);
    QThread::msleep(delayMs);
    ASSERT_EQ(child.state(), QProcess::Running) << "the writer ended before it was killed";
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));

    const Model found = readBack(path);
    // Replay the writer's operations until the model equals the file.
    std::mt19937 gen(1000 + round);
    Model m = start;
    long k = 0;
    bool matched = (m == found);
    for (; !matched && k < 2000000; ++k) {
      const Op op = nextOp(gen, m, k);
      applyToModel(m, op);
      matched = (m == found);
    }
    EXPECT_TRUE(matched) << "round " << round << ": the file matches no whole number of operations";
    totalOps += k;
  }
  // The writer really wrote before it was killed.
  EXPECT_GE(totalOps, kRounds);
  RecordProperty("operations", static_cast<int>(totalOps));
}

}  // namespace
