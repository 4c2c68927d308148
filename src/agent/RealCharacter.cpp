/*
 * Runs one on-screen character from a queue of requests. Each call checks that the character is
 * still loaded, logs itself and adds an item; a zero-delay timer then takes the front item, and
 * begin() either ends it at once or sets a phase that tick() carries on about every 30 ms until
 * finish(). Speech goes through synthesis, playback and, when it is long, further parts prepared
 * ahead. Events are posted through the host, so handlers run later from the event loop and not
 * inside these methods. After detach() the host pointer is null, which makes late timers and
 * signals do nothing.
 */
#include "agent/RealCharacter.h"
#include "platform/EventGuard.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "agent/AgentLog.h"
#include "agent/BalloonWindow.h"
#include "agent/CharacterWindow.h"
#include "agent/RealHost.h"
#include "agent/StopTypes.h"
#include "agent/VoiceTable.h"

namespace agent {

namespace {
constexpr int kTickMs = 30;
constexpr int kLevelSliceMs = 20;
// Added to the sound's length in tick(): a 2000 ms sound whose device does not report its end is
// given up at 3500 ms, so the queue cannot hang on it.
constexpr qint64 kDeviceGraceMs = 1500;  // how long speech may wait for the audio device to drain
const QString kSrMode = QStringLiteral("{8F4B3A2C-6D1E-4C7B-9E5A-2B7C1D0E3F41}");
// Shared by all characters, so a number is unique in the process; the first one is 1. The counter
// has no lock, so requests have to be made on one thread.
int nextRequestId() {
  static int counter = 0;
  return ++counter;
}
}  // namespace

RealCharacter::RealCharacter(RealHost* host, QString id, const CharacterDescription& d)
    : host_(host), id_(std::move(id)), name_(d.name), desc_(d), sr_(kSrMode) {
  life_.start();
  window_ = new CharacterWindow(desc_);
  balloon_ = new BalloonWindow();
  balloon_->setSpeaker(window_);
  menu_ = new QMenu(window_);
  menu_->setObjectName(QStringLiteral("CharacterMenu"));
  // Place it near the bottom right of the screen until it is moved.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect a = s->availableGeometry();
    // The max() keeps the window's left and top edges on the screen when the character is larger
    // than the free area.
    window_->move(std::max(a.left(), a.right() - desc_.width - 60), std::max(a.top(), a.bottom() - desc_.height - 80));
  }
  connect(window_, &CharacterWindow::doubleClicked, this, platform::guardedSlot(QStringLiteral("agent.RealCharacter.doubleClicked"), [this](int button, int shift, QPoint) {
    if (!host_) return;
    const QString id = id_;
    const int x = left(), y = top();
    // The values are copied into the posted call, and the character itself is not captured, as it
    // may be unloaded before the event is raised.
    host_->post([h = host_, id, button, shift, x, y] { emit h->dblClick(id, button, shift, x, y); });
  }));
  connect(window_, &CharacterWindow::dragFinished, this, platform::guardedSlot(QStringLiteral("agent.RealCharacter.dragFinished"), [this](int button, int shift) {
    if (!host_) return;
    // Showing the same text again with the new geometry brings the balloon along to where the
    // window was dropped.
    if (balloonShown_) balloon_->showText(balloon_->text(), window_->geometry());
    const QString id = id_;
    const int x = left(), y = top();
    host_->post([h = host_, id, button, shift, x, y] { emit h->dragComplete(id, button, shift, x, y); });
  }));
  connect(window_, &CharacterWindow::menuRequested, this,
          platform::guardedSlot(QStringLiteral("agent.RealCharacter.showPopupMenu"), this, &RealCharacter::showPopupMenu));

  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout, this, platform::guardedSlot(QStringLiteral("agent.RealCharacter.tick"), this, &RealCharacter::tick));
  idle_.setSingleShot(true);
  connect(&idle_, &QTimer::timeout, this,
          platform::guardedSlot(QStringLiteral("agent.RealCharacter.idleTimeout"), this, &RealCharacter::idleTimeout));

  animations_ = standardAnimationNames();
  animations_ << desc_.extraAnimations;
  defaults_.speed = desc_.speed;
  defaults_.pitch = desc_.pitch;
  // The character's own voice, or the first of the table when this system
  // cannot speak it.
  auto row = voiceForMode(desc_.voice);
  if (!row || !Synthesizer::instance().voiceAvailable(row->espeakVoice)) row = voiceTable().front();
  tts_ = row->modeId;
  ttsVoice_ = row->espeakVoice;
  // The host marks its grammar as outdated here. The test is needed because the command set can
  // still be changed by someone holding the character after detach().
  commands_.onChanged = [this] {
    if (host_) host_->commandsChanged(*this);
  };
}

