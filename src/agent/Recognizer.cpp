#include "agent/Recognizer.h"
#include "agent/AcousticSetup.h"
#include "platform/EventGuard.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QHash>
#include <QSet>

#include <malloc.h>
#include <sphinxbase/fsg_model.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "agent/AudioInput.h"
#include "agent/AudioTap.h"
#include "agent/JsgfGrammar.h"
#include "agent/Pronunciation.h"
#include "agent/SessionBuffer.h"
#include "agent/SphinxEngine.h"
#include "agent/SphinxGrammar.h"
#include "agent/UserDictionary.h"
#include "agent/VoicePhrase.h"

namespace agent {
namespace {

// What the decoder listens for, with the names to report back.
struct CommandTable {
  std::vector<QString> names;
  std::vector<VoicePhrase> phrases;
  QSet<QString> fillers;  // filler words of this grammar
  // Entries of the user's pronunciations that this grammar does not use
  // (words the user removed or said otherwise since): never listened for.
  QSet<QString> unusedUserEntries;

  // The further pronunciations of a word the grammar listens for.
  QStringList alternates(const SphinxEngine& engine, const QString& w) const {
    QStringList out = engine.alternates(w);
    if (!unusedUserEntries.isEmpty())
      out.removeIf([&](const QString& key) { return unusedUserEntries.contains(key); });
    return out;
  }

  bool isGarbage(const QString& w) const { return JsgfGrammar::isGarbageWord(w) || fillers.contains(w); }
};

struct Decision {
  int command = -1;  // index into the table, -1: nothing matched
  QString heard;
  int confidence = 0;
};

// Commands that end listening, the program or the user's session, turn the
// computer off or change the mode: raised only on a clearly confident result
// (most of the utterance real words of the phrase), and only when the whole
// utterance is clearly their phrase (RealRecognizer::clearlyThePhrase).
bool needsConfidence(const QString& name) {
  static const QSet<QString> names{
      QStringLiteral("exit"),    QStringLiteral("Close"),     QStringLiteral("upd"),    QStringLiteral("restore"),
      QStringLiteral("logoff"),  QStringLiteral("shutdown"),  QStringLiteral("reboot"), QStringLiteral("fshutdown"),
      QStringLiteral("dictate"), QStringLiteral("stoplisten"), QStringLiteral("lock")};
  return names.contains(name);
}
constexpr int kClearConfidence = 60;

Decision decide(const CommandTable& table, const SphinxHypothesis& hyp) {
  Decision d;
  QStringList real;
  for (const QString& w : hyp.words)
    if (!table.isGarbage(w)) real << w;
  d.heard = real.join(u' ');
  if (real.isEmpty()) return d;
  int best = 0;
  for (size_t i = 0; i < table.phrases.size(); ++i) {
    const int score = table.phrases[i].match(hyp.words, [&](const QString& w) { return table.isGarbage(w); });
    if (score > best) {  // the first of equal matches wins
      best = score;
      d.command = int(i);
    }
  }
  if (d.command >= 0) {
    // The share of the utterance taken by real words, scaled by the path's
    // posterior when the decoder computed one.
    const double share = double(real.size()) / double(hyp.words.size());
    const double post = hyp.posterior > 0 ? hyp.posterior : 1.0;
    d.confidence = std::clamp(int(std::lround(100.0 * share * post)), 1, 100);
    if (needsConfidence(table.names[size_t(d.command)]) && d.confidence < kClearConfidence) d.command = -1;
  }
  return d;
}

// A decision that needs no second look: every word heard belongs to the
// phrase of the command it names, and the command is not one that needs a
// clearly confident result.
bool clearlyACommand(const CommandTable& table, const SphinxHypothesis& hyp) {
  const Decision d = decide(table, hyp);
  return d.command >= 0 && d.confidence == 100 && !needsConfidence(table.names[size_t(d.command)]);
}

class RealRecognizer : public Recognizer {
 public:
  RealRecognizer(const RecognizerOptions& o, QObject* parent)
      : options_(o), pronunciations_(o.pronunciationCache) {
    setParent(parent);
    tuning_ = {o.minConfidence, o.endSilenceMs, o.sessionTimeoutMs};
    if (!modelPresent(o.modelFolder, &error_)) {
      engineFailed_ = true;
      return;
    }
    // The model loads and every grammar is built on the compiler thread:
    // the caller's (the window's) never waits for them.
    compiler_ = std::thread([this] { compileLoop(); });
    worker_ = std::thread([this] { run(); });
    // The user saved the dictionary: the commands are built again with it.
    if (!o.userDictionary.isEmpty())
      connect(&UserDictionaryNotice::instance(), &UserDictionaryNotice::changed, this, [this](const QString& path) {
        platform::guardEvent("agent.Recognizer.userDictionary", [&] {
          if (path == options_.userDictionary && !engineFailed_ && requested_ > 0) setCommands(commands_);
        });
      });
    // The user's acoustic model or room values changed: the decoder is
    // loaded again with them (AcousticSetup).
    connect(&AcousticSetup::instance(), &AcousticSetup::changeRequested, this, [this] {
      platform::guardEvent("agent.Recognizer.acousticSetup", [&] {
        if (!engineFailed_) requestReload(AcousticSetup::begin());
      });
    });
  }

