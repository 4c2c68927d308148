// Voice training as a user meets it: each voice reads the 40 sentences of
// the Voice Command Training Wizard (its own training text, never a
// command) and the speech model is adapted to that voice; the same 60
// commands of a 1,000-command grammar are heard before and after, in three
// rooms: reverberant, white noise 30 dB under the speech and pink noise
// 20 dB under it, with 0.5-1.5 s of the same noise before each command.
// A user reads the training sentences in the room where the commands are
// said later, with the same microphone: so the sentences are read in each
// room (its reverberation, or its noise with segments and delays of their
// own, never those of a measured command) and each room gets the model
// trained there; --quiet-training reads them once in a quiet room for one
// model, as this benchmark first did. Every cell is heard by kelmori's
// recogniser and, on the same files, the same grammar and the same
// (shipped, then adapted) model, by pocketsphinx_continuous. Also:
// sentences outside the grammar rejected before and after, how long the
// training of 40 sentences takes (the longest of the three; also on two
// cores, under `taskset -c 0,1`), resident memory with the shipped and an
// adapted model.
//
//   bench_training [--voices LIST] [--per-cell N] [--jobs N] [--no-ps] [--verbose]
//                  [--quiet-training] [--passes N] [--mllr-first] [--tau T] [--no-cmn]
//                  [--adapt-variances] [--after-only]
//
// Voices: espeak-ng voice names ("en-gb+f4/p90": with pitch 90), or
// "festival:NAME" for Festival's voice NAME. Each voice runs in a process
// of its own (--jobs at once). Training, tuning and measuring material stay
// apart: the training sentences are the wizard's fixed ones, the commands
// measured are corpus commands. Ways of training (--passes: alignments
// with the adapted model, --mllr-first: MLLR before MAP, --tau: MAP's
// fixed tau, --no-cmn: the shipped cepstral mean start, --adapt-variances:
// MAP re-estimates the variances too) were compared on tuning voices that
// are not measured here (en-gb-scotland+m3, en-029+m1, en-gb-x-gbclan+m5;
// 30 commands per cell; right of 270 after training). With the variances
// re-estimated: one pass 240, 237 and 241 (three runs), two passes after
// MLLR 239, tau 2 240, tau 8 229, the recordings' cepstral mean 241 against
// 237 without. With the model's variances kept: 250 and 248 (two runs; the
// mixture weights, or they and the transitions, kept as well: 248; only the
// mixture weights kept 237, only the transitions 239); then two passes 258
// and 259, three 260, tau 2 249, tau 5 238. So the wizard trains with two
// passes, MAP's own Bayesian weights, the model's variances and the
// recordings' cepstral mean. A speech detector threshold taken from the
// recordings (RoomLevel::thresholdFor of their loud against their quiet
// 10 ms stretches: 2.4 in white noise, 3.0 in pink) heard worse in pink
// noise, 97/77/100% -> 87/70/0% (it no longer took en-gb-x-gbclan+m5's
// commands for speech), so the adapted model keeps the detector's default.
//
// Figures, RelWithDebInfo, a shared 8-core VM, 4 voices at once; 60
// commands per voice and cell (reverb: sox reverb 60 50 80), 9 sentences
// outside the grammar per room; training times are wall clock of the whole
// adaptation (sphinx_fe, bw in parts side by side, map_adapt, twice, and
// the check), "2 cores" under `taskset -c 0,1`; RSS of a fresh process
// holding the 1,000 commands after hearing one. "Before" is the shipped
// model (2026-12-18, load 9-11 from other developers' work); "after" the
// model trained as the wizard trains (2026-12-18, --after-only, beside a
// second run of this benchmark with --quiet-training: the training times
// are those of a machine twice as busy as it has cores):
//   right command %, kelmori before -> after (pocketsphinx_continuous before -> after)
//   voice                          reverb           white30          pink20            rejected      train s  2 cores  RSS MB
//   en-gb-scotland+m2              38->90 (5->72)   53->98 (2->95)   45->98 (15->98)   26/27->26/27  17.5     20.9     67.7->63.4
//   en-029+f2                      27->82 (3->63)   43->100 (8->95)  35->95 (10->97)   25/27->27/27  16.6     23.8     64.8->63.6
//   en-gb-x-rp+m3                  58->97 (12->83)  75->100 (15->97) 68->98 (23->95)   23/27->27/27  17.9     20.4     67.2->63.6
//   en-gb+f4/p90                   57->95 (5->83)   83->100 (20->100) 72->100 (25->98) 24/27->27/27  17.6     17.7     66.2->63.7
//   en-us-nyc+m4                   63->100 (12->88) 77->100 (13->98) 68->100 (22->97)  26/27->27/27  7.4      8.7      66.5->64.4
//   en-gb-x-gbclan+f1              57->92 (8->80)   72->100 (23->98) 58->98 (25->95)   24/27->26/27  8.8      8.7      65.1->63.1
//   festival:kal_diphone           93->100 (43->80) 98->100 (67->100) 97->100 (73->100) 22/27->26/27 7.2      8.2      64.2->64.0
//   festival:cmu_us_slt_arctic_hts 93->98 (48->88)  98->100 (53->100) 40->98 (60->98)  24/27->27/27  8.5      10.6     64.4->64.2
// The same day, after training with the variances re-estimated and one
// pass: reverb 77/70/90/90/100/87/100/97, white 93/95/100/100/100/95/100/100,
// pink 87/90/97/97/100/90/100/100 (15 of 24 cells at 95% or more); with
// the variances kept and one pass: 20 of 24.
// Targets: after training >= 95% in every cell for every voice (met in 21
// of 24 cells, 15 when the sentences were read in a quiet room, 8 before
// the variances were kept: not met; the misses are reverb for the
// Scottish, the Caribbean and the gbclan voice at 90, 82 and 92%;
// pocketsphinx_continuous with the same adapted model hears reverb worse
// still, 63-88%, so the model, not kelmori's decision, falls short there);
// rejection not worse (met: 194/216 -> 213/216); training < 60 s on two
// cores (met: at most 23.8 s on a machine twice as busy as it has cores,
// 3.4 s with one pass and no second benchmark); memory within 10% (met:
// -6.4% to -0.3%).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <map>
#include <random>

