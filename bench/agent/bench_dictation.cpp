// The dictation recogniser on 50 sentences spoken by espeak-ng in voices
// other than the tests' own: its word error rate against the pocketsphinx
// command-line decoder (pocketsphinx_continuous) with the same model on the
// same files, and the delay from the end of speech to the recognised text
// at real-time pace (typing it is measured by bench_pushkeys).
//
//   bench_dictation [--sentences N] [--latency-rounds N] [--verbose]
//
// Run on at most two cores: taskset -c 1-2 build/test/bench/bench_dictation
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "../../tests/agent/support/speech_corpus.h"
#include "agent/AudioWav.h"
#include "agent/DictationRecognizer.h"
#include "agent/SphinxEngine.h"

using namespace agent;
using Clock = std::chrono::steady_clock;

namespace {

const QStringList kSentences = {
    "the weather is nice today", "please send the report to my manager", "i would like a cup of coffee",
    "the meeting starts at ten o'clock", "we need to buy some milk and bread", "open the window in the kitchen",
    "my brother lives in a small town", "the children are playing in the garden", "this is a very good idea",
    "call me when you get home", "the train was late again this morning", "she bought a new car last week",
    "can you help me with this problem", "the book is on the table", "i will see you tomorrow",
    "the price of oil went up", "he is reading the newspaper", "they moved to a new house",
    "the dog is sleeping by the door", "we had dinner at a restaurant", "the computer is very slow today",
    "please close the door behind you", "the store opens at nine", "i forgot my password again",
    "the music is too loud", "let us go for a walk", "the company hired new people",
    "my phone battery is almost empty", "the game starts in five minutes", "she is writing a letter",
    "the river is very cold in winter", "we should leave early tomorrow", "the doctor will see you now",
    "i need to finish this work", "the sun is shining brightly", "he plays the piano every day",
    "the office is closed on sunday", "thank you for your help", "the market was very busy",
    "we are going on holiday next month", "the teacher asked a question", "my car needs new tires",
    "the flight was cancelled", "please turn off the lights", "the city has many old buildings",
    "i like to read in the evening", "the report is due on friday", "he lost his keys yesterday",
    "the soup is too hot", "we watched a movie last night"};

const QStringList kVoices = {"en-gb", "en-gb-scotland", "en-029", "en-gb-x-rp", "en-us+f3"};

QStringList words(const QString& s) {
  static const QRegularExpression nonWord(QStringLiteral("[^a-z' ]"));
  return s.toLower().replace(nonWord, QStringLiteral(" ")).split(u' ', Qt::SkipEmptyParts);
}

// Word-level edit distance.
int distance(const QStringList& ref, const QStringList& hyp) {
  std::vector<int> prev(hyp.size() + 1), cur(hyp.size() + 1);
  for (int j = 0; j <= hyp.size(); ++j) prev[j] = j;
  for (int i = 1; i <= ref.size(); ++i) {
    cur[0] = i;
    for (int j = 1; j <= hyp.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
    std::swap(prev, cur);
  }
  return prev[hyp.size()];
}

double speechEnd(const QString& path) {
  const WavData w = AudioWav::read(path);
  size_t last = 0;
  for (size_t i = 0; i < w.samples.size(); ++i)
    if (std::abs(int(w.samples[i])) > 300) last = i;
  return double(last + 1) / 16000.0;
}

// Everything the recogniser reports for one file, until `quietMs` pass
// without a new phrase after the file's speech is over.
QString recognise(DictationRecognizer& r, const QString& file, int quietMs, Clock::time_point* lastAt) {
  qputenv("KELMORI_AUDIO_IN", QFile::encodeName(file));
  QString text;
  QEventLoop loop;
  QTimer quiet;
  quiet.setSingleShot(true);
  QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
  auto c = QObject::connect(&r, &DictationRecognizer::recognized, &loop, [&](const QString& t) {
    text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + t;
    *lastAt = Clock::now();
    quiet.start(quietMs);
  });
  const auto started = Clock::now();
  if (!r.start()) {
    std::fprintf(stderr, "cannot start: %s\n", qPrintable(r.errorText()));
    return {};
  }
  // The file's own length plus the quiet time, at most.
  const int fileMs = int(speechEnd(file) * 1000);
  quiet.start(fileMs + quietMs + 1500);
  loop.exec();
  QObject::disconnect(c);
  r.stop();
  (void)started;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int sentences = 50, latencyRounds = 5;
  bool verbose = false;
  QString onlyVoice;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == u"--sentences" && i + 1 < argc) sentences = std::atoi(argv[++i]);
    else if (a == u"--latency-rounds" && i + 1 < argc) latencyRounds = std::atoi(argv[++i]);
    else if (a == u"--verbose") verbose = true;
    else if (a == u"--voice" && i + 1 < argc) onlyVoice = QString::fromLocal8Bit(argv[++i]);
  }
  sentences = std::clamp(sentences, 1, int(kSentences.size()));
  QTemporaryDir dir;
  std::vector<QString> files;
  for (int i = 0; i < sentences; ++i) {
    const QString f = dir.filePath(QStringLiteral("s%1.wav").arg(i, 2, 10, QLatin1Char('0')));
    if (!speech_support::makeSpeechWav(kSentences[i], f, onlyVoice.isEmpty() ? kVoices[i % kVoices.size()] : onlyVoice)) {
      std::fprintf(stderr, "espeak-ng or sox failed\n");
      return 1;
    }
    files.push_back(f);
  }