  ~RealRecognizer() override {
    {
      std::lock_guard l(ctl_);
      quit_ = true;
      listening_ = false;
      ++session_;
    }
    cv_.notify_all();
    {
      std::lock_guard l(jobMutex_);
      jobCv_.notify_all();
    }
    {
      std::lock_guard l(ctl_);
      if (audio_) audio_->interrupt();
    }
    if (compiler_.joinable()) compiler_.join();
    if (worker_.joinable()) worker_.join();
    if (audio_) AudioTap::closed();
    for (int ticket : std::as_const(tickets_)) AcousticSetup::drop(ticket);
  }

  bool setCommands(const std::vector<GrammarCommand>& commands) override {
    if (engineFailed_) return false;
    commands_ = commands;
    // The phrases are parsed on the compiler thread (at 10,000 commands
    // that took the window 25-30 ms): this thread only hands them over.
    {
      std::lock_guard l(jobMutex_);
      job_ = std::make_shared<const std::vector<GrammarCommand>>(commands);
      jobGeneration_ = ++requested_;
    }
    jobCv_.notify_all();
    return true;
  }

  bool grammarPending() const override { return readyGeneration_ < requested_.load(); }

  bool startListening() override {
    if (engineFailed_) return false;
    std::lock_guard l(ctl_);
    if (listening_) return true;
    if (!audio_) {
      AudioOptions ao;
      ao.pace = options_.audioPace;
      QString why;
      audio_ = AudioInputs::open(ao, &why);
      if (!audio_) {
        error_ = why;
        return false;
      }
      AudioTap::opened();
    }
    // The session hears the sound since the last decision: what was said
    // while no session was open, or an utterance in progress when listening
    // was switched off and on again in one go (the keep-alive).
    ++session_;
    sessionTimeoutMs_ = tuning_.sessionTimeoutMs;
    minConfidence_ = tuning_.minConfidence;
    listening_ = true;
    cv_.notify_all();
    return true;
  }

  void tune(const RecognitionTuning& tuning) override {
    bool silenceChanged = false;
    {
      std::lock_guard l(ctl_);
      silenceChanged = tuning.endSilenceMs != tuning_.endSilenceMs;
      tuning_ = tuning;
    }
    // The silence that ends an utterance is part of the decoder's set-up:
    // it is loaded again with it (the one in use listens meanwhile),
    // reported like any load again (AcousticSetup::reloaded).
    if (silenceChanged && !engineFailed_) requestReload(AcousticSetup::begin());
  }

  void stopListening() override {
    std::lock_guard l(ctl_);
    ++session_;
    listening_ = false;
    cv_.notify_all();
  }

  void forgetHeard() override {
    std::lock_guard l(ctl_);
    buffer_.advanceMark(buffer_.end() - kPreRoll);
  }

  void forgetOwnSound() override {
    std::lock_guard l(ctl_);
    buffer_.advanceMark(buffer_.end());
  }

  ListenState state() const override { return listening_ ? ListenState::Listening : ListenState::Idle; }

  bool hasAudioInput() const override { return !engineFailed_ && (audio_ || AudioInputs::available()); }

  QString errorText() const override { return error_; }

 private:
  // The table of the commands whose phrases can be listened for. A phrase
  // that cannot (VoicePhrase::parse refuses it: too long, brackets that do
  // not close) is left out, named in *unparsed: the other commands are
  // still heard. On the compiler thread.
  static std::shared_ptr<CommandTable> parseCommands(const std::vector<GrammarCommand>& commands, QString* unparsed) {
    auto table = std::make_shared<CommandTable>();
    QStringList left;
    for (const GrammarCommand& c : commands) {
      VoicePhrase p = VoicePhrase::parse(c.voicePhrase);
      if (!p.ok()) {
        left << QStringLiteral("the voice phrase of the command \"%1\": %2").arg(c.name, p.error());
        continue;
      }
      if (p.isBlank()) continue;  // a command without a voice (menu only)
      table->names.push_back(c.name);
      table->phrases.push_back(std::move(p));
    }
    *unparsed = left.isEmpty() ? QString() : QStringLiteral("left out: ") + left.join(QStringLiteral("; "));
    return table;
  }

