// Trying a speech model in a child process before the program loads it,
// and the stamp that spares a model that passed a second check.
#include "agent/ModelCheck.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>

#include "agent/SphinxEngine.h"
#include "platform/SystemInfo.h"

namespace agent {
namespace {

const char* const kStampName = ".kelmori-checked";
const char* const kStampHeader = "kelmori speech model check 1";

// The folder as it is now: its path, then each file's name, size and
// modification time (links followed), one a line. "" when it is no folder.
QByteArray stateOf(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir()) return {};
  QByteArray out = QByteArray(kStampHeader) + '\n' + QFile::encodeName(info.canonicalFilePath()) + '\n';
  const QFileInfoList files =
      QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& f : files) {
    if (f.fileName() == QLatin1String(kStampName)) continue;
    out += QFile::encodeName(f.fileName()) + '\t' + QByteArray::number(f.exists() ? f.size() : -1) + '\t' +
           QByteArray::number(f.lastModified().toMSecsSinceEpoch()) + '\n';
  }
  return out;
}

QString stampPath(const QString& folder) { return QDir(folder).filePath(QLatin1String(kStampName)); }

// One check at a time; the failures met while the program runs, by the
// state of the model's files.
std::mutex checking;
QHash<QByteArray, QString>& failures() {
  static QHash<QByteArray, QString> f;
  return f;
}

}  // namespace

QString ModelCheck::checkerProgram() {
  const QString configured = qEnvironmentVariable("KELMORI_MODEL_CHECKER");
  return configured.isEmpty() ? platform::siblingProgram(QStringLiteral("kelmori-modelcheck")) : configured;
}

ModelVerdict ModelCheck::run(const QString& folder, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  QProcess p;
  p.setProgram(checkerProgram());
  p.setArguments({folder});
  p.setProcessChannelMode(QProcess::MergedChannels);
  // A checker that crashes on the model leaves no core file behind.
  p.setChildProcessModifier([] {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  });
  p.start();
  if (!p.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime())))) {
    return {false, QStringLiteral("the model checker %1 could not be started: %2").arg(p.program(), p.errorString()),
            true};
  }
  // Its output is read as it comes, so that a talkative end never fills
  // the pipe and holds it up.
  while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    p.waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
    p.readAll();
  }
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(5000);
    return {false, QStringLiteral("it did not load within %1 s").arg(limit.count() / 1000.0), true};
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return {false, QStringLiteral("its files are damaged"), true};
  return {true, {}, true};
}

bool ModelCheck::passed(const QString& folder) {
  const QByteArray now = stateOf(folder);
  if (now.isEmpty()) return false;
  QFile f(stampPath(folder));
  // A stamp is small: anything larger is not one.
  if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024) return false;
  return f.readAll() == now;
}

bool ModelCheck::stamp(const QString& folder) {
  const QByteArray now = stateOf(folder);
  if (now.isEmpty()) return false;
  QSaveFile f(stampPath(folder));
  return f.open(QIODevice::WriteOnly) && f.write(now) == now.size() && f.commit();
}

ModelVerdict ModelCheck::ensure(const QString& folder, std::chrono::milliseconds limit) {
  std::lock_guard l(checking);
  if (passed(folder)) return {true, {}, false};
  const QByteArray state = stateOf(folder);
  if (const auto known = failures().constFind(state); known != failures().cend()) return {false, *known, false};
  ModelVerdict v = run(folder, limit);
  if (v.ok) stamp(folder);
  else failures().insert(state, v.why);
  return v;
}

int ModelCheck::checkerMain(const QString& folder) {
  SphinxSettings s;
  s.acousticModel = folder;
  s.initialWords = {{QStringLiteral("hello"), QStringLiteral("HH AH L OW")}};
  QString error;
  std::unique_ptr<SphinxEngine> engine = SphinxEngine::create(s, &error);
  const QByteArray grammar = "#JSGF V1.0;\ngrammar check;\npublic <check> = hello;\n";
  if (engine && engine->setJsgf(QStringLiteral("check"), grammar, &error)) {
    // A second of noise through every part of the model.
    std::vector<int16_t> noise(16000);
    uint32_t state = 0x2545F491u;
    for (int16_t& x : noise) {
      state = state * 1664525u + 1013904223u;
      x = int16_t(int((state >> 8) % 4001u) - 2000);
    }
    engine->decodeWhole(noise.data(), noise.size());
    return 0;
  }
  std::printf("%s\n", error.toLocal8Bit().constData());
  return 2;
}

}  // namespace agent
