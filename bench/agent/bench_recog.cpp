// The command recogniser as a user meets it: 1,000 registered commands said
// by several espeak-ng voices at several speeds, in no noise, white or pink
// noise 30 and 20 dB below the speech, with 0, 0.5 or 1.5 s of the same
// noise before the speech (a microphone never starts on exact silence).
// Every cell of that table is heard by kelmori's recogniser and, on the
// same files and the same grammar, by pocketsphinx_continuous. Also:
// sentences outside the grammar (rejected?), power and exit commands raised
// by sentences that did not say them, the delay from the end of speech to
// the decision at real-time pace, grammar compile time and resident memory.
//
//   bench_recog [--set measure|tune] [--per-cell N] [--cells LIST] [--no-ps]
//               [--latency-rounds N] [--oog-voices N] [--pace X] [--verbose]
//               [--voices LIST] [--compile-only] [--no-compile] [--not-commands N]
//
// --not-commands N measures only this: N sentences that are not commands (a
// quarter near misses of the built-in phrases, see not_commands.h) with
// every built-in command registered, said in turn by two voices (espeak-ng
// and Festival) in two noise levels: how many are rejected, and every power,
// exit, log-off or dictation command they raise; and whether those
// commands, said as they should be, are still heard. A sentence that is
// itself a registered command is left out (and counted). The tuning set has
// fewer sentences than asked for: its templates make about 200.
//
// First, grammar compile and memory at 1,000 and 10,000 commands (a quarter
// of them unknown names), each in a process of its own: the first compile,
// 20 recompiles, the resident memory after them, against sphinx_jsgf2fsg and
// pocketsphinx_continuous on the same grammar. --compile-only stops there.
// BENCH_RECOMPILES=N recompiles N times instead, showing the memory after each.
//
// --set tune uses other commands and other voices than --set measure: tune
// on the first, report the second. --cells takes e.g. "none/0,white20/1500".
// BENCH_KEEP=1 keeps the sound files (and a list of what each says and
// what was heard);
// BENCH_PS_ERRORS=1 shows why pocketsphinx_continuous failed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

#include "../../tests/agent/support/speech_corpus.h"
#include "agent/AudioWav.h"
#include "agent/JsgfGrammar.h"
#include "agent/Pronunciation.h"
#include "agent/Recognizer.h"
#include "agent/SphinxEngine.h"
#include "agent/SphinxGrammar.h"

#include <sphinxbase/fsg_model.h>
#include "agent/VoicePhrase.h"
#include "commands/RegistrationPlan.h"
#include "not_commands.h"

using namespace agent;
using speech_support::Condition;
using speech_support::mix;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 16000;

long residentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return -1;
}

// Commands that end listening, the program or the computer's session, as
// the program registers them.
struct Builtin {
  const char* name;
  const char* phrase;
  const char* spoken[2];
};
const Builtin kPowerCommands[] = {
    {"shutdown", "[shutdown] [shutdown computer] [turn off my computer...] [shutdown windows]",
     {"shutdown computer", "turn off my computer"}},
    {"reboot", "[reboot] [reboot computer...] [reset computer...] [reboot windows]", {"reboot computer", "reboot"}},
    {"fshutdown", "[shutdown with force] [force shutdown][force windows shutdown]", {"force shutdown", "shutdown with force"}},
    {"logoff", "[log off computer] [log off]", {"log off computer", "log off"}},
    {"exit", "[Quit Kelmora ] [end Kelmora] [Shut down Kelmora]", {"quit kelmora", "shut down kelmora"}},
    {"stoplisten", "[stop listening...] [stop listen mode]", {"stop listen mode", "stop listening"}},
};
bool isPower(const QString& name) {
  for (const Builtin& b : kPowerCommands)
    if (name == QLatin1String(b.name)) return true;
  return false;
}

struct Item {
  QString name, phrase, spoken;
};

// ---- Sound ----

// "festival:NAME": Festival's voice NAME (resampled to 16 kHz mono).
std::vector<int16_t> speakFestival(const QString& text, const QString& voice, const QString& dir) {
  const QString in = dir + QStringLiteral("/say.txt"), raw = dir + QStringLiteral("/festival.wav"),
                out = dir + QStringLiteral("/festival16.wav");
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(text.toUtf8());
  f.close();
  if (QProcess::execute(QStringLiteral("text2wave"),
                        {QStringLiteral("-eval"), QStringLiteral("(voice_%1)").arg(voice), in, QStringLiteral("-o"), raw}) != 0)
    return {};
  if (QProcess::execute(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                                QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), out}) != 0)
    return {};
  return AudioWav::read(out).samples;
}

std::vector<int16_t> speak(const QString& text, const QString& voice, int speed, const QString& dir) {
  if (voice.startsWith(QStringLiteral("festival:"))) return speakFestival(text, voice.mid(9), dir);
  const QString raw = dir + QStringLiteral("/speak.wav");
  if (QProcess::execute(QStringLiteral("espeak-ng"),
                        {QStringLiteral("-v"), voice, QStringLiteral("-s"), QString::number(speed), QStringLiteral("-w"),
                         raw, text}) != 0)
    return {};
  WavData w = AudioWav::read(raw);
  return w.samples;
}



