// The dictation recogniser on pocketsphinx's language-model search.
#include "agent/DictationRecognizer.h"
#include "agent/AcousticSetup.h"

#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <vector>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "agent/AudioInput.h"
#include "agent/AudioTap.h"
#include "agent/OwnVoice.h"
#include "agent/SphinxEngine.h"
#include "agent/UserDictionary.h"
#include "platform/EventGuard.h"

namespace agent {

QString DictationRecognizer::displayText(const QStringList& words) {
  static const QHash<QString, QString> spelled = {
      {QStringLiteral("i"), QStringLiteral("I")},         {QStringLiteral("i'm"), QStringLiteral("I'm")},
      {QStringLiteral("i'll"), QStringLiteral("I'll")},   {QStringLiteral("i've"), QStringLiteral("I've")},
      {QStringLiteral("i'd"), QStringLiteral("I'd")},     {QStringLiteral("internet"), QStringLiteral("Internet")},
  };
  QStringList out;
  for (const QString& w : words) out << spelled.value(w, w);
  return out.join(u' ');
}

namespace {

constexpr int kBlock = AudioInput::kRate / 100;  // 10 ms
// Sound queued from the shared input that nobody took yet: 30 s at most.
constexpr size_t kMaxQueued = size_t(AudioInput::kRate) * 30;
// Sound kept from before the speech detector heard speech start: the start
// of the first word.
constexpr int kPreRoll = AudioInput::kRate / 2;
constexpr int kMaxUtterance = AudioInput::kRate * 20;

class RealDictation : public DictationRecognizer {
 public:
  RealDictation(const DictationOptions& o, QObject* parent) : options_(o) {
    setParent(parent);
    // The user saved the dictionary: the worker takes the words as they are
    // now before the next sound it decodes (a word taken out needs the
    // model's dictionary loaded again: never on the window's thread).
    if (!o.userDictionary.isEmpty())
      connect(&UserDictionaryNotice::instance(), &UserDictionaryNotice::changed, this, [this](const QString& path) {
        if (path == options_.userDictionary) userWordsChanged_ = true;
      });
    // The user's acoustic model or room values changed: a loaded decoder is
    // loaded again with them (one not loaded yet will be with them).
    connect(&AcousticSetup::instance(), &AcousticSetup::changeRequested, this, [this] {
      platform::guardEvent("agent.DictationRecognizer.acousticSetup", [&] {
        if (loaded_) requestReload(AcousticSetup::begin());
      });
    });
  }

