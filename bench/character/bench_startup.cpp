// Start-up of the real kelmori with many stored commands, on a private Xvfb:
//  - time to the greeting's first speech request (the agent log's first
//    "Speak" line);
//  - time to being ready to listen: the agent log's first "Listen on true",
//    written once listening is on with the grammar of every registered
//    command in (the character is loaded and shown, every command is
//    registered, the grammar built);
//  - for information, the first re-arm of listening by the keep-alive after
//    the greeting was spoken (this one includes the speaking time).
// Each size runs with voice phrases of dictionary words only, and with a
// share of one-word names the dictionary lacks ("zukalomi"), whose
// pronunciations the first start computes and later starts take from the
// user's cache (the first start is reported apart).
//
//   bench_startup [RUNS] [--sizes 1000,10000] [--unknown 0.25]
// BENCH_SMAPS=1 lists the largest parts of kelmori's resident memory.
// Targets: ready in at most 500 ms at 1,000 commands, 1,500 ms at 10,000
// (with unknown names: from the second start on).
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "commands/CommandStore.h"
#include "stored_commands.h"
#include "platform/IniFile.h"
#include "support/KelmoriRun.h"
#include "../../tests/agent/support/speech_corpus.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

struct Sample {
  qint64 firstSpeech = -1;
  qint64 ready = -1;
  qint64 keepAlive = -1;
  double residentMb = -1;  // once the greeting was spoken and listening is back
};

double residentMb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

Sample once(const QString& display, int commands, double unknown, const QString& cache) {
  Sample s;
  kelmori_run::KelmoriRun run(kProgram, kData);
  QProcessEnvironment env;
  env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
  run.addEnvironment(env);
  platform::IniFile(run.ini())
      .apply({{"Setup", "RunSetup", "1"},
              {"Setup", "listenalways", "1"},
              {"Setup", "listeninterval", "1000"},
              {"Setup", "personality", "0"}});
  bench_commands::storeCommands(run.ini(), commands, unknown);
  if (!run.start(display)) return s;
  run.waitFor(
      [&] {
        const qint64 now = run.elapsed();
        if (s.ready < 0 && run.find({"\tListen\ton\ttrue"}) >= 0) s.ready = now;
        if (s.firstSpeech < 0 && run.find({"\tSpeak\t"}) >= 0) s.firstSpeech = now;
        if (s.firstSpeech >= 0) {
          const int greeting = run.find({"\tSpeak\t"});
          const int last = run.find({"\tSpeak\t"}, greeting + 1);
          if (last >= 0 && s.keepAlive < 0 && run.find({"\tListen\ton\ttrue"}, last + 1) >= 0) s.keepAlive = now;
        }
        return s.firstSpeech >= 0 && s.ready >= 0 && s.keepAlive >= 0;
      },
      60000, 2);
  if (run.process()) s.residentMb = residentMb(run.process()->processId());
  if (run.process() && qEnvironmentVariableIsSet("BENCH_SMAPS"))
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("awk '/^[0-9a-f]+-/{n=$6} /^Rss:/{r[n]+=$2} END{for(k in r) if(r[k]>1000) print r[k], k}' /proc/%1/smaps | sort -rn | head -12").arg(run.process()->processId())});
  return s;
}

qint64 median(std::vector<qint64> v) {
  v.erase(std::remove(v.begin(), v.end(), -1), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!QFileInfo(kProgram).isExecutable()) {
    std::fprintf(stderr, "kelmori not built: %s\n", qPrintable(kProgram));
    return 1;
  }
  kelmori_run::XvfbServer x;
  if (!x.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  int runs = 3;
  QList<int> sizes{1000, 10000};
  double unknown = 0.25;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      for (const QByteArray& n : QByteArray(argv[++i]).split(',')) sizes << n.toInt();
    } else if (a == "--unknown" && i + 1 < argc) {
      unknown = std::atof(argv[++i]);
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
  struct Row {
    QString label;
    qint64 speech, ready, keep, firstReady;
    qint64 target;
    double residentMb;
  };
  std::vector<Row> rows;
  QList<double> shares{0.0};
  if (unknown > 0) shares << unknown;
  for (int size : sizes)
    for (double share : shares) {
      QTemporaryDir cache;  // the user's cache, kept from one start to the next
      std::vector<qint64> speech, ready, keep;
      std::vector<double> resident;
      qint64 firstReady = -1;
      for (int i = 0; i <= runs; ++i) {
        const Sample s = once(x.display(), size, share, cache.path());
        std::printf("%d commands, %.0f%% unknown, %s: first speech request %lld ms, ready to listen %lld ms, "
                    "keep-alive after greeting %lld ms\n",
                    size, share * 100, i == 0 ? "first start" : qPrintable(QStringLiteral("run %1").arg(i)),
                    static_cast<long long>(s.firstSpeech), static_cast<long long>(s.ready),
                    static_cast<long long>(s.keepAlive));
        std::fflush(stdout);
        if (i == 0) {
          firstReady = s.ready;
          continue;
        }
        speech.push_back(s.firstSpeech);
        ready.push_back(s.ready);
        keep.push_back(s.keepAlive);
        resident.push_back(s.residentMb);
      }
      std::sort(resident.begin(), resident.end());
      rows.push_back({QStringLiteral("%1 commands, %2% unknown names").arg(size).arg(share * 100, 0, 'f', 0),
                      median(speech), median(ready), median(keep), firstReady, size <= 1000 ? 500 : 1500,
                      resident.empty() ? -1 : resident[resident.size() / 2]});
    }
  std::printf("\nstart-up, median of %d starts after the first:\n", runs);
  std::printf("%-34s %12s %12s %12s %14s %11s\n", "", "first speech", "ready", "keep-alive", "first start",
              "resident");
  for (const Row& r : rows)
    std::printf("%-34s %9lld ms %9lld ms %9lld ms %11lld ms %8.1f MB   target ready <= %lld ms: %s\n",
                qPrintable(r.label), static_cast<long long>(r.speech), static_cast<long long>(r.ready),
                static_cast<long long>(r.keep), static_cast<long long>(r.firstReady), r.residentMb,
                static_cast<long long>(r.target), r.ready >= 0 && r.ready <= r.target ? "met" : "NOT met");
  return 0;
}
