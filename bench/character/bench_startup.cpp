// Start-up of the real kelmori with 1,000 stored commands, on a private Xvfb:
//  - time to the greeting's first speech request (the agent log's first
//    "Speak" line);
//  - time to being ready to listen: the greeting's listening probe
//    succeeded ("Listen on true"), i.e. the character is loaded and shown,
//    every command is registered with the recogniser, and the load is at its
//    end; the greeting's own speaking time is not in it (speech is queued);
//  - for information, the first re-arm of listening by the keep-alive after
//    the greeting was spoken (this one includes the speaking time).
// Target: ready in under 1.5 s.
#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands/CommandStore.h"
#include "platform/IniFile.h"
#include "support/KelmoriRun.h"

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

void storeCommands(const QString& ini, int total) {
  static const QStringList verbs = QStringLiteral(
      "open close start stop show hide play pause check read find search call send print save load launch run mute "
      "lock clean update move copy delete rename zoom share record")
                                       .split(u' ');
  static const QStringList objects = QStringLiteral(
      "calendar mail music browser editor terminal weather news photos video notes calculator clock alarm timer "
      "radio podcast camera printer scanner map settings desktop window folder document letter report spreadsheet "
      "picture garden kitchen office library contacts messages games chess recipes budget")
                                         .split(u' ');
  commands::CommandStore store(ini);
  for (int i = 0; i < total; ++i) {
    const QString phrase = verbs[i % verbs.size()] + u' ' + objects[(i / verbs.size()) % objects.size()];
    const QString name = QStringLiteral("cmd%1").arg(i, 4, 10, QLatin1Char('0'));
    switch (i % 4) {
      case 0:
        store.append(commands::Section::Programs, {name, QStringLiteral("/bin/true"), phrase, QStringLiteral("False")});
        break;
      case 1:
        store.append(commands::Section::WebSites, {name, QStringLiteral("https://example.org/") + name, phrase});
        break;
      case 2:
        store.append(commands::Section::Retorio,
                     {name, QStringLiteral("Done: ") + phrase, QStringLiteral("False"), QStringLiteral("RestPose"),
                      QStringLiteral("65535"), QStringLiteral("180"), QStringLiteral("156")});
        break;
      default:
        store.append(commands::Section::SendKeys, {name, QStringLiteral("^c"), phrase, QStringLiteral("False")});
        break;
    }
  }
}

struct Sample {
  qint64 firstSpeech = -1;
  qint64 ready = -1;
  qint64 keepAlive = -1;
};

Sample once(const QString& display) {
  Sample s;
  kelmori_run::KelmoriRun run(kProgram, kData);
  platform::IniFile(run.ini())
      .apply({{"Setup", "RunSetup", "1"},
              {"Setup", "listenalways", "1"},
              {"Setup", "listeninterval", "1000"},
              {"Setup", "personality", "0"}});
  storeCommands(run.ini(), 1000);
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
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  std::vector<qint64> speech, ready, keep;
  for (int i = 0; i < runs; ++i) {
    const Sample s = once(x.display());
    std::printf("run %d: first speech request %lld ms, ready to listen %lld ms, keep-alive after greeting %lld ms\n",
                i + 1, static_cast<long long>(s.firstSpeech), static_cast<long long>(s.ready),
                static_cast<long long>(s.keepAlive));
    speech.push_back(s.firstSpeech);
    ready.push_back(s.ready);
    keep.push_back(s.keepAlive);
  }
  const qint64 r = median(ready);
  std::printf("start-up with 1000 stored commands (median of %d):\n", runs);
  std::printf("  greeting's first speech request: %lld ms\n", static_cast<long long>(median(speech)));
  std::printf("  ready to listen:                 %lld ms (target < 1500 ms: %s)\n", static_cast<long long>(r),
              r >= 0 && r < 1500 ? "met" : "NOT met");
  std::printf("  first keep-alive re-arm after the spoken greeting: %lld ms\n", static_cast<long long>(median(keep)));
  return 0;
}