  // Words of the table the dictionary lacks, with espeak-ng's pronunciation.
  // Commands with a word nobody can say are taken out of the table (*error
  // says which). On the compiler thread.
  std::vector<std::pair<QString, QString>> missingPronunciations(const SphinxEngine& engine, CommandTable& table,
                                                                const QHash<QString, QString>& user, QString* error) {
    // Only this thread changes the dictionary: it is read without the lock.
    QStringList missing;
    QStringList unsayable;
    QSet<QString> seen;
    for (const VoicePhrase& p : table.phrases)
      for (const QString& w : p.words())
        if (!seen.contains(w)) {
          seen.insert(w);
          if (!engine.hasWord(w)) missing << w;
          // Known only by a pronunciation the user has taken out since.
          else if (userOnlyEntries_.contains(w) && !user.contains(w)) unsayable << w;
        }
    std::vector<std::pair<QString, QString>> out;
    if (missing.isEmpty() && unsayable.isEmpty()) return out;
    // The model's dictionary, and espeak-ng's pronunciation beside it: the
    // only one for words the dictionary lacks, a further one where it says
    // the word differently.
    out = engine.lookupDictionary(missing);
    QHash<QString, QStringList> known;
    for (const auto& [w, phones] : out) {
      const qsizetype open = w.indexOf(u'(');
      known[open > 0 ? w.left(open) : w] << phones;
    }
    const QStringList phones = missing.isEmpty() ? QStringList() : pronunciations_.phonesFor(missing);
    for (int i = 0; i < missing.size(); ++i) {
      const QStringList& have = known.value(missing[i]);
      if (phones[i].isEmpty()) {
        // The user's pronunciation is then the only one (added by compile()).
        if (have.isEmpty() && !user.contains(missing[i])) unsayable << missing[i];
        continue;
      }
      if (have.contains(phones[i])) continue;
      out.emplace_back(have.isEmpty() ? missing[i] : QStringLiteral("%1(%2)").arg(missing[i]).arg(have.size() + 1),
                       phones[i]);
    }
    if (!unsayable.isEmpty()) {
      // Commands with a word nobody can say are left out of the grammar.
      CommandTable kept;
      QStringList dropped;
      for (size_t i = 0; i < table.phrases.size(); ++i) {
        bool ok = true;
        for (const QString& w : table.phrases[i].words())
          if (unsayable.contains(w)) ok = false;
        if (ok) {
          kept.names.push_back(table.names[i]);
          kept.phrases.push_back(table.phrases[i]);
        } else {
          dropped << table.names[i];
        }
      }
      table = std::move(kept);
      *error = QStringLiteral("no pronunciation for %1; left out: %2")
                   .arg(unsayable.join(QStringLiteral(", ")), dropped.join(QStringLiteral(", ")));
    }
    return out;
  }

  static bool modelPresent(const QString& folder, QString* error) {
    const QString f = folder.isEmpty() ? SphinxEngine::defaultModelFolder() : folder;
    if (QFileInfo::exists(f + QStringLiteral("/en-us/mdef")) &&
        QFileInfo::exists(f + QStringLiteral("/cmudict-en-us.dict")))
      return true;
    *error = QStringLiteral("no speech model in %1").arg(f);
    return false;
  }

  // The compiler thread: loads the model, then builds each grammar asked
  // for (only the newest of several asked for meanwhile) and swaps it in,
  // and loads the decoder again when asked to (requestReload).
  void compileLoop() {
    QString error;
    QString model;
    std::unique_ptr<SphinxEngine> first = loadEngine(&model, &error);
    if (!first) {
      engineFailed_ = true;
      QMetaObject::invokeMethod(this, [this, model, error] {
        platform::guardEvent("agent.Recognizer.engine", [&] {
          error_ = error;
          if (listening_) {
            stopListening();
            emit listeningEnded();
          }
          readyGeneration_ = requested_;
          emit grammarReady(false);
          for (int ticket : std::exchange(tickets_, {})) AcousticSetup::finish(ticket, false, model, error);
        });
      }, Qt::QueuedConnection);
      return;
    }
    {
      std::lock_guard e(engineMutex_);
      engine_ = std::move(first);
    }
    while (true) {
      std::shared_ptr<const std::vector<GrammarCommand>> commands;
      uint64_t generation = 0;
      std::vector<int> tickets;
      bool reload = false;
      {
        std::unique_lock l(jobMutex_);
        jobCv_.wait(l, [&] { return quit_ || job_ || reloadWanted_; });
        if (quit_) return;
        if (reloadWanted_) {
          reload = true;
          reloadWanted_ = false;
          tickets.swap(reloadTickets_);
        } else {
          commands = std::move(job_);
          generation = jobGeneration_;
        }
      }
      if (reload) {
        reloadDecoder(tickets);
        continue;
      }
      QString unparsed;
      std::shared_ptr<CommandTable> table = parseCommands(*commands, &unparsed);
      commands.reset();
      error.clear();
      const QHash<QString, QString> user = userWords();
      // As asked for: a decoder loaded again builds it anew.
      auto asked = std::make_shared<const CommandTable>(*table);
      const auto words = missingPronunciations(*engine_, *table, user, &error);
      if (quit_) return;
      QString failure;
      const bool ok = compile(words, user, std::move(table), &failure);
      if (ok) asked_ = std::move(asked);
      else error = failure;
      // The worker starts the open utterance over with the grammar now in
      // (or, when it could not be built, with the one before it).
      {
        std::lock_guard e(engineMutex_);
        engine_->abortUtterance();
        settled_ = generation;
      }
      // The grammar before it was freed in many small pieces, most of them
      // in this thread's own heap: handed back to the system, so that a
      // recompile does not leave the process the size of two grammars.
      malloc_trim(0);
      QMetaObject::invokeMethod(this, [this, generation, ok, error, unparsed] {
        platform::guardEvent("agent.Recognizer.grammar", [&] {
          if (generation == requested_) {
            if (unparsed.isEmpty()) error_ = error;
            else error_ = unparsed + (error.isEmpty() ? QString() : QStringLiteral("; ") + error);
          }
          readyGeneration_ = std::max(readyGeneration_, generation);
          if (generation == requested_) emit grammarReady(ok);
        });
      }, Qt::QueuedConnection);
    }
  }

