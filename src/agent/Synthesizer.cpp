/*
 * Runs the espeak-ng calls as tasks on one worker thread, which takes them in order from a queue
 * guarded by a mutex. The worker starts the engine before its first task, so tasks read the ready
 * flag, sample rate and data path without a lock. Questions such as ready() block the caller on a
 * future, while the two synthesize methods return a shared job whose done flag is set last. For
 * text, runJob cuts the pieces into runs of one tone, and onSynth appends each run's audio and
 * bookmarks to the job.
 */
#include "agent/Synthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cstring>
#include <future>

namespace agent {

namespace {

// What the engine's callback fills during one espeak_Synth call.
struct Accumulator {
  SynthJob* job = nullptr;
  int64_t base = 0;  // samples before this call
  int sampleRate = 22050;
  std::vector<int> numbers;  // the run's bookmarks, in order (the engine's names are not stable)
  // Index of the next number to hand out; after the call, the numbers from here on are the marks
  // the engine did not report.
  int marksSeen = 0;
};

// The engine calls this during espeak_Synth with each chunk of audio; the Accumulator arrives
// through the events' user_data. Returning 1 makes the engine stop, so a cancelled job ends at the
// next chunk.
int onSynth(short* wav, int count, espeak_EVENT* events) {
  auto* acc = events ? static_cast<Accumulator*>(events->user_data) : nullptr;
  if (!acc) return 0;
  for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_MARK && acc->marksSeen < int(acc->numbers.size())) {
      // audio_position is in milliseconds from the start of this call. With base 22050 at 22050
      // Hz, a mark at 500 ms lands on sample 22050 + 11025 = 33075. The product needs 64 bits: it
      // passes the 32-bit limit after about 97 seconds.
      const int64_t at = acc->base + int64_t(e->audio_position) * acc->sampleRate / 1000;
      acc->job->result.marks.push_back({at, acc->numbers[size_t(acc->marksSeen)]});
      ++acc->marksSeen;
    }
  }
  if (wav && count > 0) acc->job->result.samples.insert(acc->job->result.samples.end(), wav, wav + count);
  return acc->job->cancelled.load() ? 1 : 0;
}

// Whisper replaces the variant but keeps the language and a female voice: "en-us+f3" becomes
// "en-us+whisperf", "en-us+m3" or plain "en-us" becomes "en-us+whisper".
QString voiceForTone(const QString& voice, Tone tone) {
  if (tone != Tone::Whisper) return voice;
  const qsizetype plus = voice.indexOf(u'+');
  const QString lang = plus < 0 ? voice : voice.left(plus);
  const bool female = plus >= 0 && voice.mid(plus + 1).startsWith(u'f');
  return lang + (female ? QStringLiteral("+whisperf") : QStringLiteral("+whisper"));
}

// The engine's name for a voice "language+variant": the language's best
// voice file (its identifier), then the variant. Empty when there is none.
QString resolveVoice(const QString& voice) {
  const qsizetype plus = voice.indexOf(u'+');
  const QByteArray lang = (plus < 0 ? voice : voice.left(plus)).toLower().toUtf8();
  const QString variant = plus < 0 ? QString() : voice.mid(plus);
  QString best;
  // Above any priority a byte can hold, so the first match is taken; a lower number is better, and
  // a tie keeps the earlier voice.
  int bestPriority = 1000;
  for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
    const char* ident = (*v)->identifier;
    if (!ident || std::strncmp(ident, "mb/", 3) == 0) continue;  // mbrola voices need more than espeak-ng
    // The languages field packs its entries back to back: a priority byte, then a zero-terminated
    // name. A zero in the priority's place ends the list.
    for (const char* l = (*v)->languages; l && *l;) {
      const int priority = static_cast<unsigned char>(*l);
      const char* name = l + 1;
      if (qstricmp(name, lang.constData()) == 0 && priority < bestPriority) {
        bestPriority = priority;
        best = QString::fromUtf8(ident);
      }
      l = name + std::strlen(name) + 1;
    }
  }
  return best.isEmpty() ? QString() : best + variant;
}

}  // namespace

Synthesizer& Synthesizer::instance() {
  static Synthesizer s;
  return s;
}

// Started in the body, not the initialiser list: worker_ is declared before the mutex, queue and
// flags that run() uses, so they must be constructed first.
Synthesizer::Synthesizer() { worker_ = std::thread([this] { run(); }); }

Synthesizer::~Synthesizer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, or the worker could test the flag, miss the change and then sleep
    // through the notification.
    quit_ = true;
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void Synthesizer::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void Synthesizer::run() {
  // In synchronous mode espeak_Synth returns only after its last callback, so an Accumulator can
  // live on the stack. DONT_EXIT makes a failed start return an error instead of ending the
  // process.
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate > 0) {
    ready_ = true;
    sampleRate_ = rate;
    espeak_SetSynthCallback(onSynth);
    const char* path = nullptr;
    espeak_Info(&path);
    if (path) dataPath_ = QString::fromLocal8Bit(path);
  }
  // Runs even when the engine did not start, as callers blocked on a future still need their
  // answer.
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
      // Tested instead of quit_, so tasks queued before the destructor still run.
      if (tasks_.empty()) break;  // quitting
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs with the lock released, so post() does not wait for speech to finish.
    task();
  }
  if (ready_) espeak_Terminate();
}