  // The reference: the command-line decoder, same model, same files.
  const QString model = SphinxEngine::defaultModelFolder();
  int refWords = 0, oursErrors = 0, cliErrors = 0;
  DictationOptions o;
  o.audioPace = 1.0;
  auto r = DictationRecognizer::createReal(o);
  const auto loadStart = Clock::now();
  qputenv("KELMORI_AUDIO_IN", QFile::encodeName(files[0]));
  if (!r->start()) {
    std::fprintf(stderr, "the dictation recogniser cannot start: %s\n", qPrintable(r->errorText()));
    return 1;
  }
  r->stop();
  const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();

  for (int i = 0; i < sentences; ++i) {
    const QStringList ref = words(kSentences[i]);
    Clock::time_point at;
    const QString ours = recognise(*r, files[i], 1200, &at);
    QProcess cli;
    cli.start(QStringLiteral("pocketsphinx_continuous"),
              {QStringLiteral("-infile"), files[i], QStringLiteral("-hmm"), model + QStringLiteral("/en-us"),
               QStringLiteral("-lm"), model + QStringLiteral("/en-us.lm.bin"), QStringLiteral("-dict"),
               model + QStringLiteral("/cmudict-en-us.dict"), QStringLiteral("-logfn"), QStringLiteral("/dev/null")});
    cli.waitForFinished(120000);
    const QString theirs = QString::fromUtf8(cli.readAllStandardOutput()).simplified();
    refWords += ref.size();
    oursErrors += distance(ref, words(ours));
    cliErrors += distance(ref, words(theirs));
    if (verbose)
      std::printf("%-45s | ours: %-45s | cli: %s\n", qPrintable(kSentences[i]), qPrintable(ours), qPrintable(theirs));
  }

  // End of speech → recognised text, at real-time pace.
  std::vector<double> delays;
  for (int i = 0; i < latencyRounds && i < sentences; ++i) {
    Clock::time_point at{};
    const auto start = Clock::now();
    const QString text = recognise(*r, files[i], 800, &at);
    if (text.isEmpty()) continue;
    const double end = speechEnd(files[i]);
    delays.push_back(std::chrono::duration<double, std::milli>(at - start).count() - end * 1000);
  }
  std::sort(delays.begin(), delays.end());
  std::printf("dictation recogniser: model load %.0f ms\n", loadMs);
  std::printf("word error rate on %d sentences (%d words): kelmori %.1f%%, pocketsphinx_continuous %.1f%%\n", sentences,
              refWords, 100.0 * oursErrors / std::max(1, refWords), 100.0 * cliErrors / std::max(1, refWords));
  if (!delays.empty())
    std::printf("end of speech -> recognised text: median %.0f ms, worst %.0f ms (%zu rounds; includes the %d ms "
                "pause that ends an utterance)\n",
                delays[delays.size() / 2], delays.back(), delays.size(), o.endSilenceMs);
  return 0;
}