// Playback goes before the marker that says the own voice is sounding. Jobs are shared with the
// synthesiser, so they are flagged as cancelled, not deleted. The menu is a child of the window,
// which is deleted later, so it is deleted here first.
RealCharacter::~RealCharacter() {
  playback_.reset();
  ownVoice_.reset();
  if (job_) job_->cancelled.store(true);
  if (nextJob_) nextJob_->cancelled.store(true);
  delete menu_;
  menu_ = nullptr;
  // The windows may be on the call stack of one of their own events.
  if (window_) {
    window_->hide();
    window_->deleteLater();
  }
  if (balloon_) {
    balloon_->hide();
    balloon_->deleteLater();
  }
}

// The object may outlive this, as callers can hold a shared pointer to it. The windows are
// therefore only hidden, and left() or width() still work; the destructor disposes of them. The
// host pointer is cleared last, and from then on check() throws.
void RealCharacter::detach() {
  tick_.stop();
  idle_.stop();
  playback_.reset();
  ownVoice_.reset();
  if (job_) job_->cancelled.store(true);
  if (nextJob_) nextJob_->cancelled.store(true);
  job_.reset();
  nextJob_.reset();
  parts_.clear();
  // Requests of an unloaded character end (a Wait of another character on
  // one of them must not wait for ever); no events are raised for them.
  if (current_) current_->request->status = RequestStatus::Interrupted;
  for (auto& it : queue_) it.request->status = RequestStatus::Interrupted;
  queue_.clear();
  current_.reset();
  phase_ = Phase::None;
  window_->hide();
  balloon_->hide();
  menu_->hide();
  visible_ = false;
  host_ = nullptr;
}

void RealCharacter::check() const {
  if (!host_) throw AgentError(err::ObjectMissing, QStringLiteral("The character %1 is not loaded").arg(id_));
}

void RealCharacter::log(const QString& request, const QStringList& data) const {
  appendAgentLog(agentLogLine(id_, name_, request, data));
}

// --- Requests ---

RequestPtr RealCharacter::enqueue(RequestKind kind, const QString& detail, Item item) {
  auto r = std::make_shared<Request>();
  r->id = nextRequestId();
  r->characterId = id_;
  r->kind = kind;
  r->detail = detail;
  item.request = r;
  queue_.push_back(std::move(item));
  idle_.stop();
  idleRaised_ = false;
  ambient_ = nullptr;
  scheduleAdvance();
  return r;
}

RequestPtr RealCharacter::show() {
  check();
  log(QStringLiteral("Show"));
  return enqueue(RequestKind::Show, {}, {});
}

RequestPtr RealCharacter::hide() {
  check();
  log(QStringLiteral("Hide"));
  return enqueue(RequestKind::Hide, {}, {});
}

RequestPtr RealCharacter::play(const QString& animation) {
  check();
  const Animation* a = findAnimation(animation);
  // The name found in the table is compared, not the caller's spelling, and it must also be among
  // this character's own animations. A refused name throws before anything is logged or queued.
  if (!a || !animations_.contains(a->name))
    throw AgentError(err::UnknownAnimation, QStringLiteral("%1 has no animation \"%2\"").arg(name_, animation));
  log(QStringLiteral("Play"), {animation});
  Item item;
  item.animation = a;
  return enqueue(RequestKind::Play, a->name, std::move(item));
}

RequestPtr RealCharacter::speak(const QString& text, const QString& audioFile) {
  check();
  Item item;
  // The defaults are applied now, so changing them later leaves speech that is already queued as
  // it was.
  item.speech = parseSpeech(text, defaults_);
  item.audioFile = audioFile.isEmpty() ? QString() : characterFilePath(audioFile);
  log(QStringLiteral("Speak"), speechLogData(item.speech, audioFile));
  return enqueue(RequestKind::Speak, text, std::move(item));
}

