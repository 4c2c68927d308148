#pragma once
// The real character host: characters in windows on the desktop, speech
// through espeak-ng, listening through a Recognizer.
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "agent/Host.h"
#include "agent/Recognizer.h"

namespace agent {

class RealCharacter;

class RealHost : public Host {
  Q_OBJECT
 public:
  struct Options {
    bool soundOutput = true;   // play speech on the audio device (speech takes its time either way)
    int idleDelayMs = 10000;   // quiet time before idleStart
    int loopLimitMs = 10000;   // the longest a looping animation goes on alone
    int speechPartChars = 400; // a longer speech is synthesised and shown part by part
    // Makes the recogniser when listening is first needed; null (or a factory
    // returning null) leaves the host without speech input.
    std::function<std::unique_ptr<Recognizer>()> recognizerFactory;
  };

  explicit RealHost(Options options, QObject* parent = nullptr);
  ~RealHost() override;

  CharacterPtr load(const QString& id, const QString& file) override;
  void checkCharacterFile(const QString& file) const override;
  CharacterPtr character(const QString& id) const override;
  void unload(const QString& id) override;
  QStringList characterIds() const override;
  QString hotKey() const override { return hotKey_; }
  void setHotKey(const QString& name) override { hotKey_ = name; }
  void setRecognitionTuning(const RecognitionTuning& tuning) override;
  RecognitionTuning recognitionTuning() const override { return tuning_; }
  bool connected() const override { return connected_; }
  void setConnected(bool on) override { connected_ = on; }

  // The push-to-talk key went down (listen) or up (stop once the utterance in
  // progress has been heard). The hot-key watcher calls this.
  void setPushToTalk(bool held);

  const Options& options() const { return options_; }
  Recognizer* recognizer() { return ensureRecognizer(); }

  // --- for RealCharacter ---
  // Raises an event later, from the event loop (never inside the caller).
  void post(std::function<void()> raise);
  bool listen(RealCharacter& c, bool on);
  int srStatus();
  void commandsChanged(RealCharacter& c);
  // The listening session ended with a decision (Host::listenDecided).
  void raiseListenDecided();
  void raiseCommand(RealCharacter& c, const QString& name, const QString& heard, int confidence);
  // A character's voice stopped playing.
  void ownVoiceEnded();
  // The user switched listening off on purpose (Character::forgetHeard).
  void forgetHeard();

 private:
  Recognizer* ensureRecognizer();
  void updateGrammar();
  void onRecognized(const QString& name, const QString& heard, int confidence);
  std::shared_ptr<RealCharacter> listener() const;
  void confirmListeningBack();

  Options options_;
  std::map<QString, std::shared_ptr<RealCharacter>> characters_;
  QString hotKey_ = QStringLiteral("Scroll Lock");
  bool connected_ = true;
  RecognitionTuning tuning_;
  std::unique_ptr<Recognizer> recognizer_;
  bool recognizerTried_ = false;
  QString listenerId_;
  QString grammarFor_;
  bool grammarDirty_ = true;
  bool grammarOk_ = false;
  bool grammarUpdateScheduled_ = false;
  bool pushToTalk_ = false;
  bool hearing_ = false;
  // The user switched listening off and it has not been back on since: the
  // next session starts from when it opens.
  bool forgetOnListen_ = false;
  bool listeningBackCheck_ = false;
  // Listen lines of the agent log waiting for the grammar being built.
  QStringList heldListenLog_;
};

}  // namespace agent