  ~RealDictation() override {
    {
      std::lock_guard l(ctl_);
      quit_ = true;
      running_ = false;
      ++session_;
      if (ownInput_) ownInput_->interrupt();
      unsubscribe();
    }
    cv_.notify_all();
    {
      std::lock_guard r(reloadMutex_);
      reloadCv_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
    if (loader_.joinable()) loader_.join();
    for (int ticket : std::as_const(tickets_)) AcousticSetup::drop(ticket);
  }

  bool start() override {
    // The model itself (tens of megabytes) loads on the worker: the
    // caller's thread (the window's) only checks that its files are there.
    // Sound heard meanwhile is queued for it; a model that cannot be loaded
    // ends the session with failed().
    if (!loaded_ && !modelFilesPresent()) return false;
    {
      std::lock_guard l(ctl_);
      if (running_) return true;
      const bool shared = AudioTap::live();
      if (!shared && !AudioInputs::available()) {
        error_ = QStringLiteral("no sound input (no microphone, or $KELMORI_AUDIO_IN names nothing)");
        return false;
      }
      ++session_;
      running_ = true;
      // Everything the shared input reads from now on is heard.
      if (shared) subscribe();
      if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    cv_.notify_all();
    return true;
  }

  void stop() override {
    {
      std::lock_guard l(ctl_);
      if (!running_) return;
      running_ = false;
      ++session_;
      if (ownInput_) ownInput_->interrupt();
      unsubscribe();
    }
    cv_.notify_all();
  }

  bool running() const override { return running_; }
  QString errorText() const override { return error_; }

  bool addWords(const LexiconWords& words, QString* error) override {
    std::lock_guard e(engineMutex_);
    // Kept for a decoder loaded later (the first, or one loaded again).
    added_.insert(added_.end(), words.begin(), words.end());
    if (!engine_) return true;
    return engine_->addWords(words, error);
  }

 private:
  QString modelFolder() const {
    return options_.modelFolder.isEmpty() ? SphinxEngine::defaultModelFolder() : options_.modelFolder;
  }

  // The caller's check before the worker loads the model: its files are
  // there (errorText() says which is not).
  bool modelFilesPresent() {
    const QString folder = modelFolder();
    if (!QFile::exists(folder + QStringLiteral("/cmudict-en-us.dict"))) {
      error_ = QStringLiteral("no speech model in %1").arg(folder);
      return false;
    }
    if (!QFile::exists(folder + QStringLiteral("/en-us.lm.bin"))) {
      error_ = QStringLiteral("no language model for dictation in %1").arg(folder);
      return false;
    }
    return true;
  }

  // A decoder with the settings in use now (the user's acoustic model
  // and room values, AcousticSetup), the user's words and the words taught
  // so far (the first `*taught` of added_, which is then their count).
  // Null with *error when it cannot be loaded; *model names its acoustic
  // model. When the user's model fails its check, the first load takes the
  // shipped one (AcousticSetup tells), a reload none (*error says why).
  std::unique_ptr<SphinxEngine> makeEngine(QString* model, QSet<QString>* userWords, size_t* taught,
                                           QString* error, bool reloading = false) {
    SphinxSettings s;
    s.modelFolder = modelFolder();
    s.dictionaryFile = s.modelFolder + QStringLiteral("/cmudict-en-us.dict");
    s.postSpeechFrames = std::max(10, options_.endSilenceMs / 10);
    // The same quiet-room floor as the command recogniser (see there).
    s.noiseFloorDb = -36;
    s.extra = {{"-lm", QFile::encodeName(s.modelFolder + QStringLiteral("/en-us.lm.bin"))}};
    // The user's adapted acoustic model when there is one, and the speech
    // detector and cepstral mean the Microphone Wizard measured.
    const auto refused = AcousticSetup::applyInUse(s, options_.modelFolder, reloading);
    if (refused && reloading) {
      *model = refused->model;
      *error = refused->why;
      return nullptr;
    }
    *model = s.acousticModel.isEmpty() ? s.modelFolder + QStringLiteral("/en-us") : s.acousticModel;
    std::unique_ptr<SphinxEngine> engine = SphinxEngine::create(s, error);
    if (!engine) return nullptr;
    takeUserWords(*engine, *userWords);
    LexiconWords words;
    {
      std::lock_guard e(engineMutex_);
      words = added_;
    }
    QString ignored;
    for (const auto& w : words) engine->addWords({w}, &ignored);
    *taught = words.size();
    return engine;
  }

  // Loads the model, on the worker. False with *error when it cannot.
  bool load(QString* error) {
    QString model;
    QSet<QString> userWords;
    size_t taught = 0;
    userWordsChanged_ = false;
    std::unique_ptr<SphinxEngine> engine = makeEngine(&model, &userWords, &taught, error);
    if (!engine) return false;
    swapIn(engine, std::move(userWords), taught);
    return true;
  }

  // Makes `engine` the one in use (the worker starts the utterance it is
  // in over on it); `engine` then holds the one that went. Words taught
  // while it was made are added first.
  void swapIn(std::unique_ptr<SphinxEngine>& engine, QSet<QString> userWords, size_t taught) {
    std::lock_guard e(engineMutex_);
    QString ignored;
    for (size_t i = taught; i < added_.size(); ++i) engine->addWords({added_[i]}, &ignored);
    if (engine_) engine_->abortUtterance();
    engine_.swap(engine);
    userWords_ = std::move(userWords);
    ++engineGeneration_;
    loaded_ = true;
    // A change to the user dictionary the old decoder took meanwhile.
    userWordsChanged_ = true;
  }

  // Asks the loader thread to load the decoder again (`ticket`: the
  // AcousticSetup load to report). On the owner's thread.
  void requestReload(int ticket) {
    tickets_.insert(ticket);
    {
      std::lock_guard r(reloadMutex_);
      reloadTickets_.push_back(ticket);
      if (!loader_.joinable()) loader_ = std::thread([this] { loadLoop(); });
    }
    reloadCv_.notify_all();
  }

  // The loader thread: loads the decoder again while the one in use goes on
  // decoding, and swaps it in when it is ready; when it cannot be loaded,
  // the one in use stays.
  void loadLoop() {
    while (true) {
      std::vector<int> tickets;
      {
        std::unique_lock r(reloadMutex_);
        reloadCv_.wait(r, [&] { return quit_ || !reloadTickets_.empty(); });
        if (quit_) return;
        tickets.swap(reloadTickets_);
      }
      QString model, error;
      QSet<QString> userWords;
      size_t taught = 0;
      std::unique_ptr<SphinxEngine> engine = makeEngine(&model, &userWords, &taught, &error, /*reloading=*/true);
      const bool ok = engine != nullptr;
      if (ok) swapIn(engine, std::move(userWords), taught);
      engine.reset();  // the one that went
      QPointer<RealDictation> self(this);
      QMetaObject::invokeMethod(this, [self, tickets, ok, model, error] {
        platform::guardEvent("agent.DictationRecognizer.reloaded", [&] {
          if (!self) return;
          if (!ok)
            self->error_ = QStringLiteral("the speech model %1 could not be loaded (%2); the one loaded before stays in use")
                               .arg(model, error);
          for (int ticket : tickets) {
            self->tickets_.remove(ticket);
            AcousticSetup::finish(ticket, ok, model, error);
          }
        });
      }, Qt::QueuedConnection);
    }
  }

  // The user dictionary's words as `engine`'s, where `have` holds what it
  // has of them ("word PHONES"): each pronunciation beside the model's own
  // for the word. Words taken out or said otherwise since the last time:
  // the model's dictionary is loaded again first. A line the model cannot
  // take is left out. With engineMutex_ held for the decoder in use.
  void takeUserWords(SphinxEngine& engine, QSet<QString>& have) {
    if (options_.userDictionary.isEmpty()) return;
    const LexiconWords words = *UserDictionaryNotice::words(options_.userDictionary);
    QSet<QString> now;
    for (const auto& [w, phones] : words) now.insert(w + u' ' + phones);
    bool dropped = false;
    for (const QString& had : std::as_const(have)) dropped = dropped || !now.contains(had);
    if (dropped) {
      QString error;
      if (!engine.reloadDictionary(&error)) return;
      have.clear();
    }
    for (const auto& [w, phones] : words) {
      if (have.contains(w + u' ' + phones)) continue;
      const auto [key, isNew] = engine.entryFor(w, phones);
      QString ignored;
      if (isNew && !engine.addWords({{key, phones}}, &ignored)) continue;
      have.insert(w + u' ' + phones);
    }
  }

  bool current(uint64_t session) const { return session_ == session && running_ && !quit_; }

  void run() {
    std::unique_lock l(ctl_);
    while (!quit_) {
      cv_.wait(l, [&] { return quit_ || running_; });
      if (quit_) break;
      const uint64_t session = session_;
      l.unlock();
      if (!loaded_) {
        QString failure;
        if (!load(&failure)) {
          // The session ends; the next start tries again.
          {
            std::lock_guard c(ctl_);
            if (session_ == session) {
              running_ = false;
              unsubscribe();
            }
          }
          post(session, [this, failure] {
            error_ = failure;
            emit failed(failure);
          }, /*evenStopped=*/true);
          l.lock();
          continue;
        }
      }
      listen(session);
      l.lock();
    }
  }

  // Queues the shared input's sound for the worker. Called with ctl_ held.
  void subscribe() {
    {
      std::lock_guard q(queueMutex_);
      queue_.clear();
    }
    tapId_ = AudioTap::subscribe([this](const int16_t* s, int n) {
      // Whether a character spoke is told when the sound was read, not when
      // the worker gets to it (it may lag behind on a loaded machine).
      const bool ownVoice = OwnVoice::heard();
      std::lock_guard q(queueMutex_);
      for (int i = 0; i < n; ++i) queue_.push_back({s[i], ownVoice});
      while (queue_.size() > kMaxQueued) queue_.pop_front();
      queueCv_.notify_all();
    });
  }

  // Called with ctl_ held; wakes a worker waiting for shared sound.
  void unsubscribe() {
    if (tapId_ > 0) AudioTap::unsubscribe(tapId_);
    tapId_ = 0;
    std::lock_guard q(queueMutex_);
    queue_.clear();
    queueCv_.notify_all();
  }

  // The next 10 ms of sound: from the shared input when it was open at the
  // start, else from an input of our own; *ownVoice tells whether a
  // character's voice was playing when it was read. False when the session
  // ended or the input failed (*failure then says why).
  bool next(uint64_t session, int16_t* block, bool* ownVoice, QString* failure) {
    for (;;) {
      if (!current(session)) return false;
      if (own_) {
        if (own_->read(block, kBlock)) {
          *ownVoice = OwnVoice::heard();
          return true;
        }
        if (current(session)) *failure = QStringLiteral("the sound input failed");
        return false;
      }
      bool shared = false;
      {
        std::lock_guard l(ctl_);
        if (!current(session)) return false;
        shared = tapId_ > 0;
      }
      if (!shared) {
        AudioOptions ao;
        ao.pace = options_.audioPace;
        QString why;
        std::unique_ptr<AudioInput> input = AudioInputs::open(ao, &why);
        if (!input) {
          *failure = why;
          return false;
        }
        std::lock_guard l(ctl_);
        if (!current(session)) return false;
        own_ = std::move(input);
        ownInput_ = own_.get();
        continue;
      }
      std::unique_lock q(queueMutex_);
      const bool got = queueCv_.wait_for(q, std::chrono::milliseconds(500), [&] {
        return queue_.size() >= size_t(kBlock) || !current(session);
      });
      if (!current(session)) return false;
      if (got) {
        *ownVoice = false;
        for (int i = 0; i < kBlock; ++i) {
          block[i] = queue_[size_t(i)].value;
          *ownVoice = *ownVoice || queue_[size_t(i)].ownVoice;
        }
        queue_.erase(queue_.begin(), queue_.begin() + kBlock);
        return true;
      }
      q.unlock();
      // Late: the reader may only be slow (a loaded machine) while it has
      // the input open.
      if (AudioTap::live()) continue;
      // The shared input closed (it failed, or its reader ended): go on
      // with an input of our own.
      std::lock_guard l(ctl_);
      if (current(session)) unsubscribe();
    }
  }

  void closeInput() {
    {
      std::lock_guard l(ctl_);
      ownInput_ = nullptr;
    }
    own_.reset();
  }

  // The decoder, fed on the fly, finds where each utterance starts and
  // ends. The first utterance it hears (with a moment before it) is then
  // decoded again whole, with its own cepstral mean: decoded on the fly, the
  // running mean starts from the model's defaults and lags behind a new
  // voice or microphone, and the first sentence after a start lost most of
  // its words that way. Later ones are taken as decoded on the fly, so that
  // each is typed as soon as its ending pause is heard.
  //
  // Sound read while a character's voice played is the character, not the
  // user: it is never decoded, and an utterance the user had begun before
  // the voice ends where the voice began.
  void listen(uint64_t session) {
    int16_t block[kBlock];
    bool ownVoice = false;
    bool speaking = false;
    std::vector<int16_t> heard;  // the pre-roll, then the utterance
    QString failure;
    uint64_t generation = 0;
    {
      std::lock_guard e(engineMutex_);
      engine_->startUtterance();
      generation = engineGeneration_;
    }
    while (next(session, block, &ownVoice, &failure)) {
      std::unique_lock e(engineMutex_);
      if (generation != engineGeneration_) {
        // A decoder loaded again came in: what was said so far is decoded
        // whole on it, and its running mean settles anew.
        generation = engineGeneration_;
        meanSettled_ = false;
        if (speaking) {
          const QString text = displayText(engine_->decodeWhole(heard.data(), heard.size()).words);
          speaking = false;
          heard.clear();
          if (!text.isEmpty()) post(session, [this, text] { emit recognized(text); });
        }
      }
      if (userWordsChanged_.exchange(false)) {
        takeUserWords(*engine_, userWords_);
        speaking = false;
        heard.clear();
      }
      if (ownVoice) {
        if (engine_->inUtterance()) engine_->abortUtterance();
        const QString text = speaking ? displayText(engine_->decodeWhole(heard.data(), heard.size()).words) : QString();
        e.unlock();
        speaking = false;
        heard.clear();
        if (!text.isEmpty()) post(session, [this, text] { emit recognized(text); });
        continue;
      }
      heard.insert(heard.end(), block, block + kBlock);
      if (!engine_->inUtterance()) engine_->startUtterance();
      engine_->process(block, kBlock);
      const bool inSpeech = engine_->inSpeech();
      if (inSpeech) speaking = true;
      if (!speaking) {
        if (heard.size() > size_t(kPreRoll)) heard.erase(heard.begin(), heard.end() - kPreRoll);
        continue;
      }
      // An utterance ends at a pause, or when it grows too long to wait for
      // one (decoded in parts then).
      if (inSpeech && heard.size() < size_t(kMaxUtterance)) continue;
      // The first utterance the decoder hears is decoded again whole (see
      // above); after it the running mean has settled on the voice and the
      // room, and what was decoded on the fly is typed at once.
      SphinxHypothesis hyp;
      if (meanSettled_) {
        hyp = engine_->endUtterance(false);
      } else {
        engine_->abortUtterance();
        hyp = engine_->decodeWhole(heard.data(), heard.size());
        meanSettled_ = true;
      }
      engine_->startUtterance();
      e.unlock();
      speaking = false;
      heard.clear();
      const QString text = displayText(hyp.words);
      if (!text.isEmpty()) post(session, [this, text] { emit recognized(text); });
    }
    {
      std::lock_guard e(engineMutex_);
      engine_->abortUtterance();
    }
    closeInput();
    if (!failure.isEmpty()) {
      {
        std::lock_guard l(ctl_);
        if (session_ == session) running_ = false;
      }
      post(session, [this, failure] {
        error_ = failure;
        emit failed(failure);
      }, /*evenStopped=*/true);
    }
  }

  // Runs `what` on the owner's thread while the session is still current.
  template <class F>
  void post(uint64_t session, F what, bool evenStopped = false) {
    QPointer<RealDictation> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, session, what, evenStopped] {
          platform::guardEvent("agent.DictationRecognizer.result", [&] {
            if (!self || self->session_ != session) return;
            if (!evenStopped && !self->running_) return;
            what();
          });
        },
        Qt::QueuedConnection);
  }