  // The user dictionary's words as they are now. On the compiler thread.
  QHash<QString, QString> userWords() const {
    QHash<QString, QString> user;
    if (!options_.userDictionary.isEmpty())
      for (const auto& [w, phones] : *UserDictionaryNotice::words(options_.userDictionary)) user.insert(w, phones);
    return user;
  }

  // Asks the compiler thread to load the decoder again (`ticket`: the
  // AcousticSetup load to report). On the owner's thread.
  void requestReload(int ticket) {
    tickets_.insert(ticket);
    {
      std::lock_guard l(jobMutex_);
      reloadWanted_ = true;
      reloadTickets_.push_back(ticket);
    }
    jobCv_.notify_all();
  }

  // Loads the decoder again with the acoustic model, the room's values and
  // the end-of-speech silence as they are now, builds the grammar in use
  // into it, and swaps both in at once; the worker goes on decoding with
  // the decoder in use meanwhile, and starts the utterance it is in over on
  // the new one. A decoder that cannot be loaded leaves the one in use.
  // On the compiler thread.
  void reloadDecoder(const std::vector<int>& tickets) {
    QString model, error;
    std::unique_ptr<SphinxEngine> fresh = loadEngine(&model, &error, /*reloading=*/true);
    bool ok = fresh != nullptr;
    if (ok && asked_) {
      // The user's entries are the new decoder's to add.
      const QSet<QString> entries = std::exchange(userEntries_, {});
      const QSet<QString> only = std::exchange(userOnlyEntries_, {});
      auto table = std::make_shared<CommandTable>(*asked_);
      const QHash<QString, QString> user = userWords();
      QString named;  // phrases left out were named when the grammar was first built
      const auto words = missingPronunciations(*fresh, *table, user, &named);
      ok = compile(words, user, std::move(table), &error, &fresh);
      if (!ok) {
        userEntries_ = entries;
        userOnlyEntries_ = only;
      }
    } else if (ok) {
      std::lock_guard e(engineMutex_);
      engine_->abortUtterance();
      engine_.swap(fresh);
    }
    // The decoder that went, or the new one that could not be made ready.
    fresh.reset();
    malloc_trim(0);
    QMetaObject::invokeMethod(this, [this, tickets, ok, model, error] {
      platform::guardEvent("agent.Recognizer.reloaded", [&] {
        if (!ok)
          error_ = QStringLiteral("the speech model %1 could not be loaded (%2); the one loaded before stays in use")
                       .arg(model, error);
        for (int ticket : tickets) {
          tickets_.remove(ticket);
          AcousticSetup::finish(ticket, ok, model, error);
        }
      });
    }, Qt::QueuedConnection);
  }

  // A decoder with the settings in use now; *model names its acoustic model.
  // When the user's model fails its check, the first load takes the
  // shipped one (AcousticSetup tells), a reload none (*error says why).
  std::unique_ptr<SphinxEngine> loadEngine(QString* model, QString* error, bool reloading = false) {
    SphinxSettings s;
    s.modelFolder = options_.modelFolder;
    {
      std::lock_guard l(ctl_);
      s.postSpeechFrames = std::max(5, tuning_.endSilenceMs / 10);
    }
    for (const QString& g : JsgfGrammar::garbageWords()) s.initialWords.emplace_back(g, JsgfGrammar::garbagePhones(g));
    // Wider beams than the decoder's defaults: with many commands and the
    // rejection loop, the defaults lose the right path too often.
    s.extra = {{"-beam", "1e-60"}, {"-pbeam", "1e-60"}, {"-wbeam", "1e-40"}};
    // A noise floor 36 dB under the loudest recent sound: where a recorded
    // voice's room noise would be. Without it, speech with digitally silent
    // stretches (espeak-ng's, a gated microphone's) swaps "camera" for
    // "printer" and "video" for "radio" even with only those two commands
    // to choose from. A floor at a fixed level instead (about -45 dB under
    // full scale) did as well on loud speech, but took three commands in
    // four away from a voice 20 dB quieter.
    s.noiseFloorDb = -36;
    // The user's acoustic model, and the speech detector and cepstral mean
    // the Microphone Wizard measured.
    const auto refused = AcousticSetup::applyInUse(s, options_.modelFolder, reloading);
    if (refused && reloading) {
      *model = refused->model;
      *error = refused->why;
      return nullptr;
    }
    *model = s.acousticModel.isEmpty() ? options_.modelFolder + QStringLiteral("/en-us") : s.acousticModel;
    std::unique_ptr<SphinxEngine> engine = SphinxEngine::create(s, error);
    if (!engine) return nullptr;
    // The filler words the model's dictionary has.
    QString ignored;
    engine->addWords(engine->lookupDictionary(JsgfGrammar::fillerWords()), &ignored);
    if (fillerWords_.isEmpty())
      for (const QString& f : JsgfGrammar::fillerWords())
        if (engine->hasWord(f)) fillerWords_ << f;
    return engine;
  }