RequestPtr RealCharacter::moveTo(int x, int y, int speed) {
  check();
  log(QStringLiteral("MoveTo"), {QStringLiteral("%1,%2").arg(x).arg(y)});
  Item item;
  item.target = QPoint(x, y);
  // The speed is the duration of the move in milliseconds, whatever the distance; negative values
  // become 0, which means a jump, and 60000 caps it at a minute.
  item.speed = std::clamp(speed, 0, 60000);
  return enqueue(RequestKind::Move, QStringLiteral("%1,%2").arg(x).arg(y), std::move(item));
}

RequestPtr RealCharacter::wait(const RequestPtr& other) {
  check();
  log(QStringLiteral("Wait"), {other ? other->characterId : QString()});
  Item item;
  item.awaited = other;
  return enqueue(RequestKind::Wait, other ? other->characterId : QString(), std::move(item));
}

// A null request means all of them. The current request is noted before stopCurrent() clears it,
// and interrupt() comes last, when the queue holds only what survives and can be restarted
// properly.
void RealCharacter::stop(const RequestPtr& request) {
  check();
  log(QStringLiteral("Stop"));
  std::vector<RequestPtr> dropped;
  const bool hitsCurrent = current_ && (!request || current_->request == request);
  if (hitsCurrent) {
    dropped.push_back(current_->request);
    stopCurrent();
  }
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (!request || it->request == request) {
      dropped.push_back(it->request);
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  interrupt(std::move(dropped));
}

void RealCharacter::stopAll(const QString& types) {
  check();
  // Parsed before the log line and before anything is dropped, so that the same list of kinds is
  // applied to the current request and to the queue.
  const std::vector<RequestKind> kinds = parseStopTypes(types);
  log(QStringLiteral("StopAll"), {types});
  auto hit = [&](const Item& i) {
    return stopTypesCover(kinds, i.request->kind);
  };
  std::vector<RequestPtr> dropped;
  if (current_ && hit(*current_)) {
    dropped.push_back(current_->request);
    stopCurrent();
  }
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (hit(*it)) {
      dropped.push_back(it->request);
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  interrupt(std::move(dropped));
}

// Ends the current request where it is, without raising its completion.
void RealCharacter::stopCurrent() {
  if (!current_) return;
  if (job_) job_->cancelled.store(true);
  if (nextJob_) nextJob_->cancelled.store(true);
  job_.reset();
  nextJob_.reset();
  parts_.clear();
  endPlayback();
  if (balloonShown_) {
    balloonShown_ = false;
    balloon_->hide();
    const QString id = id_;
    host_->post([h = host_, id] { emit h->balloonHide(id); });
  }
  current_.reset();
  phase_ = Phase::None;
  // A Hide cut short leaves the character shown as it was.
  window_->setPose(Pose{}, life_.elapsed() / 1000.0);
}

// Needs a loaded host, which both callers have checked. Afterwards either the surviving queue is
// set going again or, with nothing left and the character visible, the wait for idling starts
// afresh.
void RealCharacter::interrupt(std::vector<RequestPtr> dropped) {
  for (const auto& r : dropped) {
    r->status = RequestStatus::Interrupted;
    host_->post([h = host_, r] { emit h->requestComplete(r); });
  }
  if (!current_ && !queue_.empty()) scheduleAdvance();
  else if (!current_ && queue_.empty() && visible_) idle_.start(host_->options().idleDelayMs);
}

bool RealCharacter::listen(bool on) {
  check();
  return host_->listen(*this, on);
}

void RealCharacter::forgetHeard() {
  check();
  host_->forgetHeard();
}

// --- Running the queue ---

void RealCharacter::scheduleAdvance() {
  // Several requests made in one go share a single timer. The flag is cleared before advance()
  // runs, so that a request finishing at once inside it can schedule the one after.
  if (advanceScheduled_) return;
  advanceScheduled_ = true;
  QTimer::singleShot(0, this, platform::guardedSlot(QStringLiteral("agent.RealCharacter.advance"), [this] {
    advanceScheduled_ = false;
    advance();
  }));
}

void RealCharacter::advance() {
  // Only one request runs at a time: with one in progress this does nothing, and finish()
  // schedules the next call.
  if (!host_ || current_ || queue_.empty()) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  const RequestPtr r = current_->request;
  r->status = RequestStatus::InProgress;
  host_->post([h = host_, r] { emit h->requestStart(r); });
  begin();
}

void RealCharacter::ensureTicking() {
  if (!tick_.isActive()) tick_.start();
}

// Prepares the current request and picks its phase. Requests with nothing to do call finish() and
// return at once, because finish() empties current_ and leaves the reference below dangling.
void RealCharacter::begin() {
  Item& it = *current_;
  clock_.restart();
  const QString id = id_;
  switch (it.request->kind) {
    case RequestKind::Show:
      if (visible_) return finish(RequestStatus::Complete);
      visible_ = true;
      it.animation = findAnimation(QStringLiteral("Show"));
      window_->setPose(it.animation->poseAt(0), life_.elapsed() / 1000.0);
      window_->show();
      if (QGuiApplication::platformName() != u"offscreen") window_->raise();
      host_->post([h = host_, id] { emit h->shown(id, VisibilityCause::ProgramShowed); });
      phase_ = Phase::Animating;
      break;
    case RequestKind::Hide:
      if (!visible_) return finish(RequestStatus::Complete);
      it.animation = findAnimation(QStringLiteral("Hide"));
      phase_ = Phase::Animating;
      break;
    case RequestKind::Play:
      phase_ = Phase::Animating;
      loopStarted_ = 0;
      break;
    case RequestKind::Move:
      moveFrom_ = window_->pos();
      // A speed of 0 has to end here, since tick() divides by it.
      if (it.speed <= 0 || moveFrom_ == it.target || !visible_) {  // a hidden character moves at once
        window_->move(it.target);
        return finish(RequestStatus::Complete);
      }
      phase_ = Phase::Moving;
      break;
    case RequestKind::Wait:
      if (!it.awaited || it.awaited->done()) return finish(RequestStatus::Complete);
      phase_ = Phase::Waiting;
      break;
    case RequestKind::Speak: {
      if (!it.audioFile.isEmpty()) {
        QString error;
        auto wav = readWavFile(it.audioFile, &error);
        if (!wav) return finish(RequestStatus::Failed);
        auto sound = std::make_shared<PcmSound>(std::move(*wav));
        std::vector<SynthResult::Mark> marks;
        // A sound file gives no positions for bookmarks, so they are all put at its end and fire
        // when it has played.
        for (int m : it.speech.marks()) marks.push_back({int64_t(sound->samples.size()), m});
        startSpeaking(std::move(sound), std::move(marks), it.speech.shownText());
        break;
      }
      bool sound = false;
      // Looks for anything that takes time: text with something to say, or a pause longer than
      // zero. Without either there is no need for the synthesiser.
      for (const auto& p : it.speech.pieces)
        if ((p.kind == SpeechPiece::Kind::Text && !p.spoken.trimmed().isEmpty()) ||
            (p.kind == SpeechPiece::Kind::Pause && p.number > 0))
          sound = true;
      if (!sound) {
        // Only bookmarks: they fire when the queue reaches them.
        for (int m : it.speech.marks()) host_->post([h = host_, id, m] { emit h->bookmark(id, m); });
        return finish(RequestStatus::Complete);
      }
      parts_ = splitForSpeaking(it.speech.pieces, host_->options().speechPartChars);
      part_ = 0;
      // The first part and the one after it are requested together, so the second can be ready by
      // the time the first has been spoken.
      job_ = Synthesizer::instance().synthesize(parts_[0], ttsVoice_);
      synthesizeNextPart();
      phase_ = Phase::Synthesizing;
      break;
    }
  }
  ensureTicking();
  // Runs the first step now instead of one interval later. It may already finish the request, so
  // nothing after it may use the item.
  tick();
}

// Starts synthesising the part after the current one (the engine works on it
// while the current part sounds).
void RealCharacter::synthesizeNextPart() {
  // With three parts and the first one current, this requests the second; when the last is
  // current, nextJob_ stays null.
  nextJob_.reset();
  if (part_ + 1 < parts_.size()) nextJob_ = Synthesizer::instance().synthesize(parts_[part_ + 1], ttsVoice_);
}

void RealCharacter::startSpeaking(std::shared_ptr<PcmSound> sound, std::vector<SynthResult::Mark> marks,
                                  const QString& shown) {
  sound_ = std::move(sound);
  levels_ = loudness(*sound_, kLevelSliceMs);
  marks_ = std::move(marks);
  nextMark_ = 0;
  // Length by the sample count: 33075 samples at 22050 per second are 1500 ms. A rate of 0 gives a
  // length of 0 instead of a division by zero.
  durationMs_ = sound_->sampleRate > 0 ? qint64(sound_->samples.size()) * 1000 / sound_->sampleRate : 0;
  playback_ = std::make_unique<SoundPlayback>(sound_, host_->options().soundOutput);
  if (!ownVoice_) ownVoice_.emplace();
  // Bookmarks, mouth and end of sound are all timed from this point, so the clock restarts only
  // after the playback has been created.
  clock_.restart();
  phase_ = Phase::Speaking;
  // A balloon still up from an earlier part only changes its text, without a second balloonShow; a
  // part with blank text leaves the old text standing. Bit 0 of the style decides whether a new
  // balloon may open.
  if (balloonShown_) {
    if (!shown.trimmed().isEmpty()) balloon_->showText(shown.simplified(), window_->geometry());
  } else if (visible_ && (balloonStyle_ & 1) && !shown.trimmed().isEmpty()) {
    balloon_->showText(shown.simplified(), window_->geometry());
    balloonShown_ = true;
    const QString id = id_;
    host_->post([h = host_, id] { emit h->balloonShow(id); });
  }
}

void RealCharacter::endPlayback() {
  // Without a playback there is nothing to report, so the host hears of each ended sound once. It
  // then has the recogniser drop what the microphone picked up of this voice.
  if (!playback_) return;
  playback_.reset();
  ownVoice_.reset();
  if (host_) host_->ownVoiceEnded();
}

void RealCharacter::endSpeech() {
  const QString id = id_;
  // Bookmarks that the clock has not reached are raised now, so that none is lost and all come
  // before balloonHide and the completion.
  while (nextMark_ < marks_.size()) {
    const int m = marks_[nextMark_++].number;
    host_->post([h = host_, id, m] { emit h->bookmark(id, m); });
  }
  endPlayback();
  sound_.reset();
  levels_.clear();
  // A speech from a sound file sets no parts, and tick() tells by the empty list that no further
  // part follows. Old parts left here would be taken for its continuation.
  parts_.clear();
  if (balloonShown_) {
    balloonShown_ = false;
    balloon_->hide();
    host_->post([h = host_, id] { emit h->balloonHide(id); });
  }
  finish(RequestStatus::Complete);
}

void RealCharacter::tick() {
  if (!host_) return;
  const double now = life_.elapsed() / 1000.0;
  // Between requests the timer only serves the idle motion; when that is over, or was dropped, the
  // timer stops itself.
  if (!current_) {
    if (ambient_) {
      const qint64 t = clock_.elapsed();
      if (t >= ambient_->durationMs()) {
        ambient_ = nullptr;
        window_->setPose(Pose{}, now);
        tick_.stop();
      } else {
        window_->setPose(ambient_->poseAt(int(t)), now);
      }
    } else {
      tick_.stop();
    }
    return;
  }
  Item& it = *current_;
  const qint64 t = clock_.elapsed();
  switch (phase_) {
    case Phase::None: break;
    case Phase::Animating: {
      const Animation* a = it.animation;
      const qint64 runTime = t - loopStarted_;
      if (runTime < a->durationMs()) {
        window_->setPose(a->poseAt(int(runTime)), now);
        break;
      }
      // One run is over: a looping animation goes on while nothing else waits.
      if (a->loops && queue_.empty() && t + a->durationMs() <= host_->options().loopLimitMs) {
        loopStarted_ = t;
        window_->setPose(a->poseAt(0), now);
        break;
      }
      window_->setPose(Pose{}, now);
      // The window goes only after the animation has played to its end, so a Hide interrupted
      // earlier leaves the character visible.
      if (it.request->kind == RequestKind::Hide) {
        window_->hide();
        balloon_->hide();
        visible_ = false;
        const QString id = id_;
        host_->post([h = host_, id] { emit h->hidden(id, VisibilityCause::ProgramHid); });
      }
      finish(RequestStatus::Complete);
      break;
    }
    case Phase::Moving: {
      // The share of the way done: 250 ms into a move of 1000 gives 0.25, so from x 100 to x 500
      // the window is at 200. The cap makes a late tick land exactly on the target.
      const double f = std::min(1.0, double(t) / it.speed);
      const QPointF p = QPointF(moveFrom_) + (QPointF(it.target) - QPointF(moveFrom_)) * f;
      window_->move(p.toPoint());
      if (balloonShown_) balloon_->showText(balloon_->text(), window_->geometry());
      Pose pose;
      const int dx = it.target.x() - moveFrom_.x();
      pose.lean = f < 1.0 ? (dx > 0 ? 10 : dx < 0 ? -10 : 0) : 0;
      pose.lookX = dx > 0 ? 1 : dx < 0 ? -1 : 0;
      window_->setPose(pose, now);
      if (f >= 1.0) {
        window_->setPose(Pose{}, now);
        finish(RequestStatus::Complete);
      }
      break;
    }
    case Phase::Waiting:
      if (!it.awaited || it.awaited->done()) finish(RequestStatus::Complete);
      break;
    case Phase::Synthesizing: {
      if (!job_) job_ = Synthesizer::instance().synthesize(parts_[part_], ttsVoice_);
      // The result may be read only once done is set; until then each tick looks again, and the
      // window's thread is not blocked.
      if (!job_->done.load()) break;
      auto job = std::move(job_);
      job_.reset();
      const std::vector<SpeechPiece>& part = parts_[part_];
      QString shown;
      for (const auto& p : part)
        if (p.kind == SpeechPiece::Kind::Text) shown += p.shown;
      auto sound = std::make_shared<PcmSound>();
      std::vector<SynthResult::Mark> marks;
      if (job->result.ok) {
        sound->samples = std::move(job->result.samples);
        sound->sampleRate = job->result.sampleRate;
        marks = std::move(job->result.marks);
      } else {
        // No engine: the speech still takes its time (a word per 60/speed s).
        int speed = it.speech.settings.speed;
        int words = 0;
        for (const auto& p : part)
          if (p.kind == SpeechPiece::Kind::Text) {
            speed = p.settings.speed;
            words += int(p.spoken.split(u' ', Qt::SkipEmptyParts).size());
          }
        sound->sampleRate = 22050;
        // Five words at speed 150 make 5 * 60 / 150 = 2 s, or 44100 silent samples. The lower
        // bound of 50 keeps a zero or tiny speed from dividing by zero or lasting very long, and
        // the 64-bit product keeps long texts from overflowing.
        sound->samples.assign(size_t(int64_t(words) * 60 * 22050 / std::max(50, speed)), 0);
        for (const auto& p : part)
          if (p.kind == SpeechPiece::Kind::Mark) marks.push_back({int64_t(sound->samples.size()), p.number});
      }
      startSpeaking(std::move(sound), std::move(marks), shown);
      break;
    }
    case Phase::Speaking: {
      const QString id = id_;
      // A bookmark's sample position is turned into time: sample 11025 at 22050 per second is due
      // at 500 ms. A late tick raises all that have come due, in their order.
      while (nextMark_ < marks_.size() && marks_[nextMark_].sample * 1000 / std::max(1, sound_->sampleRate) <= t) {
        const int m = marks_[nextMark_++].number;
        host_->post([h = host_, id, m] { emit h->bookmark(id, m); });
      }
      Pose pose;
      // At 130 ms the slice is 130 / 20 = 6. Past the last slice the mouth stays closed while the
      // device drains.
      const size_t slice = size_t(t / kLevelSliceMs);
      pose.mouth = slice < levels_.size() ? levels_[slice] : 0.0;
      window_->setPose(pose, now);
      const bool deviceDone = !playback_ || playback_->finished() || t >= durationMs_ + kDeviceGraceMs;
      // Both the clock and the device must be done: the device may still be sounding when the
      // computed length is over.
      if (t < durationMs_ || !deviceDone) break;
      if (part_ + 1 < parts_.size()) {
        // On to the next part of a long speech; the balloon stays up.
        while (nextMark_ < marks_.size()) {
          const int m = marks_[nextMark_++].number;
          host_->post([h = host_, id, m] { emit h->bookmark(id, m); });
        }
        endPlayback();
        ++part_;
        // The part prepared ahead becomes the current one before the next is requested, as
        // synthesizeNextPart() overwrites nextJob_. The direct tick() then starts it without a gap
        // if it is ready.
        job_ = std::move(nextJob_);
        synthesizeNextPart();
        phase_ = Phase::Synthesizing;
        clock_.restart();
        tick();
        break;
      }
      endSpeech();
      break;
    }
  }
}

// The status changes at once while the event is only posted, so a Wait elsewhere can see the end
// before handlers do. The next request starts from a timer, so a run of requests that end
// immediately does not nest calls.
void RealCharacter::finish(RequestStatus status) {
  if (!current_) return;
  const RequestPtr r = current_->request;
  current_.reset();
  phase_ = Phase::None;
  r->status = status;
  host_->post([h = host_, r] { emit h->requestComplete(r); });
  if (!queue_.empty()) {
    scheduleAdvance();
  } else {
    tick_.stop();
    if (visible_) idle_.start(host_->options().idleDelayMs);
  }
}

void RealCharacter::idleTimeout() {
  if (!host_ || busy() || !visible_) return;
  // idleStart is raised once per idle spell, although this timer keeps coming back; enqueue()
  // resets the flag.
  if (!idleRaised_) {
    idleRaised_ = true;
    const QString id = id_;
    host_->post([h = host_, id] { emit h->idleStart(id); });
  }
  // Now and then a little idle motion of its own (no request, no events).
  static const char* idles[] = {"Blink", "Idle1_1", "Idle1_2", "Idle1_3", "Idle1_4", "Blink", "Idle2_2", "Idle1_6"};
  // The second of the character's life picks the motion: at 13 s the index is 13 % 8 = 5, a Blink.
  // Should the name not be found, tick() just stops the timer.
  ambient_ = findAnimation(QString::fromLatin1(idles[(life_.elapsed() / 1000) % 8]));
  clock_.restart();
  ensureTicking();
  idle_.start(std::max(3000, host_->options().idleDelayMs));
}

// --- Properties ---

void RealCharacter::setName(const QString& name) {
  check();
  name_ = name;
  window_->setWindowTitle(name);
}

int RealCharacter::left() const { return window_->x(); }
int RealCharacter::top() const { return window_->y(); }
void RealCharacter::setLeft(int x) {
  check();
  window_->move(x, window_->y());
}
void RealCharacter::setTop(int y) {
  check();
  window_->move(window_->x(), y);
}
int RealCharacter::width() const { return window_->width(); }
int RealCharacter::height() const { return window_->height(); }
void RealCharacter::setWidth(int w) {
  check();
  window_->resize(std::clamp(w, 16, 1024), window_->height());
}
void RealCharacter::setHeight(int h) {
  check();
  window_->resize(window_->width(), std::clamp(h, 16, 1024));
}

void RealCharacter::setTtsModeId(const QString& modeId) {
  check();
  const auto row = voiceForMode(modeId);
  if (!row || !Synthesizer::instance().voiceAvailable(row->espeakVoice))
    throw AgentError(err::TtsNotInstalled, QStringLiteral("The voice %1 is not installed").arg(modeId));
  tts_ = modeId;
  // Read when a part is synthesised, so unlike the speech defaults a new voice also applies to
  // speech already queued, and to the parts of a running one not yet requested.
  ttsVoice_ = row->espeakVoice;
}

// A character that is unloaded answers 4, the same as a host without a recogniser. Asking a loaded
// one may create the recogniser.
int RealCharacter::srStatus() const { return host_ ? host_->srStatus() : 4; }

void RealCharacter::setBalloonStyle(int style) {
  check();
  balloonStyle_ = style;
  if (!(style & 1) && balloonShown_) balloon_->hide();
}

void RealCharacter::showPopupMenu(QPoint global) {
  if (!host_) return;
  // Built anew each time from the present commands, so captions and enabled states are current.
  menu_->clear();
  for (const AgentCommand& c : commands_.all()) {
    if (!c.visible) continue;
    QAction* a = menu_->addAction(c.caption.isEmpty() ? c.name : c.caption);
    a->setEnabled(c.enabled);
    const QString name = c.name;
    connect(a, &QAction::triggered, this, platform::guardedSlot(QStringLiteral("agent.RealCharacter.menuCommand"), [this, name] {
      if (!host_) return;
      // Looked up again by name, because the command may have been removed or disabled while the
      // menu was open. A menu choice counts as fully certain: nothing heard, confidence 100.
      const auto cmd = commands_.item(name);
      if (cmd && cmd->enabled) host_->raiseCommand(*this, name, QString(), 100);
    }));
  }
  if (menu_->isEmpty()) return;
  menu_->popup(global);
}

}  // namespace agent