#include "../../tests/agent/support/speech_corpus.h"
#include "agent/AudioWav.h"
#include "agent/JsgfGrammar.h"
#include "agent/Pronunciation.h"
#include "agent/Recognizer.h"
#include "agent/SpeakerAdaptation.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"
#include "agent/SphinxGrammar.h"
#include "agent/TrainingText.h"
#include "agent/VoicePhrase.h"

#include <sphinxbase/fsg_model.h>

using namespace agent;

namespace {

constexpr int kRate = 16000;
constexpr double kPace = 4.0;  // the feed plays the files this much faster than real time

const char* const kDefaultVoices =
    "en-gb-scotland+m2,en-029+f2,en-gb-x-rp+m3,en-gb+f4/p90,en-us-nyc+m4,en-gb-x-gbclan+f1,"
    "festival:kal_diphone,festival:cmu_us_slt_arctic_hts";

long residentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return -1;
}

// ---- Sound ----

bool run(const QString& program, const QStringList& args) { return QProcess::execute(program, args) == 0; }

// 16 kHz mono 16-bit of any WAV file sox reads, with sox effects after.
std::vector<int16_t> convert(const QString& in, const QString& out, const QStringList& effects = {}) {
  if (!run(QStringLiteral("sox"), QStringList{QStringLiteral("-V1"), in, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                              QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), out} +
                                      effects))
    return {};
  return AudioWav::read(out).samples;
}

// `voice` says `text`: see the head comment for the voice names.
std::vector<int16_t> speak(const QString& text, const QString& voice, int speed, const QString& dir) {
  const QString raw = dir + QStringLiteral("/raw.wav"), out = dir + QStringLiteral("/said.wav");
  if (voice.startsWith(QStringLiteral("festival:"))) {
    const QString in = dir + QStringLiteral("/say.txt");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(text.toUtf8());
    f.close();
    if (!run(QStringLiteral("text2wave"),
             {QStringLiteral("-eval"), QStringLiteral("(voice_%1)").arg(voice.mid(9)), in, QStringLiteral("-o"), raw}))
      return {};
  } else {
    QStringList args{QStringLiteral("-v"), voice.section(u'/', 0, 0), QStringLiteral("-s"), QString::number(speed)};
    if (voice.contains(QStringLiteral("/p"))) args << QStringLiteral("-p") << voice.section(QStringLiteral("/p"), 1);
    if (!run(QStringLiteral("espeak-ng"), args << QStringLiteral("-w") << raw << text)) return {};
  }
  return convert(raw, out);
}