  // Compiles the grammar and makes it and its table the current ones
  // together; on failure both stay as they were. On the compiler thread:
  // only it changes the decoder's dictionary, so it reads the dictionary
  // without the lock while the worker decodes. With `incoming`, into that
  // decoder instead, which then comes in with it (*incoming then holds the
  // one that went).
  bool compile(const std::vector<std::pair<QString, QString>>& words, const QHash<QString, QString>& user,
               std::shared_ptr<CommandTable> table, QString* error,
               std::unique_ptr<SphinxEngine>* incoming = nullptr) {
    SphinxEngine& engine = incoming ? **incoming : *engine_;
    {
      std::lock_guard l(engineMutex_);
      if (!engine.addWords(words, error, /*refreshSearch=*/false)) return false;
    }
    // The user's pronunciations of the phrases' words, as entries of their
    // own beside the model's (a user's entry no longer wanted stays in the
    // decoder, unused: the decoder cannot forget a word).
    {
      std::vector<std::pair<QString, QString>> entries;
      QSet<QString> inUse;
      QSet<QString> done;
      for (const VoicePhrase& p : table->phrases)
        for (const QString& w : p.words()) {
          if (done.contains(w) || !user.contains(w)) continue;
          done.insert(w);
          const auto [key, isNew] = engine.entryFor(w, user.value(w));
          if (isNew) {
            entries.emplace_back(key, user.value(w));
            userEntries_.insert(key);
            if (key == w) userOnlyEntries_.insert(w);
          }
          inUse.insert(key);
        }
      {
        std::lock_guard l(engineMutex_);
        if (!engine.addWords(entries, error, /*refreshSearch=*/false)) return false;
      }
      for (const QString& key : userEntries_)
        if (!inUse.contains(key) && key.contains(u'(')) table->unusedUserEntries.insert(key);
    }
    FsgTuning t;
    t.languageWeight = engine.languageWeight();
    // Filler words: the common words that are no word of a phrase and that
    // the decoder knows.
    QSet<QString> used;
    for (const VoicePhrase& p : table->phrases)
      for (const QString& w : p.words()) used.insert(w);
    QStringList fillers;
    for (const QString& f : fillerWords_)
      if (!used.contains(f)) fillers << f;
    table->fillers = QSet<QString>(fillers.begin(), fillers.end());
    fsg_model_t* fsg = SphinxGrammar::build(table->phrases, engine.logmath(), t, fillers,
                                            [&](const QString& w) { return table->alternates(engine, w); });
    if (!fsg) {
      *error = QStringLiteral("the grammar could not be built");
      return false;
    }
    std::lock_guard l(engineMutex_);
    const bool ok = engine.setFsg(QStringLiteral("commands"), fsg, error);
    fsg_model_free(fsg);
    if (ok) {
      if (incoming) {
        engine_->abortUtterance();
        engine_.swap(*incoming);
      }
      table_ = std::move(table);
      grammarIn_ = true;
    }
    return ok;
  }

  // The worker: reads the input without pause once it is open, keeps the
  // recent sound, and decodes it while a session is open.
  void run() {
    constexpr int kBlock = AudioInput::kRate / 100;  // 10 ms
    int16_t block[kBlock];
    Decoding d;
    while (true) {
      AudioInput* audio = nullptr;
      {
        std::unique_lock l(ctl_);
        cv_.wait(l, [&] { return quit_ || audio_; });
        if (quit_) break;
        audio = audio_.get();
      }
      const bool ok = audio->read(block, kBlock);
      // The dictation recogniser hears the same sound (AudioTap).
      const bool taken = ok && AudioTap::publish(block, kBlock);
      std::unique_lock l(ctl_);
      if (quit_) break;
      if (!ok) {
        // The input failed: the session ends, and the next one opens it anew.
        if (listening_) post(session_, [this] { error_ = QStringLiteral("the sound input failed"); }, Kind::End, l);
        audio_.reset();
        AudioTap::closed();
        d.stop(*this);
        continue;
      }
      buffer_.append(block, kBlock);
      if (!listening_) {
        // What dictation took was dictated, not said to the character: the
        // next session does not decode it as commands.
        if (taken) buffer_.advanceMark(buffer_.end());
        d.stop(*this);
        continue;
      }
      // Before the first grammar is in, the session's sound is kept for it.
      if (!grammarIn_) continue;
      if (d.session != session_) d.start(*this, session_, buffer_.mark(), buffer_.end());
      decodeBuffered(d, l);
    }
    std::lock_guard e(engineMutex_);
    if (engine_) engine_->abortUtterance();
  }

