/*
 * Declares the character that the real host hands out: callers use it through the Character
 * interface, while the host uses the extra members to reach its windows and to unload it. Requests
 * are stored as items in a queue, with at most one taken out as the current one, and a phase says
 * what the periodic tick has to do for it. The speech fields belong to the current speech and are
 * refilled for each part. It depends on Qt's event loop and belongs to the thread of the windows.
 */
#pragma once
// A character of the real host: its window, balloon, request queue and
// speech.
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

#include "agent/Animation.h"
#include "agent/CharacterFile.h"
#include "agent/CommandSet.h"
#include "agent/Host.h"
#include "agent/OwnVoice.h"
#include "agent/SoundOutput.h"
#include "agent/SpeechText.h"
#include "agent/Synthesizer.h"

class QMenu;

namespace agent {

class RealHost;
class CharacterWindow;
class BalloonWindow;

class RealCharacter : public QObject, public Character {
  Q_OBJECT
 public:
  RealCharacter(RealHost* host, QString id, const CharacterDescription& d);
  ~RealCharacter() override;

  // Unload: drops everything, closes the windows; later calls throw.
  void detach();

  QString id() const override { return id_; }
  RequestPtr show() override;
  RequestPtr hide() override;
  RequestPtr play(const QString& animation) override;
  RequestPtr speak(const QString& text, const QString& audioFile = {}) override;
  RequestPtr moveTo(int x, int y, int speed = 1000) override;
  RequestPtr wait(const RequestPtr& other) override;
  void stop(const RequestPtr& request = nullptr) override;
  void stopAll(const QString& types = {}) override;
  bool listen(bool on) override;
  void forgetHeard() override;

  QString name() const override { return name_; }
  void setName(const QString& name) override;
  bool visible() const override { return visible_; }
  int left() const override;
  int top() const override;
  void setLeft(int x) override;
  void setTop(int y) override;
  int width() const override;
  int height() const override;
  void setWidth(int w) override;
  void setHeight(int h) override;
  int languageId() const override { return languageId_; }
  void setLanguageId(int id) override { languageId_ = id; }
  QString ttsModeId() const override { return tts_; }
  void setTtsModeId(const QString& modeId) override;
  // Affects only later speak() calls, since each one copies the settings as it parses its text.
  void setSpeechDefaults(const SpeechSettings& settings) override { defaults_ = settings; }
  SpeechSettings speechDefaults() const override { return defaults_; }
  QString srModeId() const override { return sr_; }
  void setSrModeId(const QString& modeId) override { sr_ = modeId; }
  int srStatus() const override;
  int balloonStyle() const override { return balloonStyle_; }
  void setBalloonStyle(int style) override;
  Commands& commands() override { return commands_; }
  const Commands& commands() const override { return commands_; }
  QStringList animationNames() const override { return animations_; }

  // For tests and the host.
  CharacterWindow* window() const { return window_; }
  BalloonWindow* balloon() const { return balloon_; }
  QMenu* popupMenu() const { return menu_; }
  void showPopupMenu(QPoint global);
  // Also true between two requests, when nothing is current but the queue still waits for its
  // timer.
  bool busy() const { return current_.has_value() || !queue_.empty(); }

 private:
  // One queued request with what it needs to run: speech and audioFile for Speak, animation for
  // Show, Hide and Play, target and speed for Move, awaited for Wait. The other fields keep their
  // defaults.
  struct Item {
    RequestPtr request;
    ParsedSpeech speech;
    QString audioFile;
    const Animation* animation = nullptr;
    QPoint target;
    int speed = 0;
    RequestPtr awaited;
  };
  // None goes with an empty current_. A long speech alternates between Synthesizing and Speaking,
  // once for each part.
  enum class Phase { None, Animating, Synthesizing, Speaking, Moving, Waiting };

  void check() const;
  RequestPtr enqueue(RequestKind kind, const QString& detail, Item item);
  void log(const QString& request, const QStringList& data = {}) const;
  void scheduleAdvance();
  void advance();
  void begin();
  void finish(RequestStatus status);
  void tick();
  void startSpeaking(std::shared_ptr<PcmSound> sound, std::vector<SynthResult::Mark> marks, const QString& shown);
  void synthesizeNextPart();
  void endSpeech();
  // Stops the sound of the character's voice (and tells the host it stopped).
  void endPlayback();
  void stopCurrent();
  void interrupt(std::vector<RequestPtr> dropped);
  void idleTimeout();
  void ensureTicking();

  // Not owned; null once detached, so timers and slots test it before use.
  RealHost* host_;
  QString id_;
  QString name_;
  CharacterDescription desc_;
  // Both windows exist until the destructor, even after detach(), and are released with
  // deleteLater().
  CharacterWindow* window_ = nullptr;
  BalloonWindow* balloon_ = nullptr;
  QMenu* menu_ = nullptr;

  std::deque<Item> queue_;
  // Taken out of the queue when it starts; clearing it is what lets the next request begin.
  std::optional<Item> current_;
  Phase phase_ = Phase::None;
  QElapsedTimer clock_;  // since the current phase began
  QElapsedTimer life_;   // since loading (prop motion)
  QTimer tick_;
  QTimer idle_;
  bool advanceScheduled_ = false;
  bool idleRaised_ = false;
  const Animation* ambient_ = nullptr;  // an idle animation of the character's own
  // The clock_ reading at which the present run of a looping animation began; the total time since
  // the start still counts towards the loop limit.
  qint64 loopStarted_ = 0;

  std::vector<std::vector<SpeechPiece>> parts_;  // a long speech, cut into parts
  size_t part_ = 0;
  std::shared_ptr<SynthJob> job_;      // the part being (or about to be) spoken
  std::shared_ptr<SynthJob> nextJob_;  // the part after it
  std::shared_ptr<PcmSound> sound_;
  std::unique_ptr<SoundPlayback> playback_;
  // Held exactly as long as playback_: the microphone may hear the voice.
  std::optional<OwnVoice::Playing> ownVoice_;
  // One mouth opening for each 20 ms of sound_.
  std::vector<float> levels_;
  std::vector<SynthResult::Mark> marks_;
  // Index of the first bookmark not yet raised; it only moves forward within a sound, so none is
  // raised twice.
  size_t nextMark_ = 0;
  qint64 durationMs_ = 0;
  // True from the balloonShow event to the matching balloonHide, across all parts of a speech.
  bool balloonShown_ = false;
  QPoint moveFrom_;

  bool visible_ = false;
  // Only bit 0 is looked at here: it allows the balloon.
  int balloonStyle_ = 15;
  int languageId_ = 1033;
  QString tts_;
  // The espeak voice name that belongs to tts_; the two are set together.
  QString ttsVoice_;
  QString sr_;
  SpeechSettings defaults_;
  CommandSet commands_;
  QStringList animations_;
};

}  // namespace agent