// A room with hard walls: sox's reverb on the speech (its tail kept).
std::vector<int16_t> reverberate(const std::vector<int16_t>& s, const QString& dir) {
  const QString in = dir + QStringLiteral("/dry.wav");
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(AudioWav::pcm(s, kRate, 1, 16));
  f.close();
  return convert(in, dir + QStringLiteral("/wet.wav"),
                 {QStringLiteral("gain"), QStringLiteral("-4"), QStringLiteral("pad"), QStringLiteral("0"),
                  QStringLiteral("0.6"), QStringLiteral("reverb"), QStringLiteral("60"), QStringLiteral("50"),
                  QStringLiteral("80")});
}



// A room the commands are said in.
struct Room {
  const char* label;
  const char* noise;  // "reverb" (no noise but ±1-bit dither), "white", "pink"
  int snr;            // dB of noise under the speech
};
const Room kRooms[] = {{"reverb", "reverb", 0}, {"white30", "white", 30}, {"pink20", "pink", 20}};

// What a command sounds like in a room, with 0.5-1.5 s of the room before.
std::vector<int16_t> inRoom(const std::vector<int16_t>& speech, const Room& room, uint32_t seed, const QString& dir) {
  const int leadMs = 500 + int(seed * 2654435761u % 1001u);
  if (QLatin1String(room.noise) == u"reverb")
    return speech_support::mix(reverberate(speech, dir), {QStringLiteral("none"), 0, leadMs}, seed);
  return speech_support::mix(speech, {QLatin1String(room.noise), room.snr, leadMs}, seed);
}

// ---- The grammar: 1,000 commands ----

struct Item {
  QString name, phrase, spoken;
};

std::vector<Item> grammarItems() {
  std::vector<Item> items;
  for (const auto& c : speech_support::commandCorpus(1000)) items.push_back({c.name, c.phrase, c.spoken});
  return items;
}

std::vector<GrammarCommand> grammarCommands(const std::vector<Item>& items) {
  std::vector<GrammarCommand> out;
  for (const Item& i : items) out.push_back({i.name, i.phrase});
  return out;
}

// Sentences outside the grammar; none of them is training material.
QStringList notInGrammar() {
  QStringList out;
  const QStringList training = TrainingText::commandTrainingList({}, 40);
  for (const QString& s : speech_support::outOfGrammar()) {
    bool read = false;
    for (const QString& t : training) read = read || t.toLower().contains(s.toLower());
    if (!read) out << s;
  }
  return out;
}

// ---- kelmori's recogniser ----

struct Heard {
  bool done = false;
  QString name;  // "" when not recognised
  QString text;
};