  // The decoder's progress through one session's sound.
  struct Decoding {
    uint64_t session = 0;  // 0: no utterance open
    int64_t fed = 0;       // buffer position fed up to
    int64_t silent = 0;    // samples heard since the session opened, without speech
    int64_t opened = 0;    // buffer position when the session opened
    int64_t floor = 0;     // where its sound starts: before it, sound already decided or forgotten
    bool speaking = false;
    bool awaitingGrammar = false;  // ended; decided once the grammar being built is in
    int64_t speechAt = 0;  // where the speech detector heard speech begin
    void start(RealRecognizer& r, uint64_t s, int64_t from, int64_t now) {
      stop(r);
      session = s;
      fed = from;
      floor = from;
      silent = 0;
      opened = now;
      speaking = false;
      awaitingGrammar = false;
      std::lock_guard e(r.engineMutex_);
      r.engine_->startUtterance();
    }
    void stop(RealRecognizer& r) {
      if (!session) return;
      session = 0;
      std::lock_guard e(r.engineMutex_);
      if (r.engine_) r.engine_->abortUtterance();
    }
  };

  // Feeds the session's decoder the sound it has not heard yet (all of it
  // at once when the session starts on buffered sound). Called with ctl_
  // held in `l`.
  void decodeBuffered(Decoding& d, std::unique_lock<std::mutex>& l) {
    constexpr int kBlock = AudioInput::kRate / 100;
    int16_t block[kBlock];
    const int64_t timeout = int64_t(sessionTimeoutMs_) * AudioInput::kRate / 1000;
    while (d.session == session_ && listening_ && !quit_) {
      const int64_t n = buffer_.read(d.fed, block, kBlock);
      if (n < kBlock) return;  // the rest comes with the next block
      d.fed += n;
      l.unlock();
      std::unique_lock e(engineMutex_);
      if (!engine_->inUtterance()) {
        // The grammar was replaced: start over from the mark.
        engine_->startUtterance();
        e.unlock();
        l.lock();
        d.fed = buffer_.mark();
        d.floor = std::max(d.floor, d.fed);
        d.speaking = false;
        d.awaitingGrammar = false;
        continue;
      }
      if (d.awaitingGrammar) {
        // Still being built (its swap ends the utterance): the block waits.
        d.fed -= n;
        e.unlock();
        l.lock();
        return;
      }
      engine_->process(block, size_t(n));
      const bool inSpeech = engine_->inSpeech();
      if (d.speaking && !inSpeech && requested_ > settled_) {
        // The utterance has ended while a newer grammar is being built: the
        // newer one decides, once it is in, hearing the sound since the
        // mark again.
        d.awaitingGrammar = true;
        e.unlock();
        l.lock();
        return;
      }
      std::optional<SphinxHypothesis> hyp;
      bool vetoed = false;  // a command that needs its whole phrase, not clearly said
      const std::shared_ptr<const CommandTable> table = table_;
      if (d.speaking && !inSpeech) {
        hyp = engine_->endUtterance(false);
        if (!clearlyACommand(*table, *hyp)) {
          // Doubtful as decoded on the fly: the utterance, from a little
          // before its start, decoded again whole (see
          // SphinxEngine::decodeWhole). Slower, so only when in doubt.
          // Never from before the session's own sound: what an earlier
          // decision used (a command said just before) or what was
          // forgotten is not heard again.
          l.lock();
          const int64_t from = std::max({d.speechAt - kPreRoll, buffer_.begin(), d.floor});
          std::vector<int16_t> whole(size_t(d.fed - from));
          whole.resize(size_t(buffer_.read(from, whole.data(), d.fed - from)));
          l.unlock();
          hyp = engine_->decodeWhole(whole.data(), whole.size());
          const Decision first = decide(*table, *hyp);
          if (first.command >= 0 && needsConfidence(table->names[size_t(first.command)]))
            vetoed = !clearlyThePhrase(*table, size_t(first.command), whole, first.heard);
        }
      }
      e.unlock();
      l.lock();
      if (!listening_) return;
      // Switched off and on again in one go (the keep-alive): the utterance
      // goes on in the new session.
      if (d.session != session_) d.session = session_;
      const uint64_t current = d.session;
      if (inSpeech && !d.speaking) {
        d.speaking = true;
        d.speechAt = d.fed;
        post(current, [this] { emit hearingStarted(); }, Kind::Progress, l);
      }
      if (hyp) {
        // Decided: the next session starts after this utterance.
        buffer_.advanceMark(d.fed);
        Decision dec = decide(*table, *hyp);
        if (vetoed) dec.command = -1;
        // Less sure than the user wants: not run.
        if (dec.command >= 0 && dec.confidence < minConfidence_) dec.command = -1;
        if (std::all_of(hyp->words.begin(), hyp->words.end(), JsgfGrammar::isGarbageWord)) {
          // Only noise (a knock, a breath, the room getting louder), not a
          // word: nothing to decide; the session listens on.
          d.speaking = false;
          std::lock_guard e2(engineMutex_);
          engine_->startUtterance();
          continue;
        }
        d.session = 0;
        const QString name = dec.command >= 0 ? table->names[size_t(dec.command)] : QString();
        post(current, [this, dec, name] {
          if (dec.command >= 0) emit recognized(name, dec.heard, dec.confidence);
          else emit notRecognized(dec.heard);
        }, Kind::Result, l);
        return;
      }
      if (!d.speaking) {
        // Nothing said yet: the sound before the pre-roll need not be heard again.
        buffer_.advanceMark(d.fed - kPreRoll);
        // The time a session waits for speech runs from when it opened: the
        // kept sound it hears first (up to the buffer's length, when the
        // last session ended long ago) does not use it up.
        if (d.fed > d.opened) d.silent += n;
        if (d.silent >= timeout) {
          d.stop(*this);
          post(current, [] {}, Kind::End, l);
          return;
        }
      }
    }
  }

