// How fast the real kelmori decides a spoken command in continuous listening,
// with 1,000 stored commands, on a private Xvfb with the sound fed from WAV
// files in real time: a lone command, and a command said 1.5 s after another
// (back to back). Measured from the end of the speech (the last loud sample
// of the spoken phrase) to the agent log's "Command" line of that phrase.
// Target: back to back at most 0.5 s median, the same as a lone command.
//
//   bench_listen [rounds]     (default 12)
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/IniFile.h"
#include "stored_commands.h"
#include "support/KelmoriRun.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

// Seconds from the start of a 16 kHz 16-bit mono WAV (44-byte header) to its
// last loud sample, and its whole length.
struct Length {
  double speechEnd = 0, total = 0;
};
Length lengthOf(const QString& wav) {
  QFile f(wav);
  Length l;
  if (!f.open(QIODevice::ReadOnly)) return l;
  const QByteArray all = f.readAll();
  const auto* s = reinterpret_cast<const int16_t*>(all.constData() + 44);
  const qsizetype n = (all.size() - 44) / 2;
  qsizetype last = 0;
  for (qsizetype i = 0; i < n; ++i)
    if (std::abs(int(s[i])) > 300) last = i;
  l.speechEnd = double(last + 1) / 16000.0;
  l.total = double(n) / 16000.0;
  return l;
}

bool silence(const QString& path, double seconds) {
  return QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                                                   QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                                   QStringLiteral("16"), path, QStringLiteral("trim"), QStringLiteral("0"),
                                                   QString::number(seconds)}) == 0;
}

// One file: 0.3 s of quiet, then each phrase followed by `gap` seconds of
// quiet. Returns where each phrase's speech ends, in seconds from the start.
std::vector<double> makeFile(kelmori_run::KelmoriRun& run, const QStringList& phrases, double gap, const QString& out) {
  const QString dir = run.home();
  QStringList parts;
  silence(dir + QStringLiteral("/lead.wav"), 0.3);
  silence(dir + QStringLiteral("/gap.wav"), gap);
  parts << dir + QStringLiteral("/lead.wav");
  std::vector<double> ends;
  double at = 0.3;
  for (int i = 0; i < phrases.size(); ++i) {
    const QString part = dir + QStringLiteral("/part%1.wav").arg(i);
    if (!kelmori_run::makeSpeechWav(phrases[i], part)) return {};
    const Length l = lengthOf(part);
    ends.push_back(at + l.speechEnd);
    at += l.total + gap;
    parts << part << dir + QStringLiteral("/gap.wav");
  }
  if (QProcess::execute(QStringLiteral("sox"), parts << out) != 0) return {};
  return ends;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double p90(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 9 / 10)];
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
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 12;
  kelmori_run::KelmoriRun run(kProgram, kData);
  QProcessEnvironment env;
  env.insert(QStringLiteral("KELMORI_AUDIO_NOISE_DB"), QStringLiteral("-50"));
  run.addEnvironment(env);
  platform::IniFile(run.ini())
      .apply({{"Setup", "RunSetup", "1"},
              {"Setup", "PlayGreeting", "0"},
              {"Setup", "mainmin", "1"},
              {"Setup", "Showoptions", "0"},
              {"Setup", "checkmails", "0"},
              {"Setup", "listenalways", "1"},
              {"Setup", "personality", "0"}});
  const QStringList phrases = bench_commands::storeCommands(run.ini(), 1000);
  if (!run.start(x.display()) || !run.waitFor([&] { return run.find({"\tListen\ton\ttrue"}) >= 0; }, 120000)) {
    std::fprintf(stderr, "kelmori did not start listening\n");
    return 1;
  }
  // Stored programs (every fourth command) answer with no speech: the next
  // phrase is never said over a reply.
  auto program = [](int k) { return 4 * ((k * 37) % 250); };
  std::vector<double> lone, second;
  int missed = 0, missedSecond = 0;
  auto commandAt = [&](const QString& name, int from) { return run.find({QStringLiteral("\tCommand\t") + name}, from); };
  auto measure = [&](const QStringList& phrases, const QStringList& names, std::vector<double>& into, int& miss) {
    const QString file = run.home() + QStringLiteral("/say.wav");
    const std::vector<double> ends = makeFile(run, phrases, 1.5, file);
    if (ends.empty()) return false;
    const int from = int(run.logLines().size());
    QElapsedTimer t;
    t.start();
    static int n = 0;
    QFile::rename(file, run.audio() + QStringLiteral("/%1.wav").arg(++n, 4, 10, QLatin1Char('0')));
    const QString last = names.last();
    qint64 seenAt = -1;
    run.waitFor(
        [&] {
          if (commandAt(last, from) >= 0) {
            seenAt = t.elapsed();
            return true;
          }
          return false;
        },
        int(ends.back() * 1000) + 15000, 2);
    if (seenAt < 0) {
      ++miss;
      std::printf("  missed \"%s\" (log: %s)\n", qPrintable(phrases.last()),
                  qPrintable(run.logLines().mid(from).join(QStringLiteral(" | "))));
    } else {
      // The feed looks for a new file every 50 ms of sound: half of that on average.
      into.push_back(double(seenAt) - ends.back() * 1000.0 - 25.0);
    }
    // Let the quiet after the phrases play out before the next round.
    run.waitFor([] { return false; }, 2500, 20);
    return true;
  };
  for (int k = 0; k < rounds; ++k) {
    const int a = program(2 * k), b = program(2 * k + 1);
    const QString na = bench_commands::storedName(a), nb = bench_commands::storedName(b);
    if (!measure({phrases[b]}, {nb}, lone, missed)) return 1;
    if (!measure({phrases[a], phrases[b]}, {na, nb}, second, missedSecond))
      return 1;
    std::printf("round %d: lone %.0f ms, second of two %.0f ms\n", k + 1, lone.empty() ? -1.0 : lone.back(),
                second.empty() ? -1.0 : second.back());
    std::fflush(stdout);
  }
  std::printf("end of speech -> Command, real kelmori, 1,000 stored commands, %d rounds:\n", rounds);
  std::printf("  lone command:           median %.0f ms, p90 %.0f ms, missed %d\n", median(lone), p90(lone), missed);
  std::printf("  second of two, 1.5 s apart: median %.0f ms, p90 %.0f ms, missed %d  [target <= 500 ms median]\n",
              median(second), p90(second), missedSecond);
  return 0;
}