Heard waitDecision(Recognizer& r, int timeoutMs) {
  Heard h;
  QEventLoop loop;
  QObject ctx;
  QObject::connect(&r, &Recognizer::recognized, &ctx, [&](const QString& n, const QString& t, int) {
    h = {true, n, t};
    loop.quit();
  });
  QObject::connect(&r, &Recognizer::notRecognized, &ctx, [&](const QString& t) {
    h = {true, QString(), t};
    loop.quit();
  });
  QObject::connect(&r, &Recognizer::listeningEnded, &ctx, [&] {
    if (!h.done) r.startListening();  // nobody spoke for too long: listen on
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return h;
}

bool waitGrammar(Recognizer& r) {
  bool ok = !r.grammarPending();
  if (ok) return true;
  QEventLoop loop;
  QObject ctx;
  QObject::connect(&r, &Recognizer::grammarReady, &ctx, [&](bool good) {
    ok = good;
    loop.quit();
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  return ok;
}

// A recogniser on a feed folder of its own, with the room's noise between
// the utterances, the 1,000 commands compiled.
std::unique_ptr<Recognizer> listener(const QString& feed, double noiseDb, const std::vector<GrammarCommand>& commands) {
  QDir().mkpath(feed);
  qputenv("KELMORI_AUDIO_IN", feed.toLocal8Bit());
  qputenv("KELMORI_AUDIO_NOISE_DB", QByteArray::number(noiseDb));
  RecognizerOptions o;
  o.audioPace = kPace;
  o.sessionTimeoutMs = 60000;
  auto r = Recognizer::createReal(o);
  if (!r->hasAudioInput() || !r->setCommands(commands) || !waitGrammar(*r)) return nullptr;
  return r;
}

// Plays `sound` into the feed and waits for the decision.
Heard hear(Recognizer& r, const QString& feed, const QString& staged) {
  const int waitMs = int(double(AudioWav::read(staged).samples.size()) * 1000.0 / kRate / kPace) + 20000;
  if (r.state() != ListenState::Listening) r.startListening();
  const QString name = QFileInfo(staged).fileName();
  QFile::copy(staged, feed + QStringLiteral("/x.tmp"));
  QFile::rename(feed + QStringLiteral("/x.tmp"), feed + u'/' + name);
  return waitDecision(r, waitMs);
}

// ---- pocketsphinx_continuous with the same grammar and model ----

struct PsGrammar {
  QString fsg, dict;
  std::vector<VoicePhrase> phrases;
  QStringList names;
  QSet<QString> fillers;
  bool isFiller(const QString& w) const { return JsgfGrammar::isGarbageWord(w) || fillers.contains(w); }
};

// The grammar kelmori builds (commands, rejection loop, filler words) as an
// FSG file, with a dictionary of the same pronunciations.
PsGrammar writePsGrammar(const std::vector<Item>& items, const QString& dir) {
  PsGrammar g;
  QSet<QString> used;
  for (const Item& i : items) {
    g.phrases.push_back(VoicePhrase::parse(i.phrase));
    g.names << i.name;
    for (const QString& w : g.phrases.back().words()) used.insert(w);
  }
  QString error;
  auto engine = SphinxEngine::create(SphinxSettings{}, &error);
  if (!engine) return g;
  for (const auto& [w, phones] : engine->lookupDictionary(JsgfGrammar::fillerWords()))
    if (!used.contains(w) && !w.contains(u'(')) g.fillers.insert(w);
  QByteArray text;
  for (const QString& w : JsgfGrammar::garbageWords()) text += (w + u' ' + JsgfGrammar::garbagePhones(w) + u'\n').toUtf8();
  QSet<QString> missing = used;
  QHash<QString, QStringList> alternates;
  for (const auto& [w, phones] : engine->lookupDictionary(QStringList(used.begin(), used.end()) +
                                                          QStringList(g.fillers.begin(), g.fillers.end()))) {
    text += (w + u' ' + phones + u'\n').toUtf8();
    missing.remove(w);
    if (w.contains(u'(')) alternates[w.section(u'(', 0, 0)] << w;
  }
  const QStringList lacking(missing.begin(), missing.end());
  const QStringList phones = Pronunciation::phonesFor(lacking);
  for (qsizetype i = 0; i < lacking.size() && i < phones.size(); ++i)
    if (!phones[i].isEmpty()) text += (lacking[i] + u' ' + phones[i] + u'\n').toUtf8();
  FsgTuning t;
  t.languageWeight = engine->languageWeight();
  const QStringList fillers(g.fillers.begin(), g.fillers.end());
  fsg_model_t* fsg = SphinxGrammar::build(g.phrases, engine->logmath(), t, fillers,
                                          [&](const QString& w) { return alternates.value(w); });
  g.fsg = dir + QStringLiteral("/commands.fsg");
  g.dict = dir + QStringLiteral("/commands.dict");
  if (fsg) {
    fsg_model_writefile(fsg, QFile::encodeName(g.fsg).constData());
    fsg_model_free(fsg);
  }
  QFile df(g.dict);
  if (df.open(QIODevice::WriteOnly)) df.write(text);
  return g;
}

QProcess* startPs(const PsGrammar& g, const QString& model, const QString& wav) {
  auto* p = new QProcess;
  p->start(QStringLiteral("pocketsphinx_continuous"),
           {QStringLiteral("-hmm"), model, QStringLiteral("-dict"), g.dict, QStringLiteral("-fsg"), g.fsg,
            QStringLiteral("-infile"), wav, QStringLiteral("-logfn"), QStringLiteral("/dev/null")});
  return p;
}

// The command of the first utterance pocketsphinx_continuous printed that
// holds a real word, matched as kelmori matches ("" when none).
QString psDecision(QProcess* p, const PsGrammar& g) {
  p->waitForFinished(120000);
  const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  delete p;
  for (const QString& line : lines) {
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return g.isFiller(w); })) continue;
    int best = 0, which = -1;
    for (size_t i = 0; i < g.phrases.size(); ++i) {
      const int s = g.phrases[i].match(words, [&](const QString& w) { return g.isFiller(w); });
      if (s > best) best = s, which = int(i);
    }
    return which >= 0 ? g.names[which] : QString();
  }
  return {};
}

// ---- One voice ----

struct Said {
  const Item* item;
  std::vector<int16_t> speech;
};

struct Tally {
  int right = 0, total = 0;
  void add(bool ok) { ++total, right += ok; }
};

// The commands in every room and the sentences outside the grammar, heard
// with the model of the user's place `placeFor` names for the room ("" the
// shipped one); one line per figure on stdout.
void measure(const char* phase, const std::function<QString(const Room&)>& placeFor, const std::vector<Said>& said,
             const QStringList& oog, const QString& voice, const std::vector<Item>& items, const PsGrammar* ps,
             const QString& dir, bool verbose) {
  const std::vector<GrammarCommand> commands = grammarCommands(items);
  const QString stage = dir + QStringLiteral("/stage");
  QDir().mkpath(stage);
  static int feedNo = 0;
  double speechDb = 0;
  for (const Said& s : said) speechDb += 20.0 * std::log10(speech_support::speechRms(s.speech) / 32768.0);
  speechDb /= double(std::max<size_t>(1, said.size()));
  Tally rejected;
  for (const Room& room : kRooms) {
    const bool noisy = QLatin1String(room.noise) != u"reverb";
    SpeakerModel::setPlace(placeFor(room));
    const QString model = SpeakerModel::folderInUse();
    const QString feed = dir + QStringLiteral("/feed%1").arg(++feedNo);
    auto r = listener(feed, noisy ? speechDb - room.snr : -90.0, commands);
    if (!r) {
      std::printf("ERROR %s: no recogniser\n", phase);
      return;
    }
    Tally k, p;
    uint32_t seed = 0;
    for (const Said& s : said) {
      const QString staged = stage + QStringLiteral("/%1-%2.wav").arg(room.label).arg(++seed, 3, 10, QLatin1Char('0'));
      speech_support::writeFeedWav(staged, inRoom(s.speech, room, seed * 7919u + uint32_t(room.snr), stage));
      QProcess* psRun = ps ? startPs(*ps, model, staged) : nullptr;
      const Heard h = hear(*r, feed, staged);
      k.add(h.name == s.item->name);
      if (verbose && h.name != s.item->name)
        std::fprintf(stderr, "  %s %s %s: said \"%s\" heard \"%s\" as %s\n", qPrintable(voice), phase, room.label,
                     qPrintable(s.item->spoken), qPrintable(h.text),
                     h.name.isEmpty() ? (h.done ? "nothing" : "no decision") : qPrintable(h.name));
      if (psRun) p.add(psDecision(psRun, *ps) == s.item->name);
      QFile::remove(staged);
    }
    std::printf("CELL\t%s\t%s\t%d\t%d\t%d\t%d\n", phase, room.label, k.right, k.total, p.right, p.total);
    // Sentences outside the grammar in the same room.
    for (const QString& sentence : oog) {
      const QString staged = stage + QStringLiteral("/oog-%1-%2.wav").arg(room.label).arg(++seed, 3, 10, QLatin1Char('0'));
      const std::vector<int16_t> speech = speak(sentence, voice, 165, stage);
      if (speech.empty()) continue;
      speech_support::writeFeedWav(staged, inRoom(speech, room, seed * 7919u, stage));
      const Heard h = hear(*r, feed, staged);
      rejected.add(h.name.isEmpty());
      if (verbose && !h.name.isEmpty())
        std::fprintf(stderr, "  %s %s %s: \"%s\" taken for %s\n", qPrintable(voice), phase, room.label,
                     qPrintable(sentence), qPrintable(h.name));
      QFile::remove(staged);
    }
    std::fflush(stdout);
  }
  std::printf("REJECT\t%s\t%d\t%d\n", phase, rejected.right, rejected.total);
}

// How the models are trained (the wizard's defaults unless the command
// line says otherwise).
AdaptationOptions trainingOptions;
// Training material as the benchmark's first version recorded it: read in
// a quiet room, whatever room the commands are said in.
bool quietTraining = false;
// Only the trained models are heard (when comparing ways of training).
bool afterOnly = false;

// The command-line arguments that hand the above to a child process.
QStringList trainingArgs() {
  QStringList a{QStringLiteral("--passes"), QString::number(trainingOptions.passes), QStringLiteral("--tau"),
                QString::number(trainingOptions.mapTau)};
  if (trainingOptions.mllrBeforeMap) a << QStringLiteral("--mllr-first");
  if (!trainingOptions.cmnFromRecordings) a << QStringLiteral("--no-cmn");
  if (trainingOptions.adaptVariances) a << QStringLiteral("--adapt-variances");
  if (quietTraining) a << QStringLiteral("--quiet-training");
  if (afterOnly) a << QStringLiteral("--after-only");
  return a;
}

// Trains the user's model of `place` from the sentences; the time taken
// in ms, or -1 (the reason on stdout).
double train(const QString& place, const std::vector<TrainingSentence>& sentences) {
  SpeakerAdaptation adaptation;
  AdaptationOptions o = trainingOptions;
  o.place = place;
  bool ok = false;
  QString why;
  QEventLoop loop;
  QObject::connect(&adaptation, &SpeakerAdaptation::finished, &loop, [&](bool good, const QString& error) {
    ok = good;
    why = error;
    loop.quit();
  });
  QElapsedTimer t;
  t.start();
  if (!adaptation.start(o, sentences)) {
    std::printf("ERROR training: %s\n", qPrintable(adaptation.errorText()));
    return -1;
  }
  loop.exec();
  const double ms = double(t.nsecsElapsed()) / 1e6;
  if (!ok) std::printf("ERROR training: %s\n", qPrintable(why));
  return ok ? ms : -1;
}

std::vector<TrainingSentence> readTrainingList(const QString& dir) {
  std::vector<TrainingSentence> out;
  QFile f(dir + QStringLiteral("/training.list"));
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
    out.push_back({dir + u'/' + line.section(u'\t', 0, 0), line.section(u'\t', 1)});
  return out;
}

// The resident memory of a process holding the recogniser with the 1,000
// commands and the model of `place` ("" the shipped one), after hearing one
// command.
int memoryOnly(const QString& place, const QString& wav) {
  SpeakerModel::setPlace(place);
  QTemporaryDir tmp;
  const std::vector<Item> items = grammarItems();
  const QString feed = tmp.filePath(QStringLiteral("feed"));
  auto r = listener(feed, -90, grammarCommands(items));
  if (!r) return 1;
  if (!wav.isEmpty()) hear(*r, feed, wav);
  std::printf("MEMORY\t%ld\n", residentKb());
  return 0;
}

int voiceRun(const QString& voice, int voiceNo, int perCell, bool withPs, bool verbose) {
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench-training-XXXXXX"));
  const QString dir = tmp.path();
  const QString stage = dir + QStringLiteral("/stage");
  QDir().mkpath(stage);
  const std::vector<Item> items = grammarItems();

  // Training material: the wizard's 40 sentences, read as a user reads
  // them: in the room the commands are said in later (its own noise
  // segments and reverberation, never a measured command), one model per
  // room. With --quiet-training: read in a quiet room, one model for all.
  const QStringList sentences = TrainingText::commandTrainingList({}, 40);
  std::vector<std::vector<int16_t>> read;
  for (const QString& sentence : sentences) {
    read.push_back(speak(sentence, voice, 165, stage));
    if (read.back().empty()) {
      std::printf("ERROR the synthesiser cannot say \"%s\"\n", qPrintable(sentence));
      return 1;
    }
  }
  const auto record = [&](const QString& folder, const Room* room) {
    QDir().mkpath(folder);
    std::vector<TrainingSentence> training;
    QFile list(folder + QStringLiteral("/training.list"));
    if (!list.open(QIODevice::WriteOnly)) return training;
    for (int i = 0; i < sentences.size(); ++i) {
      const QString name = QStringLiteral("t%1.wav").arg(i, 2, 10, QLatin1Char('0'));
      // Seeds far from the measuring ones: other noise, another lead.
      const uint32_t seed = 1000003u + uint32_t(i) * 104729u;
      speech_support::writeFeedWav(folder + u'/' + name, room ? inRoom(read[size_t(i)], *room, seed, stage)
                                                              : speech_support::mix(read[size_t(i)],
                                                                                    {QStringLiteral("white"), 45, 333},
                                                                                    uint32_t(i)));
      training.push_back({folder + u'/' + name, sentences[i]});
      list.write((name + u'\t' + sentences[i] + u'\n').toUtf8());
    }
    return training;
  };

  // Measuring material: commands of the grammar, another share per voice,
  // at three speeds.
  std::vector<Said> said;
  for (int k = 0; k < perCell; ++k) {
    const Item& item = items[size_t((voiceNo * 97 + k * 13) % int(items.size()))];
    said.push_back({&item, speak(item.spoken, voice, 145 + 20 * (k % 3), stage)});
    if (said.back().speech.empty()) return 1;
  }
  const QStringList oog = notInGrammar();
  const PsGrammar ps = withPs ? writePsGrammar(items, dir) : PsGrammar{};

  if (!afterOnly)
    measure("before", [](const Room&) { return QString(); }, said, oog, voice, items, withPs ? &ps : nullptr, dir,
          verbose);

  // One model per room (or one for all), each trained as the wizard does.
  std::map<QString, QString> places;
  QString lastFolder, place;
  for (const Room& room : kRooms) {
    const QString label = quietTraining ? QStringLiteral("quiet") : QLatin1String(room.label);
    if (places.count(label)) continue;
    lastFolder = dir + QStringLiteral("/train-") + label;
    place = dir + QStringLiteral("/user-") + label + u'/';
    QDir().mkpath(place);
    const double ms = train(place, record(lastFolder, quietTraining ? nullptr : &room));
    std::printf("TRAIN\tall\t%.0f\n", ms);
    std::fflush(stdout);
    if (ms < 0) return 1;
    places[label] = place;
  }
  // The (last) training again on two cores only, in a process of its own.
  QProcess two;
  two.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), QStringLiteral("0,1"),
                                                   QCoreApplication::applicationFilePath(), QStringLiteral("--train-only"),
                                                   lastFolder} +
                                           trainingArgs());
  two.waitForFinished(600000);
  std::printf("%s", two.readAllStandardOutput().constData());

  measure("after",
          [&](const Room& room) { return places[quietTraining ? QStringLiteral("quiet") : QLatin1String(room.label)]; },
          said, oog, voice, items, withPs ? &ps : nullptr, dir, verbose);

  // Resident memory, each model in a fresh process.
  const QString probe = stage + QStringLiteral("/probe.wav");
  speech_support::writeFeedWav(probe, speech_support::mix(said.front().speech, {QStringLiteral("none"), 0, 500}, 1));
  for (const auto& [label, where] : {std::pair{"before", QString()}, std::pair{"after", place}}) {
    QProcess m;
    m.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), where, probe});
    m.waitForFinished(300000);
    const QString out = QString::fromUtf8(m.readAllStandardOutput()).trimmed();
    std::printf("MEMORY\t%s\t%s\n", label, qPrintable(out.section(u'\t', 1)));
  }
  return 0;
}