  DictationOptions options_;
  QString error_;
  std::unique_ptr<SphinxEngine> engine_;  // set by the worker under engineMutex_, then kept
  std::atomic<bool> loaded_{false};       // engine_ is in
  bool meanSettled_ = false;  // the worker's: the decoder has heard an utterance
  std::mutex engineMutex_;
  LexiconWords added_;       // under engineMutex_: every word taught (addWords)
  uint64_t engineGeneration_ = 0;  // under engineMutex_: counts the decoders swapped in
  QSet<QString> userWords_;  // under engineMutex_: "word PHONES" the decoder has from the user dictionary
  std::atomic<bool> userWordsChanged_{false};
  QSet<int> tickets_;        // the owner's: AcousticSetup loads not reported yet

  // Loading the decoder again (requestReload).
  std::mutex reloadMutex_;
  std::condition_variable reloadCv_;
  std::vector<int> reloadTickets_;  // under reloadMutex_
  std::thread loader_;

  std::mutex ctl_;
  std::condition_variable cv_;
  std::atomic<uint64_t> session_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> quit_{false};
  AudioInput* ownInput_ = nullptr;  // under ctl_, for interrupt()
  std::thread worker_;

  int tapId_ = 0;  // under ctl_; > 0: subscribed to the shared input
  // The worker's own.
  std::unique_ptr<AudioInput> own_;

  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  struct Sample {
    int16_t value;
    bool ownVoice;  // read while a character's voice played
  };
  std::deque<Sample> queue_;
};

}  // namespace

std::unique_ptr<DictationRecognizer> DictationRecognizer::createReal(const DictationOptions& options,
                                                                    QObject* parent) {
  return std::make_unique<RealDictation>(options, parent);
}

}  // namespace agent