  // Whether the utterance (`whole`) is clearly the phrase of the command
  // `index`: decoded against the phrase alone (its "..." left out: the whole
  // utterance must be the phrase) and against a free garbage path alone (any
  // phones and common words, none of them dearer than the other), the phrase
  // must score clearly better per frame. The command grammar's own garbage
  // path is dear, so that commands said with a word or two more are still
  // heard; on a sentence that shares only a word or two with a phrase ("reset
  // the drawer" for "reset computer") the phrase then wins against it,
  // however badly it fits the rest. The free path fits any speech about as
  // well as the right words do, and far better than the wrong ones.
  // Measured on our own tuning sentences and voices (bench_recog
  // --not-commands --set tune): the commands said as they should be score
  // 6.9-16.5, the near misses that reached this check -1.6-12.6, mostly
  // under 5. Called with engineMutex_ held.
  bool clearlyThePhrase(const CommandTable& table, size_t index, const std::vector<int16_t>& whole,
                        const QString& heard) {
    if (whole.empty()) return false;
    QString text = table.phrases[index].text();
    text.replace(QStringLiteral("..."), QStringLiteral(" ")).replace(QChar(0x2026), u' ');
    const VoicePhrase strict = VoicePhrase::parse(text);
    if (!strict.ok() || strict.isBlank()) return false;
    FsgTuning t;
    t.languageWeight = engine_->languageWeight();
    t.rejectionPath = false;
    const std::optional<SphinxHypothesis> said = decodeAgainst(table, {strict}, t, {}, whole);
    if (!said) return false;
    t.rejectionPath = true;
    t.garbageProb = t.fillerProb = t.rejectProb = 1.0;
    const QStringList fillers(table.fillers.begin(), table.fillers.end());
    const std::optional<SphinxHypothesis> other = decodeAgainst(table, {}, t, fillers, whole);
    if (!other || said->words.isEmpty()) return false;
    const double frames = std::max<double>(1.0, double(whole.size()) / 160.0);
    if ((double(said->score) - double(other->score)) / frames < kPhraseMargin) return false;
    return everyWordSaid(table, heard.split(u' ', Qt::SkipEmptyParts), fillers, whole);
  }
  static constexpr double kPhraseMargin = 6.5;

  // Whether every word heard (`heard`, the real words of the command
  // grammar's result) was said: the utterance decoded against those words
  // alone, and again with any one of them left free (its place taken by any
  // phones, none dearer than another), must score clearly worse each time,
  // by at least kWordMargin for each phone of the word left free. The
  // whole-utterance margin above is an average over the utterance: a
  // sentence that says all of a phrase but one word ("log off the gate" for
  // "log off computer", "turn off my curtains" for "turn off my computer")
  // passes it on the words it shares. Measured on our own tuning sentences
  // and voices: the words of the commands said as they should be lose
  // 160-1,400 per phone, the word such near misses did not say under 150
  // (or win). Like the margin above, it holds the utterance to the phrase
  // alone: words said after a phrase's "..." leave its last word doubtful,
  // so such a command may have to be said again without them. A word whose
  // free place leaves the decoder no path through the utterance tells
  // nothing (the decoder only looks for the grammar's end among the last
  // frame's word ends, and with free phones those may all be phones): it
  // is passed over, but one word of several must have been measured (a
  // lone word left free leaves no phrase to decode: the margin above has
  // held the whole utterance against free phones already). Called with
  // engineMutex_ held.
  bool everyWordSaid(const CommandTable& table, const QStringList& heard, const QStringList& fillers,
                     const std::vector<int16_t>& whole) {
    FsgTuning t;
    t.languageWeight = engine_->languageWeight();
    t.rejectionPath = false;
    t.garbageProb = t.fillerProb = t.innerGarbageProb = 1.0;
    const auto decode = [&](const QStringList& words) -> std::optional<double> {
      const VoicePhrase phrase = VoicePhrase::parse(words.join(u' '));
      if (!phrase.ok()) return std::nullopt;
      const std::optional<SphinxHypothesis> h = decodeAgainst(table, {phrase}, t, fillers, whole);
      if (!h || h->words.isEmpty()) return std::nullopt;
      return double(h->score);
    };
    const std::optional<double> said = decode(heard);
    if (heard.isEmpty() || !said) return false;
    int measured = 0;
    for (qsizetype i = 0; i < heard.size(); ++i) {
      const int phones = int(engine_->phonesOf(heard[i]).split(u' ', Qt::SkipEmptyParts).size());
      if (phones == 0) continue;
      QStringList freed = heard;
      freed[i] = QStringLiteral("...");
      const std::optional<double> other = decode(freed);
      if (!other) continue;
      ++measured;
      if ((*said - *other) / phones < kWordMargin) return false;
    }
    return measured > 0 || heard.size() == 1;
  }
  static constexpr double kWordMargin = 155.0;