// ---- The table ----

struct VoiceResult {
  std::map<QString, std::map<QString, std::pair<Tally, Tally>>> cells;  // phase → room → (kelmori, ps)
  std::map<QString, Tally> rejected;                                   // phase → rejected
  double trainMs = -1, trainTwoMs = -1;
  long memBefore = -1, memAfter = -1;
  QStringList errors;
};

VoiceResult parse(const QString& out) {
  VoiceResult r;
  for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(u'\t');
    if (f[0] == u"CELL" && f.size() >= 7) {
      auto& c = r.cells[f[1]][f[2]];
      c.first = {f[3].toInt(), f[4].toInt()};
      c.second = {f[5].toInt(), f[6].toInt()};
    } else if (f[0] == u"REJECT" && f.size() >= 4) {
      r.rejected[f[1]] = {f[2].toInt(), f[3].toInt()};
    } else if (f[0] == u"TRAIN" && f.size() >= 3) {
      double& ms = f[1] == u"all" ? r.trainMs : r.trainTwoMs;  // the longest training
      ms = std::max(ms, f[2].toDouble());
    } else if (f[0] == u"MEMORY" && f.size() >= 3) {
      (f[1] == u"before" ? r.memBefore : r.memAfter) = f[2].toLong();
    } else if (line.startsWith(QStringLiteral("ERROR"))) {
      r.errors << line;
    }
  }
  return r;
}

