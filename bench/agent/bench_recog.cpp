// The command recogniser with 1,000 registered commands: grammar compile
// time, the delay from the end of speech to the recognized signal at
// real-time pace, the share of 200 espeak-ng phrases recognised correctly,
// and the resident memory of the process.
//
//   bench_recog [--phrases N] [--latency-rounds N] [--pace X] [--verbose]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "../../tests/agent/support/speech_corpus.h"
#include "agent/AudioWav.h"
#include "agent/Recognizer.h"

using namespace agent;
using Clock = std::chrono::steady_clock;

namespace {

long residentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return -1;
}

std::vector<GrammarCommand> grammarOf(const std::vector<speech_support::CorpusCommand>& corpus) {
  std::vector<GrammarCommand> out;
  for (const auto& c : corpus) out.push_back({c.name, c.phrase});
  return out;
}

struct Heard {
  bool done = false;
  QString name;  // "" when not recognised
  QString text;
  Clock::time_point at;
};

// Waits for the next decision of `r` (or `timeoutMs`).
Heard waitDecision(Recognizer& r, int timeoutMs) {
  Heard h;
  QEventLoop loop;
  auto c1 = QObject::connect(&r, &Recognizer::recognized, &loop, [&](const QString& n, const QString& t, int) {
    h = {true, n, t, Clock::now()};
    loop.quit();
  });
  auto c2 = QObject::connect(&r, &Recognizer::notRecognized, &loop, [&](const QString& t) {
    h = {true, QString(), t, Clock::now()};
    loop.quit();
  });
  auto c3 = QObject::connect(&r, &Recognizer::listeningEnded, &loop, [&] {
    if (!h.done) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(c1);
  QObject::disconnect(c2);
  QObject::disconnect(c3);
  return h;
}

// Where the speech in a WAV file ends, in seconds from its start.
double speechEnd(const QString& path) {
  const WavData w = AudioWav::read(path);
  size_t last = 0;
  for (size_t i = 0; i < w.samples.size(); ++i)
    if (std::abs(int(w.samples[i])) > 300) last = i;
  return double(last + 1) / 16000.0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int phrases = 200, rounds = 10;
  double pace = 4.0;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    if (a == "--phrases" && i + 1 < argc) phrases = atoi(argv[++i]);
    else if (a == "--latency-rounds" && i + 1 < argc) rounds = atoi(argv[++i]);
    else if (a == "--pace" && i + 1 < argc) pace = atof(argv[++i]);
    else if (a == "--verbose") verbose = true;
  }
  QTemporaryDir tmp;
  const QString feed = tmp.filePath(QStringLiteral("feed"));
  const QString stage = tmp.filePath(QStringLiteral("stage"));
  QDir().mkpath(feed);
  QDir().mkpath(stage);
  qputenv("KELMORI_AUDIO_IN", feed.toLocal8Bit());

  const auto corpus = speech_support::commandCorpus(1000);
  const auto commands = grammarOf(corpus);

  // 1. Grammar compile time.
  RecognizerOptions opts;
  opts.audioPace = pace;
  opts.sessionTimeoutMs = 60000;
  auto rec = Recognizer::createReal(opts);
  if (!rec->hasAudioInput()) {
    std::printf("no recogniser: %s\n", qPrintable(rec->errorText()));
    return 1;
  }
  const long loadedKb = residentKb();
  QElapsedTimer t;
  t.start();
  if (!rec->setCommands(commands)) {
    std::printf("compile failed: %s\n", qPrintable(rec->errorText()));
    return 1;
  }
  const double firstMs = double(t.nsecsElapsed()) / 1e6;
  t.restart();
  rec->setCommands(commands);
  const double againMs = double(t.nsecsElapsed()) / 1e6;
  std::printf("grammar compile, 1000 commands: %.0f ms (first), %.0f ms (again)  [target < 500 ms]\n", firstMs,
              againMs);
  std::printf("resident memory: %.1f MB with the model loaded, %.1f MB with the 1000 commands\n", loadedKb / 1024.0,
              residentKb() / 1024.0);
  std::fflush(stdout);

  // 2. Accuracy over `phrases` utterances spread over every kind of phrase,
  //    plus sentences outside the grammar.
  int right = 0, total = 0;
  for (int k = 0; k < phrases; ++k) {
    const int index = (k * 5 + k % 5) % int(corpus.size());
    const auto& c = corpus[size_t(index)];
    const QString staged = stage + QStringLiteral("/p%1.wav").arg(k, 4, 10, QLatin1Char('0'));
    if (!speech_support::makeSpeechWav(c.spoken, staged)) {
      std::printf("espeak-ng/sox failed\n");
      return 1;
    }
    rec->startListening();
    QFile::rename(staged, feed + QStringLiteral("/p%1.wav").arg(k, 4, 10, QLatin1Char('0')));
    const Heard h = waitDecision(*rec, 30000);
    ++total;
    if (h.name == c.name) ++right;
    else if (verbose)
      std::printf("  miss: said \"%s\" (%s, %s) heard \"%s\" as %s\n", qPrintable(c.spoken), qPrintable(c.name),
                  qPrintable(c.phrase), qPrintable(h.text), h.name.isEmpty() ? "nothing" : qPrintable(h.name));
  }
  int rejected = 0;
  const QStringList oog = speech_support::outOfGrammar();
  for (int k = 0; k < oog.size(); ++k) {
    const QString staged = stage + QStringLiteral("/o%1.wav").arg(k);
    speech_support::makeSpeechWav(oog[k], staged);
    rec->startListening();
    QFile::rename(staged, feed + QStringLiteral("/q%1.wav").arg(k));
    const Heard h = waitDecision(*rec, 30000);
    if (h.done && h.name.isEmpty()) ++rejected;
    else if (verbose)
      std::printf("  false: said \"%s\" heard \"%s\" as %s\n", qPrintable(oog[k]), qPrintable(h.text),
                  qPrintable(h.name));
  }
  std::printf("recognised correctly: %d of %d phrases = %.1f%%  [target >= 95%%]\n", right, total,
              total ? 100.0 * right / total : 0.0);
  std::printf("sentences outside the grammar rejected: %d of %lld\n", rejected, qlonglong(oog.size()));
  std::printf("resident memory with the recogniser loaded: %.1f MB  [target < 150 MB]\n", residentKb() / 1024.0);
  std::fflush(stdout);
  rec.reset();

  // 3. Delay from the end of speech to the recognized signal, real-time pace:
  //    a file of 1 s silence + speech, fed from the start of the session.
  std::vector<double> delays;
  for (int k = 0; k < rounds; ++k) {
    const auto& c = corpus[size_t((k * 37) % int(corpus.size()))];
    const QString speech = stage + QStringLiteral("/l%1.wav").arg(k);
    const QString file = stage + QStringLiteral("/lat%1.wav").arg(k);
    speech_support::makeSpeechWav(c.spoken, speech);
    QProcess::execute(QStringLiteral("sox"), {speech, file, QStringLiteral("pad"), QStringLiteral("1"), QStringLiteral("0")});
    const double end = speechEnd(file);
    qputenv("KELMORI_AUDIO_IN", file.toLocal8Bit());
    RecognizerOptions real;
    real.sessionTimeoutMs = 60000;
    auto r = Recognizer::createReal(real);
    r->setCommands(commands);
    const auto start = Clock::now();
    r->startListening();
    const Heard h = waitDecision(*r, 20000);
    if (!h.done || h.name != c.name) {
      std::printf("  latency round %d: said \"%s\", not recognised (heard \"%s\")\n", k, qPrintable(c.spoken),
                  qPrintable(h.text));
      continue;
    }
    const double ms = std::chrono::duration<double, std::milli>(h.at - start).count() - end * 1000.0;
    delays.push_back(ms);
    if (verbose) std::printf("  latency round %d: %.0f ms\n", k, ms);
  }
  if (!delays.empty()) {
    std::sort(delays.begin(), delays.end());
    double sum = 0;
    for (double d : delays) sum += d;
    std::printf("end of speech to recognized, real-time pace: median %.0f ms, mean %.0f ms, max %.0f ms over %zu  "
                "[target <= 400 ms]\n",
                delays[delays.size() / 2], sum / double(delays.size()), delays.back(), delays.size());
  }
  return 0;
}