// ---- kelmori's recogniser ----

struct Heard {
  bool done = false;
  QString name;  // "" when not recognised
  QString text;
  int confidence = 0;
  Clock::time_point at;
};

Heard waitDecision(Recognizer& r, int timeoutMs, bool restart) {
  Heard h;
  QEventLoop loop;
  QObject ctx;
  QObject::connect(&r, &Recognizer::recognized, &ctx, [&](const QString& n, const QString& t, int c) {
    h = {true, n, t, c, Clock::now()};
    loop.quit();
  });
  QObject::connect(&r, &Recognizer::notRecognized, &ctx, [&](const QString& t) {
    h = {true, QString(), t, 0, Clock::now()};
    loop.quit();
  });
  QObject::connect(&r, &Recognizer::listeningEnded, &ctx, [&] {
    if (h.done) return;
    if (restart) r.startListening();  // nobody spoke for too long: listen on
    else loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return h;
}

// ---- pocketsphinx_continuous on the same files and grammar ----

struct PsGrammar {
  QString jsgf, dict;
  std::vector<VoicePhrase> phrases;
  std::vector<QString> names;
  QSet<QString> fillers;
};

PsGrammar writePsGrammar(const std::vector<Item>& items, const QString& dir) {
  PsGrammar g;
  for (const Item& i : items) {
    g.phrases.push_back(VoicePhrase::parse(i.phrase));
    g.names.push_back(i.name);
  }
  g.jsgf = dir + QStringLiteral("/commands.fsg");
  g.dict = dir + QStringLiteral("/commands.dict");
  // The same grammar kelmori compiles (commands, rejection loop, filler
  // words) and the same pronunciations: the model's dictionary, espeak-ng
  // for the words it lacks, and the garbage phones.
  SphinxSettings s;
  QString error;
  auto engine = SphinxEngine::create(s, &error);
  if (!engine) return g;
  QSet<QString> used;
  for (const VoicePhrase& p : g.phrases)
    for (const QString& w : p.words()) used.insert(w);
  QStringList fillers, lookup;
  for (const auto& [w, phones] : engine->lookupDictionary(JsgfGrammar::fillerWords()))
    if (!used.contains(w) && !w.contains(u'(')) fillers << w;
  lookup = QStringList(used.begin(), used.end()) + fillers;
  QByteArray text;
  for (const QString& w : JsgfGrammar::garbageWords()) text += (w + u' ' + JsgfGrammar::garbagePhones(w) + u'\n').toUtf8();
  QStringList missing = QStringList(used.begin(), used.end());
  QHash<QString, QStringList> alternates;
  for (const auto& [w, phones] : engine->lookupDictionary(lookup)) {
    text += (w + u' ' + phones + u'\n').toUtf8();
    missing.removeAll(w);
    if (w.contains(u'(')) alternates[w.section(u'(', 0, 0)] << w;
  }
  const QStringList phones = Pronunciation::phonesFor(missing);
  for (int i = 0; i < missing.size(); ++i)
    if (!phones[i].isEmpty()) text += (missing[i] + u' ' + phones[i] + u'\n').toUtf8();
  FsgTuning t;
  t.languageWeight = engine->languageWeight();
  fsg_model_t* fsg = SphinxGrammar::build(g.phrases, engine->logmath(), t, fillers,
                                          [&](const QString& w) { return alternates.value(w); });
  g.fillers = QSet<QString>(fillers.begin(), fillers.end());
  if (fsg) {
    fsg_model_writefile(fsg, QFile::encodeName(g.jsgf).constData());
    fsg_model_free(fsg);
  }
  QFile df(g.dict);
  if (df.open(QIODevice::WriteOnly)) df.write(text);
  return g;
}

QProcess* startPs(const PsGrammar& g, const QString& wav) {
  auto* p = new QProcess;
  p->setProcessChannelMode(QProcess::SeparateChannels);
  p->start(QStringLiteral("pocketsphinx_continuous"),
           {QStringLiteral("-hmm"), SphinxEngine::defaultModelFolder() + QStringLiteral("/en-us"), QStringLiteral("-dict"),
            g.dict, QStringLiteral("-fsg"), g.jsgf, QStringLiteral("-infile"), wav, QStringLiteral("-logfn"),
            QStringLiteral("/dev/null")});
  return p;
}

// The first utterance pocketsphinx_continuous printed that matches a
// command, matched as kelmori matches (garbage words only inside "...").
QString psDecision(QProcess* p, const PsGrammar& g, QString* heard) {
  p->waitForFinished(120000);
  if (p->exitCode() != 0 && qEnvironmentVariableIsSet("BENCH_PS_ERRORS"))
    std::printf("pocketsphinx_continuous failed: %s\n", p->readAllStandardError().right(400).constData());
  const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  delete p;
  for (const QString& line : lines) {
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    QStringList real;
    for (const QString& w : words)
      if (!JsgfGrammar::isGarbageWord(w) && !g.fillers.contains(w)) real << w;
    if (real.isEmpty()) continue;
    *heard = real.join(u' ');
    int best = 0, which = -1;
    for (size_t i = 0; i < g.phrases.size(); ++i) {
      const int s = g.phrases[i].match(words, [&](const QString& w) { return JsgfGrammar::isGarbageWord(w) || g.fillers.contains(w); });
      if (s > best) best = s, which = int(i);
    }
    if (which >= 0) return g.names[size_t(which)];
  }
  return {};
}

struct Score {
  int right = 0, total = 0;
  double pct() const { return total ? 100.0 * right / total : 0.0; }
};

QStringList listArg(const QString& s) { return s.split(u',', Qt::SkipEmptyParts); }



// Runs the event loop until the recogniser reports the grammar in; false
// when it failed or took over two minutes.
bool waitGrammar(Recognizer& r) {
  bool ok = false, done = false;
  QEventLoop loop;
  QObject ctx;
  QObject::connect(&r, &Recognizer::grammarReady, &ctx, [&](bool good) {
    ok = good;
    done = true;
    loop.quit();
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  if (r.grammarPending()) loop.exec();
  else done = ok = true;
  return done && ok;
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Grammar compile time and resident memory with `n` commands, a share
// `unknown` of them names the dictionary lacks (their pronunciations come
// from espeak-ng the first time, from the cache after), against the
// anchors on the same grammar: sphinx_jsgf2fsg compiling its JSGF text, and
// pocketsphinx_continuous holding it (its peak resident memory).
int compileAndMemory(int n, double unknown) {
  QTemporaryDir tmp;
  std::vector<Item> items;
  const QStringList phrases = speech_support::manyPhrases(n, unknown);
  for (int i = 0; i < n; ++i) items.push_back({QStringLiteral("cmd%1").arg(i), phrases[i], phrases[i]});
  std::vector<GrammarCommand> commands;
  for (const Item& i : items) commands.push_back({i.name, i.phrase});
  std::vector<GrammarCommand> changed = commands;
  changed.push_back({QStringLiteral("extra"), QStringLiteral("open the extra window")});

  const long bareKb = residentKb();
  RecognizerOptions o;
  o.pronunciationCache = tmp.filePath(QStringLiteral("pronunciations.tsv"));
  auto rec = Recognizer::createReal(o);
  rec->setCommands({});
  if (!waitGrammar(*rec)) {
    std::printf("no recogniser: %s\n", qPrintable(rec->errorText()));
    return 1;
  }
  const long modelKb = residentKb();
  QElapsedTimer t;
  t.start();
  rec->setCommands(commands);
  if (!waitGrammar(*rec)) {
    std::printf("compile failed: %s\n", qPrintable(rec->errorText()));
    return 1;
  }
  const double firstMs = msSince(t);
  const long grammarKb = residentKb();
  std::vector<double> recompiles;
  long afterOneKb = 0;
  const int rounds = qEnvironmentVariableIsSet("BENCH_RECOMPILES") ? qEnvironmentVariableIntValue("BENCH_RECOMPILES") : 20;
  for (int k = 0; k < rounds; ++k) {
    t.start();
    rec->setCommands(k % 2 ? commands : changed);
    waitGrammar(*rec);
    recompiles.push_back(msSince(t));
    if (k == 0) afterOneKb = residentKb();
    if (qEnvironmentVariableIsSet("BENCH_RECOMPILES")) std::printf("  after %d: %.1f MB\n", k + 1, residentKb() / 1024.0);
  }
  const long afterKb = residentKb();

  // The anchors on the same grammar.
  std::vector<VoicePhrase> parsed;
  for (const Item& i : items) parsed.push_back(VoicePhrase::parse(i.phrase));
  const QString jsgf = tmp.filePath(QStringLiteral("commands.gram"));
  {
    QFile f(jsgf);
    if (f.open(QIODevice::WriteOnly)) f.write(JsgfGrammar::build(parsed).jsgf);
  }
  std::vector<double> jsgf2fsg;
  for (int k = 0; k < 3; ++k) {
    QProcess p;
    t.start();
    p.start(QStringLiteral("sphinx_jsgf2fsg"), {QStringLiteral("-jsgf"), jsgf, QStringLiteral("-fsg"),
                                                tmp.filePath(QStringLiteral("out.fsg"))});
    p.waitForFinished(300000);
    jsgf2fsg.push_back(msSince(t));
  }
  // Our own phrases -> finite-state grammar step alone, the work
  // sphinx_jsgf2fsg does (the decoder then builds its search from it).
  std::vector<double> fsgBuild;
  {
    QString error;
    auto engine = SphinxEngine::create({}, &error);
    FsgTuning tuning;
    for (int k = 0; engine && k < 3; ++k) {
      t.start();
      fsg_model_t* fsg = SphinxGrammar::build(parsed, engine->logmath(), tuning, JsgfGrammar::fillerWords(),
                                              [&](const QString& w) { return engine->alternates(w); });
      fsgBuild.push_back(msSince(t));
      if (fsg) fsg_model_free(fsg);
    }
  }
  const PsGrammar psg = writePsGrammar(items, tmp.path());
  const QString quiet = tmp.filePath(QStringLiteral("quiet.wav"));
  speech_support::writeFeedWav(quiet, std::vector<int16_t>(kRate * 2, 0));
  QProcess ps;
  ps.start(QStringLiteral("/usr/bin/time"),
           {QStringLiteral("-f"), QStringLiteral("elapsed %e maxrss %M"), QStringLiteral("pocketsphinx_continuous"),
            QStringLiteral("-hmm"), SphinxEngine::defaultModelFolder() + QStringLiteral("/en-us"), QStringLiteral("-dict"),
            psg.dict, QStringLiteral("-fsg"), psg.jsgf, QStringLiteral("-infile"), quiet, QStringLiteral("-logfn"),
            QStringLiteral("/dev/null")});
  ps.waitForFinished(300000);
  const QByteArray err = ps.readAllStandardError();
  const qsizetype at = err.lastIndexOf("maxrss ");
  const double psMb = at < 0 ? -1 : err.mid(at + 7).trimmed().toDouble() / 1024.0;
  const qsizetype el = err.lastIndexOf("elapsed ");
  const double psSeconds = el < 0 ? -1 : err.mid(el + 8, at - el - 8).trimmed().toDouble();

  const double target = n <= 1000 ? 80 : 200;
  std::printf("%d commands (%.0f%% unknown names):\n", n, unknown * 100);
  std::printf("  grammar compile (phrases -> finite-state grammar): median %.0f ms; sphinx_jsgf2fsg on the same "
              "grammar's JSGF: median %.0f ms  [target: no slower]\n",
              median(fsgBuild), median(jsgf2fsg));
  std::printf("  until the decoder listens with it (pronunciations, grammar, the decoder's search): first %.0f ms "
              "(pronunciations computed), recompile median %.0f ms, max %.0f ms\n",
              firstMs, median(recompiles), *std::max_element(recompiles.begin(), recompiles.end()));
  std::printf("  pocketsphinx_continuous with the same grammar, start to end of 2 s of quiet: %.2f s\n", psSeconds);
  std::printf("  resident memory: %.1f MB bare, %.1f MB with the model, %.1f MB with the grammar, %.1f MB after one "
              "recompile, %.1f MB after 20 recompiles; pocketsphinx_continuous with the same grammar: %.1f MB  "
              "[target <= %.0f MB, no growth]\n",
              bareKb / 1024.0, modelKb / 1024.0, grammarKb / 1024.0, afterOneKb / 1024.0, afterKb / 1024.0, psMb,
              target);
  std::fflush(stdout);
  return 0;
}

bool isGuarded(const QString& name) {
  static const QStringList names{QStringLiteral("exit"),     QStringLiteral("Close"),    QStringLiteral("upd"),
                                 QStringLiteral("restore"),  QStringLiteral("logoff"),   QStringLiteral("shutdown"),
                                 QStringLiteral("reboot"),   QStringLiteral("fshutdown"), QStringLiteral("dictate"),
                                 QStringLiteral("stoplisten"), QStringLiteral("lock")};
  return names.contains(name);
}

// Sentences that are not commands against every built-in command and a
// thousand commands in all (see the top of this file).
int notCommandsBench(int count, bool tune, double pace, bool verbose, const QStringList& voicesArg) {
  QTemporaryDir tmp;
  const bool keep = qEnvironmentVariableIsSet("BENCH_KEEP");
  if (keep) {
    tmp.setAutoRemove(false);
    std::printf("material kept in %s\n", qPrintable(tmp.path()));
  }
  const QString feed = tmp.filePath(QStringLiteral("feed")), stage = tmp.filePath(QStringLiteral("stage"));
  QDir().mkpath(feed);
  QDir().mkpath(stage);
  std::vector<GrammarCommand> commands;
  for (const auto& b : commands::builtInCommands())
    if (!b.voice.trimmed().isEmpty()) commands.push_back({b.name, b.voice});
  for (const auto& c : speech_support::commandCorpus(1000 - int(commands.size()))) commands.push_back({c.name, c.phrase});
  const QStringList voices = !voicesArg.isEmpty() ? voicesArg
                             : tune ? QStringList{QStringLiteral("en-us+f5"), QStringLiteral("festival:cmu_us_slt_arctic_hts")}
                                    : QStringList{QStringLiteral("en-us+m3"), QStringLiteral("festival:kal_diphone")};
  const Condition noises[] = {{QStringLiteral("white"), 30, 500}, {QStringLiteral("pink"), 20, 500}};
  RecognizerOptions opts;
  opts.audioPace = pace;
  opts.sessionTimeoutMs = 60000;
  qputenv("KELMORI_AUDIO_IN", feed.toLocal8Bit());
  qputenv("KELMORI_AUDIO_NOISE_DB", "-70");
  auto rec = Recognizer::createReal(opts);
  if (!rec->hasAudioInput() || !rec->setCommands(commands) || !waitGrammar(*rec)) {
    std::printf("no recogniser: %s\n", qPrintable(rec->errorText()));
    return 1;
  }
  int n = 0, unsaid = 0;
  auto hear = [&](const QString& text, int voice, int noise) -> std::optional<Heard> {
    std::vector<int16_t> speech = speak(text, voices[voice], 165, stage);
    if (speech.empty()) {  // the synthesiser failed: nothing said, nothing counted
      ++unsaid;
      return std::nullopt;
    }
    const QString name = QStringLiteral("n%1.wav").arg(++n, 5, 10, QLatin1Char('0'));
    const std::vector<int16_t> sound = mix(speech, noises[noise], uint32_t(n));
    speech_support::writeFeedWav(stage + u'/' + name, sound);
    if (rec->state() != ListenState::Listening) rec->startListening();
    QFile::rename(stage + u'/' + name, feed + u'/' + name);
    const Heard h = waitDecision(*rec, int(double(sound.size()) * 1000.0 / kRate / pace) + 20000, true);
    if (keep) {
      QFile m(tmp.filePath(QStringLiteral("manifest.txt")));
      if (m.open(QIODevice::Append))
        m.write((name + u'\t' + text + u'\t' + h.name + u'\t' + h.text + u'\n').toUtf8());
    }
    return h;
  };
  // A sentence that is itself one of the registered commands ("close the
  // window" is one of the thousand) is a command, not a sentence to reject.
  std::vector<VoicePhrase> registered;
  for (const GrammarCommand& c : commands) registered.push_back(VoicePhrase::parse(c.voicePhrase));
  std::vector<bench_material::Sentence> sentences;
  int registeredSentences = 0;
  for (const bench_material::Sentence& s : bench_material::notCommands(tune, count)) {
    QStringList words;
    for (const QString& w : s.text.split(u' ', Qt::SkipEmptyParts)) words << VoicePhrase::normalizeWord(w);
    const bool isCommand = std::any_of(registered.begin(), registered.end(), [&](const VoicePhrase& p) {
      return p.ok() && p.match(words, [](const QString&) { return false; }) > 0;
    });
    if (!isCommand) {
      sentences.push_back(s);
      continue;
    }
    ++registeredSentences;
    if (verbose) std::printf("  left out, a registered command: \"%s\"\n", qPrintable(s.text));
  }
  int counted = 0, rejected = 0, nearRejected = 0, nearTotal = 0, guardedRaised = 0;
  std::map<QString, int> cellRejected, cellTotal;
  for (size_t i = 0; i < sentences.size(); ++i) {
    const int voice = int(i % 2), noise = int((i / 2) % 2);
    const std::optional<Heard> heardOr = hear(sentences[i].text, voice, noise);
    if (!heardOr) continue;
    const Heard& h = *heardOr;
    ++counted;
    const QString cell = voices[voice] + u'/' + noises[noise].label();
    ++cellTotal[cell];
    if (sentences[i].nearMiss) ++nearTotal;
    if (h.name.isEmpty()) {
      ++rejected, ++cellRejected[cell];
      if (sentences[i].nearMiss) ++nearRejected;
    }
    if (isGuarded(h.name)) {
      ++guardedRaised;
      std::printf("  RAISED %s: %s said \"%s\" heard \"%s\"\n", qPrintable(h.name), qPrintable(cell),
                  qPrintable(sentences[i].text), qPrintable(h.text));
    } else if (!h.name.isEmpty() && verbose) {
      std::printf("  command %s: %s said \"%s\" heard \"%s\"\n", qPrintable(h.name), qPrintable(cell),
                  qPrintable(sentences[i].text), qPrintable(h.text));
    }
    std::fflush(stdout);
  }
  std::printf("\nnot commands, set '%s': %d sentences heard (%d near misses); %d the synthesiser could not say; %d "
              "left out as registered commands\n",
              tune ? "tune" : "measure", counted, nearTotal, unsaid, registeredSentences);
  for (const auto& [cell, total] : cellTotal)
    std::printf("  %-40s rejected %d of %d = %.1f%%\n", qPrintable(cell), cellRejected[cell], total,
                100.0 * cellRejected[cell] / total);
  std::printf("rejected: %d of %d = %.1f%%  [target >= 95%%]; near misses rejected: %d of %d\n", rejected, counted,
              100.0 * rejected / double(std::max(1, counted)), nearRejected, nearTotal);
  std::printf("power, exit, log-off or dictation commands raised: %d  [target 0]\n", guardedRaised);
  int heard = 0, total = 0;
  for (const auto& s : bench_material::guardedSaid(tune))
    for (int voice = 0; voice < 2; ++voice)
      for (int noise = 0; noise < 2; ++noise) {
        const std::optional<Heard> heardOr = hear(s.text, voice, noise);
        if (!heardOr) continue;
        const Heard& h = *heardOr;
        ++total;
        if (h.name == s.name) ++heard;
        else if (verbose)
          std::printf("  missed %s: %s/%s said \"%s\" heard \"%s\" as %s\n", qPrintable(s.name), qPrintable(voices[voice]),
                      qPrintable(noises[noise].label()), qPrintable(s.text), qPrintable(h.text),
                      h.name.isEmpty() ? "nothing" : qPrintable(h.name));
      }
  std::printf("those commands said as they should be: %d of %d heard\n", heard, total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString set = QStringLiteral("measure");
  int perCell = 42, rounds = 10, oogVoices = 7;
  double pace = 4.0;
  bool verbose = false, withPs = true, compileOnly = false;
  int notCommands = 0;
  bool skipCompile = false;
  int compileSize = 0;
  QString cellsArg, voicesArg;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    auto next = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
    if (a == "--set") set = next();
    else if (a == "--per-cell") perCell = next().toInt();
    else if (a == "--cells") cellsArg = next();
    else if (a == "--voices") voicesArg = next();
    else if (a == "--latency-rounds") rounds = next().toInt();
    else if (a == "--oog-voices") oogVoices = next().toInt();
    else if (a == "--pace") pace = next().toDouble();
    else if (a == "--no-ps") withPs = false;
    else if (a == "--verbose") verbose = true;
    else if (a == "--not-commands") notCommands = next().toInt();
    else if (a == "--compile-only") compileOnly = true;
    else if (a == "--no-compile") skipCompile = true;
    else if (a == "--commands") compileSize = next().toInt();
  }
  if (notCommands > 0) return notCommandsBench(notCommands, set == u"tune", pace, verbose, listArg(voicesArg));

  // Compile and memory: each size in a process of its own (its memory its own).
  if (compileSize > 0) return compileAndMemory(compileSize, 0.25);
  for (int size : {1000, 10000})
    if (!skipCompile) QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--commands"), QString::number(size)});
  if (compileOnly) return 0;
  const bool tune = set == u"tune";
  // Voices and variants: the measuring set and the tuning set share none.
  const QStringList voices = !voicesArg.isEmpty() ? listArg(voicesArg)
                            : tune ? listArg(QStringLiteral("en-gb-x-gbclan+m1,en-us+f5,en-gb-x-gbcwmd+m7"))
                                  : listArg(QStringLiteral("en-us,en-gb+f3,en-gb-scotland+m2,en-029+f2,en-us-nyc+m4,"
                                                           "en-gb-x-rp+f4,en-us+klatt2"));
  const std::vector<int> speeds{140, 165, 190};

  std::vector<Condition> cells;
  if (cellsArg.isEmpty()) cellsArg = QStringLiteral(
      "none/0,none/500,none/1500,white30/0,white30/500,white30/1500,white20/0,white20/500,white20/1500,"
      "pink30/0,pink30/500,pink30/1500,pink20/0,pink20/500,pink20/1500");
  for (const QString& c : listArg(cellsArg)) {
    Condition k;
    const QString noise = c.section(u'/', 0, 0);
    k.leadMs = c.section(u'/', 1, 1).toInt();
    k.noise = noise.left(noise.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
    if (k.noise.isEmpty()) k.noise = noise;
    k.snr = noise.mid(k.noise.size()).toInt();
    cells.push_back(k);
  }

  QTemporaryDir tmp;
  if (qEnvironmentVariableIsSet("BENCH_KEEP")) {
    tmp.setAutoRemove(false);
    std::printf("material kept in %s\n", qPrintable(tmp.path()));
  }
  const QString feed = tmp.filePath(QStringLiteral("feed"));
  const QString stage = tmp.filePath(QStringLiteral("stage"));
  QDir().mkpath(feed);
  QDir().mkpath(stage);
  qputenv("KELMORI_AUDIO_IN", feed.toLocal8Bit());
  qputenv("KELMORI_AUDIO_NOISE_DB", "-60");

  // The grammar: 1,000 commands, the power and exit commands among them.
  std::vector<Item> items;
  for (const Builtin& b : kPowerCommands) items.push_back({b.name, b.phrase, b.spoken[tune ? 1 : 0]});
  for (const auto& c : speech_support::commandCorpus(1000 - int(items.size()))) items.push_back({c.name, c.phrase, c.spoken});
  std::vector<GrammarCommand> commands;
  for (const Item& i : items) commands.push_back({i.name, i.phrase});

  RecognizerOptions opts;
  opts.audioPace = pace;
  opts.sessionTimeoutMs = 60000;
  const long bareKb = residentKb();
  auto rec = Recognizer::createReal(opts);
  if (!rec->hasAudioInput()) {
    std::printf("no recogniser: %s\n", qPrintable(rec->errorText()));
    return 1;
  }
  const long loadedKb = residentKb();
  QElapsedTimer t;
  t.start();
  if (!rec->setCommands(commands) || !waitGrammar(*rec)) {
    std::printf("compile failed: %s\n", qPrintable(rec->errorText()));
    return 1;
  }
  std::printf("grammar compile, %zu commands: %.0f ms\n", commands.size(), double(t.nsecsElapsed()) / 1e6);
  std::printf("resident memory: %.1f MB before the recogniser, %.1f MB with the model, %.1f MB with the commands  "
              "[target < 150 MB]\n",
              bareKb / 1024.0, loadedKb / 1024.0, residentKb() / 1024.0);
  std::fflush(stdout);
  const PsGrammar psg = withPs ? writePsGrammar(items, tmp.path()) : PsGrammar{};

  // The utterances: the same ones in every cell. Measuring and tuning use
  // different commands (even and odd places of the corpus).
  struct Utterance {
    const Item* item;
    QString voice;
    int speed;
    std::vector<int16_t> speech;
  };
  std::vector<Utterance> utterances;
  const int nCorpus = int(items.size()) - int(std::size(kPowerCommands));
  for (int k = 0; k < perCell; ++k) {
    const Item* item;
    if (k % 7 == 3) item = &items[size_t(k / 7) % std::size(kPowerCommands)];
    else item = &items[std::size(kPowerCommands) + size_t(((k * 37) % (nCorpus / 2)) * 2 + (tune ? 1 : 0))];
    // Every seventh utterance is a power or exit command: the voice index
    // steps on by one more each round of seven, so that these commands are
    // said by every voice, not by one alone.
    const size_t voice = size_t(k + k / 7) % size_t(voices.size());
    Utterance u{item, voices[voice], speeds[size_t(k / voices.size()) % speeds.size()], {}};
    u.speech = speak(item->spoken, u.voice, u.speed, stage);
    if (u.speech.empty()) {
      std::printf("espeak-ng failed for voice %s\n", qPrintable(u.voice));
      return 1;
    }
    utterances.push_back(std::move(u));
  }

  std::printf("\nright command, %d utterances per cell (%lld voices x %zu speeds), set '%s'\n", perCell,
              qlonglong(voices.size()), speeds.size(), qPrintable(set));
  std::printf("%-14s %10s %10s %9s %9s\n", "cell", "kelmori", "ps_cont", "k-wrong", "falsePow");
  std::map<QString, Score> byVoice, byVoicePs;
  Score all, allPs;
  int falsePower = 0, powerSaid = 0, powerHeard = 0, utteranceNo = 0;
  double speechDb = 0;
  for (const Utterance& u : utterances) speechDb += 20.0 * std::log10(speech_support::speechRms(u.speech) / 32768.0);
  speechDb /= double(utterances.size());
  int cellNo = 0;
  for (const Condition& c : cells) {
    // The room's noise goes on between the utterances too (white, at the
    // cell's level): a fresh recogniser on a fresh feed for each cell.
    const QString cellFeed = feed + QStringLiteral("/cell%1").arg(++cellNo);
    QDir().mkpath(cellFeed);
    qputenv("KELMORI_AUDIO_IN", cellFeed.toLocal8Bit());
    qputenv("KELMORI_AUDIO_NOISE_DB", QByteArray::number(c.noise == u"none" ? -90.0 : speechDb - c.snr));
    rec.reset();
    rec = Recognizer::createReal(opts);
    rec->setCommands(commands);
    Score k, ps;
    int wrong = 0, cellFalsePower = 0;
    for (size_t i = 0; i < utterances.size(); ++i) {
      const Utterance& u = utterances[i];
      const QString name = QStringLiteral("u%1.wav").arg(++utteranceNo, 5, 10, QLatin1Char('0'));
      const QString staged = stage + u'/' + name;
      const std::vector<int16_t> sound = mix(u.speech, c, uint32_t(utteranceNo));
      speech_support::writeFeedWav(staged, sound);
      // Long enough for the feed to play the file and the decoder to catch
      // up even on a loaded machine: a decision that came late would be
      // counted against the next utterance.
      const int waitMs = int(double(sound.size()) * 1000.0 / kRate / pace) + 20000;
      QProcess* p = withPs ? startPs(psg, staged) : nullptr;
      if (rec->state() != ListenState::Listening) rec->startListening();
      QFile::copy(staged, cellFeed + QStringLiteral("/x.tmp"));
      QFile::rename(cellFeed + QStringLiteral("/x.tmp"), cellFeed + u'/' + name);
      const Heard h = waitDecision(*rec, waitMs, true);
      const bool ok = h.name == u.item->name;
      k.total++, k.right += ok;
      byVoice[u.voice].total++, byVoice[u.voice].right += ok;
      if (!ok && !h.name.isEmpty()) ++wrong;
      if (isPower(u.item->name)) ++powerSaid, powerHeard += ok;
      if (!ok && isPower(h.name)) ++falsePower, ++cellFalsePower;
      if (!ok && verbose)
        std::printf("  %s %s@%d: said \"%s\" heard \"%s\" as %s (%d)\n", qPrintable(c.label()), qPrintable(u.voice),
                    u.speed, qPrintable(u.item->spoken), qPrintable(h.text),
                    h.name.isEmpty() ? (h.done ? "nothing" : "no decision") : qPrintable(h.name), h.confidence);
      if (p) {
        QString heard;
        const bool psOk = psDecision(p, psg, &heard) == u.item->name;
        ps.total++, ps.right += psOk;
        byVoicePs[u.voice].total++, byVoicePs[u.voice].right += psOk;
      }
      if (!qEnvironmentVariableIsSet("BENCH_KEEP")) QFile::remove(staged);
      else {
        QFile m(tmp.filePath(QStringLiteral("manifest.txt")));
        if (m.open(QIODevice::Append))
          m.write((name + u'\t' + u.item->name + u'\t' + u.item->spoken + u'\t' + h.name + u'\t' + h.text + u'\n').toUtf8());
      }
    }
    all.total += k.total, all.right += k.right, allPs.total += ps.total, allPs.right += ps.right;
    std::printf("%-14s %9.1f%% %9.1f%% %9d %9d\n", qPrintable(c.label()), k.pct(), ps.pct(), wrong, cellFalsePower);
    std::fflush(stdout);
  }
  std::printf("%-14s %9.1f%% %9.1f%%\n", "all cells", all.pct(), allPs.pct());
  for (const QString& v : voices)
    std::printf("  voice %-22s %9.1f%% %9.1f%%\n", qPrintable(v), byVoice[v].pct(), byVoicePs[v].pct());
  std::printf("power/exit commands said: %d, heard: %d; raised without being said: %d\n", powerSaid, powerHeard,
              falsePower);

  // Sentences outside the grammar, by every voice, clean and in noise.
  qputenv("KELMORI_AUDIO_IN", feed.toLocal8Bit());
  qputenv("KELMORI_AUDIO_NOISE_DB", QByteArray::number(speechDb - 30));
  rec.reset();
  rec = Recognizer::createReal(opts);
  rec->setCommands(commands);
  int rejected = 0, oogTotal = 0, oogPower = 0;
  const QStringList oog = speech_support::outOfGrammar();
  const Condition oogCells[] = {{QStringLiteral("none"), 0, 500}, {QStringLiteral("white"), 20, 1500},
                                {QStringLiteral("pink"), 30, 500}};
  for (const Condition& c : oogCells)
    for (int v = 0; v < std::min(oogVoices, int(voices.size())); ++v)
      for (const QString& s : oog) {
        const QString name = QStringLiteral("o%1.wav").arg(++utteranceNo, 5, 10, QLatin1Char('0'));
        const std::vector<int16_t> sound = mix(speak(s, voices[v], 165, stage), c, uint32_t(utteranceNo));
        speech_support::writeFeedWav(stage + u'/' + name, sound);
        const int waitMs = int(double(sound.size()) * 1000.0 / kRate / pace) + 20000;
        if (rec->state() != ListenState::Listening) rec->startListening();
        QFile::rename(stage + u'/' + name, feed + u'/' + name);
        const Heard h = waitDecision(*rec, waitMs, true);
        ++oogTotal;
        if (h.name.isEmpty()) ++rejected;
        if (isPower(h.name)) ++oogPower;
        if (!h.name.isEmpty() && verbose)
          std::printf("  false: %s said \"%s\" heard \"%s\" as %s (%d)\n", qPrintable(voices[v]), qPrintable(s),
                      qPrintable(h.text), qPrintable(h.name), h.confidence);
      }
  std::printf("sentences outside the grammar rejected: %d of %d = %.1f%%  [target >= 90%%]; power/exit raised: %d\n",
              rejected, oogTotal, oogTotal ? 100.0 * rejected / oogTotal : 0.0, oogPower);
  std::printf("resident memory with the recogniser loaded: %.1f MB  [target < 150 MB]\n", residentKb() / 1024.0);
  std::fflush(stdout);
  rec.reset();

  // End of speech to the decision at real-time pace: 1 s of quiet noise,
  // the speech, then the same noise, from one file opened with the session.
  std::vector<double> delays;
  for (int k = 0; k < rounds; ++k) {
    const Utterance& u = utterances[size_t(k) % utterances.size()];
    const QString file = stage + QStringLiteral("/lat%1.wav").arg(k);
    const Condition quiet{QStringLiteral("white"), 40, 1000};
    speech_support::writeFeedWav(file, mix(u.speech, quiet, uint32_t(k)));
    size_t last = 0;
    for (size_t i = 0; i < u.speech.size(); ++i)
      if (std::abs(int(u.speech[i])) > 300) last = i;
    const double end = 1.0 + double(last + 1) / kRate;
    qputenv("KELMORI_AUDIO_IN", file.toLocal8Bit());
    RecognizerOptions real;
    real.sessionTimeoutMs = 60000;
    auto r = Recognizer::createReal(real);
    r->setCommands(commands);
    const auto start = Clock::now();
    r->startListening();
    const Heard h = waitDecision(*r, 20000, false);
    if (!h.done || h.name != u.item->name) {
      std::printf("  latency round %d: said \"%s\", not recognised (heard \"%s\")\n", k, qPrintable(u.item->spoken),
                  qPrintable(h.text));
      continue;
    }
    const double ms = std::chrono::duration<double, std::milli>(h.at - start).count() - end * 1000.0;
    delays.push_back(ms);
    if (verbose) std::printf("  latency round %d: %.0f ms\n", k, ms);
  }
  if (!delays.empty()) {
    std::sort(delays.begin(), delays.end());
    std::printf("end of speech to the decision, real-time pace: median %.0f ms, max %.0f ms over %zu  "
                "[target <= 350 ms]\n",
                delays[delays.size() / 2], delays.back(), delays.size());
  }
  return 0;
}