bool Synthesizer::ready() {
  std::promise<bool> p;
  auto f = p.get_future();
  // Capturing locals by reference works because the caller waits in get() until the value is set.
  // Called from a task on the worker itself, this would wait forever.
  post([&] { p.set_value(ready_); });
  return f.get();
}

QStringList Synthesizer::ipaFor(const QStringList& words, const QString& espeakVoice) {
  QStringList out;
  out.reserve(words.size());
  constexpr qsizetype kBatch = 200;
  for (qsizetype from = 0; from < words.size(); from += kBatch) {
    const QStringList batch = words.mid(from, kBatch);
    std::promise<QStringList> p;
    auto f = p.get_future();
    // Each batch is posted after the previous one has finished, so other tasks can come between:
    // 450 words go as 200, 200 and 50. The voice is set again each time, as such a task may have
    // changed it.
    post([&] {
      QStringList ipa;
      const QString v = ready_ ? resolveVoice(espeakVoice) : QString();
      const bool ok = !v.isEmpty() && espeak_SetVoiceByName(v.toUtf8().constData()) == EE_OK;
      for (const QString& w : batch) {
        QString one;
        const QByteArray text = w.toUtf8();
        const void* at = text.constData();
        // One clause at a time; a word with punctuation inside may take several.
        constexpr int kIpa = 0x02;
        while (ok && at) {
          // Moves `at` past the clause it read and sets it to null at the end of the text, which
          // ends the loop.
          const char* phonemes = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, kIpa);
          if (!phonemes) break;
          const QString part = QString::fromUtf8(phonemes).trimmed();
          if (!part.isEmpty()) one += (one.isEmpty() ? QString() : QStringLiteral(" ")) + part;
        }
        ipa << one;
      }
      p.set_value(ipa);
    });
    out << f.get();
  }
  return out;
}

QString Synthesizer::engineVersion() {
  std::promise<QString> p;
  auto f = p.get_future();
  post([&] {
    const char* path = nullptr;
    const char* version = espeak_Info(&path);
    p.set_value(version ? QString::fromUtf8(version) : QString());
  });
  return f.get();
}

bool Synthesizer::voiceAvailable(const QString& espeakVoice) {
  std::promise<bool> p;
  auto f = p.get_future();
  post([&] {
    if (!ready_) return p.set_value(false);
    const qsizetype plus = espeakVoice.indexOf(u'+');
    const QString resolved = resolveVoice(espeakVoice);
    bool ok = !resolved.isEmpty() && espeak_SetVoiceByName(resolved.toUtf8().constData()) == EE_OK;
    // The variant is checked as a file of its own: "en-us+m3" needs voices/!v/m3 under the data
    // path.
    if (ok && plus >= 0) ok = QFileInfo::exists(dataPath_ + QStringLiteral("/voices/!v/") + espeakVoice.mid(plus + 1));
    p.set_value(ok);
  });
  return f.get();
}

std::shared_ptr<SynthJob> Synthesizer::synthesize(std::vector<SpeechPiece> pieces, const QString& espeakVoice) {
  auto job = std::make_shared<SynthJob>();
  // The task holds its own reference to the job, so the caller may drop its one early. done is
  // stored last, after everything the caller will read.
  post([this, job, pieces = std::move(pieces), espeakVoice] {
    runJob(pieces, espeakVoice, *job);
    job->done.store(true);
  });
  return job;
}

QString Synthesizer::espeakPhonemes(const QString& phones) {
  static const QHash<QString, QString> map{
      {"AA", "A:"}, {"AE", "a"},  {"AH", "V"},  {"AO", "O:"}, {"AW", "aU"}, {"AY", "aI"}, {"B", "b"},   {"CH", "tS"},
      {"D", "d"},   {"DH", "D"},  {"EH", "E"},  {"ER", "3:"}, {"EY", "eI"}, {"F", "f"},   {"G", "g"},   {"HH", "h"},
      {"IH", "I"},  {"IY", "i:"}, {"JH", "dZ"}, {"K", "k"},   {"L", "l"},   {"M", "m"},   {"N", "n"},   {"NG", "N"},
      {"OW", "oU"}, {"OY", "OI"}, {"P", "p"},   {"R", "r"},   {"S", "s"},   {"SH", "S"},  {"T", "t"},   {"TH", "T"},
      {"UH", "U"},  {"UW", "u:"}, {"V", "v"},   {"W", "w"},   {"Y", "j"},   {"Z", "z"},   {"ZH", "Z"}};
  static const QSet<QString> vowels{"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER", "EY",
                                    "IH", "IY", "OW", "OY", "UH", "UW"};
  QString out;
  bool stressed = false;
  // "HH AH L OW" gives "[[h'VloU]]". Phones outside the table are dropped, and if none is left the
  // result is empty.
  for (const QString& p : phones.split(u' ', Qt::SkipEmptyParts)) {
    const QString phone = p.toUpper();
    if (!map.contains(phone)) continue;
    // The first vowel carries the word's stress.
    if (!stressed && vowels.contains(phone)) {
      out += u'\'';
      stressed = true;
    }
    out += map.value(phone);
  }
  return out.isEmpty() ? QString() : QStringLiteral("[[") + out + QStringLiteral("]]");
}