  // The utterance `whole` decoded against a grammar of `phrases` alone
  // (none: only the rejection path, when `t` has it) built with `t` and
  // `fillers`. Nothing when that grammar cannot be built. Called with
  // engineMutex_ held.
  std::optional<SphinxHypothesis> decodeAgainst(const CommandTable& table, const std::vector<VoicePhrase>& phrases,
                                                const FsgTuning& t, const QStringList& fillers,
                                                const std::vector<int16_t>& whole) {
    const auto alternates = [&](const QString& w) { return table.alternates(*engine_, w); };
    fsg_model_t* fsg = SphinxGrammar::build(phrases, engine_->logmath(), t, fillers, alternates);
    if (!fsg) return std::nullopt;
    SphinxHypothesis h = engine_->decodeWholeWith(fsg, whole.data(), whole.size());
    fsg_model_free(fsg);
    return h;
  }

  enum class Kind { Progress, Result, End };

  // Runs `what` on the owner's thread. Progress is dropped when the session
  // is no longer the current one when it arrives; a result counts when it
  // was decided inside the current session, even if the session changes
  // before it arrives. Results and ends close the session; listeningEnded
  // follows them while no new session has started. Called with ctl_ held.
  template <class F>
  void post(uint64_t session, F what, Kind kind, std::unique_lock<std::mutex>&) {
    if (kind != Kind::Progress) {
      if (session_ != session) return;
      listening_ = false;
    }
    QPointer<RealRecognizer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, session, what, kind] {
          platform::guardEvent("agent.Recognizer.result", [&] {
            if (!self) return;
            if (kind != Kind::Result && self->session_ != session) return;
            what();
            if (kind != Kind::Progress && self && self->session_ == session) emit self->listeningEnded();
          });
        },
        Qt::QueuedConnection);
  }

  RecognizerOptions options_;
  std::vector<GrammarCommand> commands_;  // the owner's: the last setCommands()
  QSet<int> tickets_;  // the owner's: AcousticSetup loads not reported yet
  PronunciationCache pronunciations_;  // the compiler thread's
  QSet<QString> userEntries_;      // the compiler thread's: entries added for the user's pronunciations
  QSet<QString> userOnlyEntries_;  // the compiler thread's: words whose only entry is the user's
  QString error_;                      // the owner's thread's
  std::unique_ptr<SphinxEngine> engine_;
  std::mutex engineMutex_;  // engine_ and table_
  std::shared_ptr<const CommandTable> table_;
  QStringList fillerWords_;  // set before engine_, then read only
  std::atomic<bool> engineFailed_{false};
  std::atomic<bool> grammarIn_{false};  // a grammar has been swapped in

  // Grammars asked for and built, counted: requested_ by setCommands() on
  // the owner's thread, settled_ once the compiler thread has tried it,
  // readyGeneration_ once the owner's thread has heard so.
  std::atomic<uint64_t> requested_{0};
  std::atomic<uint64_t> settled_{0};
  uint64_t readyGeneration_ = 0;
  std::mutex jobMutex_;  // job_, jobGeneration_, reloadWanted_, reloadTickets_
  std::condition_variable jobCv_;
  std::shared_ptr<const std::vector<GrammarCommand>> job_;  // the newest commands to build
  bool reloadWanted_ = false;          // load the decoder again (requestReload)
  std::vector<int> reloadTickets_;     // the AcousticSetup loads it reports to
  std::shared_ptr<const CommandTable> asked_;  // the compiler thread's: the grammar in use as asked for
  uint64_t jobGeneration_ = 0;
  std::thread compiler_;

  // Sound kept for the next session: the capacity covers the keep-alive
  // interval and a reply spoken in between; the pre-roll lets the speech detector hear the
  // moment before speech starts.
  static constexpr int64_t kPreRoll = AudioInput::kRate / 2;

  std::mutex ctl_;  // the fields below
  std::condition_variable cv_;
  std::unique_ptr<AudioInput> audio_;
  SessionBuffer buffer_{int64_t(AudioInput::kRate) * 30};
  std::atomic<uint64_t> session_{0};
  RecognitionTuning tuning_;     // the user's, for the next session
  int sessionTimeoutMs_ = 0;     // the current session's
  int minConfidence_ = 0;        // the current session's
  std::atomic<bool> listening_{false};
  std::atomic<bool> quit_{false};
  std::thread worker_;
};

}  // namespace

std::unique_ptr<Recognizer> Recognizer::createReal(QObject* parent) {
  return createReal(RecognizerOptions{}, parent);
}

std::unique_ptr<Recognizer> Recognizer::createReal(const RecognizerOptions& options, QObject* parent) {
  return std::make_unique<RealRecognizer>(options, parent);
}

}  // namespace agent
