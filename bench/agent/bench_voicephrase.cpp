// Reading voice phrases of growing length, up to the longest a phrase may
// be: plain words, optional words, alternatives, and optional words with
// "..." between them. For each, the time to parse the text, to build the
// form the recogniser listens for, and to write it as JSGF, with the growth
// per doubling of the length (2.0 is proportional; 4.0 would be quadratic).
//
//   build/<x>/bench/bench_voicephrase
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <functional>

#include "agent/VoicePhrase.h"

namespace {

using agent::VoicePhrase;

// A phrase of about `parts` parts made of the given piece.
QString phrase(int parts, const std::function<QString(int)>& piece, int partsPerPiece) {
  QStringList out;
  for (int i = 0; i * partsPerPiece < parts; ++i) out << piece(i);
  return out.join(u' ');
}

// Microseconds per call, over enough calls to take about 200 ms.
double timeIt(const std::function<void()>& f) {
  QElapsedTimer t;
  t.start();
  long runs = 0;
  while (t.elapsed() < 200 || runs < 3) {
    f();
    ++runs;
  }
  return t.nsecsElapsed() / 1e3 / double(runs);
}

struct Kind {
  const char* name;
  std::function<QString(int)> piece;
  int partsPerPiece;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Kind kinds[] = {
      {"plain words", [](int i) { return QStringLiteral("w%1").arg(i); }, 1},
      {"optional words", [](int i) { return QStringLiteral("[w%1]").arg(i); }, 3},
      {"alternatives", [](int i) { return QStringLiteral("(a%1|b%1)").arg(i); }, 5},
      {"optional words and ...", [](int i) { return QStringLiteral("[w%1] ...").arg(i); }, 4},
  };
  const int sizes[] = {60, 120, 240, 480, 960};
  std::printf("Voice phrases up to the longest allowed (%d parts); microseconds per call\n", VoicePhrase::kMaxParts);
  std::printf("%-24s %6s %10s %10s %10s %8s\n", "phrase", "parts", "parse", "listen", "jsgf", "growth");
  for (const Kind& k : kinds) {
    double last = 0;
    for (int n : sizes) {
      const QString text = phrase(n, k.piece, k.partsPerPiece);
      VoicePhrase p = VoicePhrase::parse(text);
      if (!p.ok()) {
        std::printf("%-24s %6d  refused: %s\n", k.name, n, qPrintable(p.error()));
        continue;
      }
      const double parse = timeIt([&] { (void)VoicePhrase::parse(text); });
      const double listen = timeIt([&] { (void)p.listenTree(); });
      const double jsgf = timeIt([&] { (void)p.toJsgf(QStringLiteral("<any>")); });
      const double total = parse + listen + jsgf;
      if (last > 0) std::printf("%-24s %6d %10.1f %10.1f %10.1f %8.2f\n", k.name, n, parse, listen, jsgf, total / last);
      else std::printf("%-24s %6d %10.1f %10.1f %10.1f %8s\n", k.name, n, parse, listen, jsgf, "");
      last = total;
    }
  }
  const VoicePhrase over = VoicePhrase::parse(QString(1000000, u'['));
  QElapsedTimer t;
  t.start();
  (void)VoicePhrase::parse(QString(1000000, u'['));
  std::printf("1,000,000 brackets: %s (%.1f ms)\n", qPrintable(over.error()), t.nsecsElapsed() / 1e6);
  return 0;
}
