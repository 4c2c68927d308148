#pragma once
// Speech synthesis through libespeak-ng.
//
// The engine is one per process and not thread-safe, so all its calls run on
// one worker thread of this class. synthesize() hands a job to the worker and
// returns at once; the caller polls SynthJob::done (no Qt objects are touched
// by the worker).
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "agent/SpeechText.h"

namespace agent {

struct SynthResult {
  std::vector<int16_t> samples;  // mono
  int sampleRate = 22050;
  struct Mark {
    int64_t sample;
    int number;
  };
  std::vector<Mark> marks;  // in order
  bool ok = false;
  QString error;
};

struct SynthJob {
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};  // set by the caller to abandon it
  SynthResult result;                  // read only once done
};

class Synthesizer {
 public:
  static Synthesizer& instance();
  ~Synthesizer();

  // espeakVoice: "en-us+m3" and the like; the Whisper tone picks the whisper
  // variant of the voice's language.
  std::shared_ptr<SynthJob> synthesize(std::vector<SpeechPiece> pieces, const QString& espeakVoice);
  // Speaks a pronunciation given as phones of the speech model ("K W IH K
  // S"), as the recognisers listen for it. Returns at once, like synthesize().
  std::shared_ptr<SynthJob> synthesizePhones(const QString& phones, const QString& espeakVoice);
  // espeak-ng's phoneme input ("[[kw'Iks]]") for phones of the speech model.
  static QString espeakPhonemes(const QString& phones);
  // Whether espeak-ng can speak with this voice (waits for the worker).
  bool voiceAvailable(const QString& espeakVoice);
  // Whether the engine started.
  bool ready();

  // espeak-ng's pronunciation of each word in IPA, "" where it gives none
  // (waits for the worker: never call it on the window's thread). Words go
  // to the engine in small batches, so that speech queued meanwhile is not
  // held up for long.
  QStringList ipaFor(const QStringList& words, const QString& espeakVoice);
  // The engine's version ("1.51"): pronunciations are kept per version.
  QString engineVersion();

 private:
  Synthesizer();
  void run();
  void post(std::function<void()> task);
  void runJob(const std::vector<SpeechPiece>& pieces, const QString& voice, SynthJob& job);

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  bool ready_ = false;  // worker only
  int sampleRate_ = 22050;
  QString dataPath_;
};

}  // namespace agent