QString pct(const Tally& t) { return t.total ? QString::number(100.0 * t.right / t.total, 'f', 0) : QStringLiteral("-"); }

void printTable(const QStringList& voices, const std::vector<VoiceResult>& results, int perCell) {
  std::printf("\nright command of %d per cell, kelmori before -> after training (pocketsphinx_continuous before -> after), %%\n",
              perCell);
  std::printf("%-32s", "voice");
  for (const Room& room : kRooms) std::printf(" %-20s", room.label);
  std::printf(" %-11s %7s %7s %13s\n", "rejected", "train s", "2 cores", "RSS MB");
  for (size_t v = 0; v < results.size(); ++v) {
    const VoiceResult& r = results[v];
    std::printf("%-32s", qPrintable(voices[int(v)]));
    for (const Room& room : kRooms) {
      const auto& b = r.cells.count(QStringLiteral("before")) ? r.cells.at(QStringLiteral("before")) : decltype(r.cells)::mapped_type{};
      const auto& a = r.cells.count(QStringLiteral("after")) ? r.cells.at(QStringLiteral("after")) : decltype(r.cells)::mapped_type{};
      const QString key = QLatin1String(room.label);
      const auto cb = b.count(key) ? b.at(key) : std::pair<Tally, Tally>{};
      const auto ca = a.count(key) ? a.at(key) : std::pair<Tally, Tally>{};
      std::printf(" %-20s", qPrintable(QStringLiteral("%1->%2 (%3->%4)").arg(pct(cb.first), pct(ca.first), pct(cb.second),
                                                                            pct(ca.second))));
    }
    const Tally rb = r.rejected.count(QStringLiteral("before")) ? r.rejected.at(QStringLiteral("before")) : Tally{};
    const Tally ra = r.rejected.count(QStringLiteral("after")) ? r.rejected.at(QStringLiteral("after")) : Tally{};
    std::printf(" %-11s %7.1f %7.1f %6.1f->%5.1f\n",
                qPrintable(QStringLiteral("%1/%2->%3/%4").arg(rb.right).arg(rb.total).arg(ra.right).arg(ra.total)),
                r.trainMs / 1000, r.trainTwoMs / 1000, r.memBefore / 1024.0, r.memAfter / 1024.0);
    for (const QString& e : r.errors) std::printf("    %s\n", qPrintable(e));
  }
  std::printf("targets: after training >= 95%% in every cell for every voice; rejection not worse; training < 60 s on "
              "two cores; memory within 10%%\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString voicesArg = QLatin1String(kDefaultVoices);
  int perCell = 60, jobs = 3;
  bool withPs = true, verbose = false;
  enum class Mode { Table, Voice, TrainOnly, Memory } mode = Mode::Table;
  QString voice, dir, place, probe;
  int voiceNo = 0;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    auto next = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
    if (a == "--voices") voicesArg = next();
    else if (a == "--per-cell") perCell = next().toInt();
    else if (a == "--jobs") jobs = std::max(1, next().toInt());
    else if (a == "--no-ps") withPs = false;
    else if (a == "--verbose") verbose = true;
    else if (a == "--passes") trainingOptions.passes = next().toInt();
    else if (a == "--tau") trainingOptions.mapTau = next().toDouble();
    else if (a == "--mllr-first") trainingOptions.mllrBeforeMap = true;
    else if (a == "--no-cmn") trainingOptions.cmnFromRecordings = false;
    else if (a == "--adapt-variances") trainingOptions.adaptVariances = true;
    else if (a == "--quiet-training") quietTraining = true;
    else if (a == "--after-only") afterOnly = true;
    else if (a == "--train-only") mode = Mode::TrainOnly, dir = next();
    else if (a == "--memory") mode = Mode::Memory, place = next(), probe = next();
    else if (a == "--voice") mode = Mode::Voice, voice = next(), voiceNo = next().toInt();
  }
  if (mode == Mode::Voice) return voiceRun(voice, voiceNo, perCell, withPs, verbose);
  if (mode == Mode::Memory) return memoryOnly(place, probe);
  if (mode == Mode::TrainOnly) {
    // A voice's training again, in a process of its own (under taskset).
    QTemporaryDir trained;
    const double ms = train(trained.path() + u'/', readTrainingList(dir));
    std::printf("TRAIN\ttwo\t%.0f\n", ms);
    return ms < 0;
  }

  // Each voice in a process of its own, `jobs` at once.
  const QStringList voices = voicesArg.split(u',', Qt::SkipEmptyParts);
  std::vector<VoiceResult> results(size_t(voices.size()));
  std::vector<std::unique_ptr<QProcess>> running(size_t(voices.size()));
  int next = 0, done = 0;
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  std::function<void()> launch = [&] {
    while (next < voices.size() && next - done < jobs) {
      const int v = next++;
      auto& p = running[size_t(v)];
      p = std::make_unique<QProcess>();
      p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      QStringList args{QStringLiteral("--voice"), voices[v], QString::number(v), QStringLiteral("--per-cell"),
                       QString::number(perCell)};
      if (!withPs) args << QStringLiteral("--no-ps");
      if (verbose) args << QStringLiteral("--verbose");
      args << trainingArgs();
      QObject::connect(p.get(), &QProcess::finished, &loop, [&, v] {
        const QString out = QString::fromUtf8(running[size_t(v)]->readAllStandardOutput());
        results[size_t(v)] = parse(out);
        std::printf("--- %s (%.0f s)\n%s", qPrintable(voices[v]), clock.elapsed() / 1000.0, qPrintable(out));
        std::fflush(stdout);
        ++done;
        if (done == voices.size()) loop.quit();
        else launch();
      });
      p->start(QCoreApplication::applicationFilePath(), args);
    }
  };
  launch();
  if (!voices.isEmpty()) loop.exec();
  printTable(voices, results, perCell);
  return 0;
}