std::shared_ptr<SynthJob> Synthesizer::synthesizePhones(const QString& phones, const QString& espeakVoice) {
  auto job = std::make_shared<SynthJob>();
  post([this, job, text = espeakPhonemes(phones).toUtf8(), espeakVoice] {
    job->result.sampleRate = sampleRate_;
    const QString v = ready_ ? resolveVoice(espeakVoice) : QString();
    if (text.isEmpty()) {
      job->result.error = QStringLiteral("There is nothing to say");
    } else if (v.isEmpty() || espeak_SetVoiceByName(v.toUtf8().constData()) != EE_OK) {
      job->result.error = QStringLiteral("The voice %1 is not available").arg(espeakVoice);
    } else {
      espeak_SetParameter(espeakRATE, 150, 0);
      // No bookmark numbers, so onSynth records no marks for this job.
      Accumulator acc{job.get(), 0, sampleRate_, {}, 0};
      job->result.ok = espeak_Synth(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                                    espeakCHARS_UTF8 | espeakPHONEMES, nullptr, &acc) == EE_OK &&
                       !job->cancelled.load();
      if (!job->result.ok) job->result.error = QStringLiteral("espeak-ng could not speak the pronunciation");
    }
    job->done.store(true);
  });
  return job;
}

void Synthesizer::runJob(const std::vector<SpeechPiece>& pieces, const QString& voice, SynthJob& job) {
  job.result.sampleRate = sampleRate_;
  if (!ready_) {
    job.result.error = QStringLiteral("The speech engine espeak-ng could not start");
    return;
  }
  constexpr int kBaseRate = 175;
  size_t i = 0;
  while (i < pieces.size() && !job.cancelled.load()) {
    // A run of pieces spoken with one voice.
    const Tone tone = pieces[i].settings.tone;
    // j always moves at least one past i, since a piece matches its own tone, so the outer loop
    // advances.
    size_t j = i;
    bool words = false;
    while (j < pieces.size() && pieces[j].settings.tone == tone) {
      if (pieces[j].kind == SpeechPiece::Kind::Text && !pieces[j].spoken.trimmed().isEmpty()) words = true;
      ++j;
    }
    const std::vector<SpeechPiece> run(pieces.begin() + long(i), pieces.begin() + long(j));
    if (!words) {
      // Only pauses and bookmarks: silence and marks, no engine call.
      for (const auto& p : run) {
        if (p.kind == SpeechPiece::Kind::Mark)
          job.result.marks.push_back({int64_t(job.result.samples.size()), p.number});
        else if (p.kind == SpeechPiece::Kind::Pause)
          job.result.samples.insert(job.result.samples.end(), size_t(int64_t(p.number) * sampleRate_ / 1000), 0);
      }
    } else {
      const QString v = resolveVoice(voiceForTone(voice, tone));
      if (v.isEmpty() || espeak_SetVoiceByName(v.toUtf8().constData()) != EE_OK) {
        job.result.error = QStringLiteral("The voice %1 is not available").arg(v);
        return;
      }
      espeak_SetParameter(espeakRATE, kBaseRate, 0);
      int speed = 156;
      // The first text piece sets the word gap for the whole run; `words` guarantees there is one.
      for (const auto& p : run)
        if (p.kind == SpeechPiece::Kind::Text) {
          speed = p.settings.speed;
          break;
        }
      espeak_SetParameter(espeakWORDGAP, espeakWordGap(speed), 0);
      const QByteArray ssml = toSsml(run, kBaseRate).toUtf8();
      Accumulator acc{&job, int64_t(job.result.samples.size()), sampleRate_, {}, 0};
      for (const auto& p : run)
        if (p.kind == SpeechPiece::Kind::Mark) acc.numbers.push_back(p.number);
      const espeak_ERROR e = espeak_Synth(ssml.constData(), size_t(ssml.size()) + 1, 0, POS_CHARACTER, 0,
                                          espeakCHARS_UTF8 | espeakSSML, nullptr, &acc);
      if (e != EE_OK) {
        job.result.error = QStringLiteral("espeak-ng could not speak the text");
        return;
      }
      // Marks the engine did not report come at the end of the run.
      for (size_t k = size_t(acc.marksSeen); k < acc.numbers.size(); ++k)
        job.result.marks.push_back({int64_t(job.result.samples.size()), acc.numbers[k]});
    }
    i = j;
  }
  // A cancelled job ends with ok false and no error text.
  job.result.ok = !job.cancelled.load();
}

}  // namespace agent
