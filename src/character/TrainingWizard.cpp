// The voice command and dictation training wizards.
#include "character/TrainingWizard.h"
#include "character/SpeechDialogs.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>

#include "agent/AcousticSetup.h"
#include "agent/Host.h"
#include "agent/SoundOutput.h"
#include "agent/SoundRecorder.h"
#include "agent/SpeakerAdaptation.h"
#include "agent/SpeakerModel.h"
#include "agent/TrainingText.h"
#include "character/UserSpeechModel.h"
#include "commands/CommandTables.h"
#include "core/EventGuard.h"
#include "panel/MainLink.h"

namespace character {
namespace {

// Runs a three-page dialog that records the user reading each text and then adapts the speech
// model to those recordings. The recorder's finished signal leads to recorded(), which stores a
// WAV path in files_ at the index of its text and moves on. finish() pairs the paths with their
// texts and starts the adaptation, whose own finished signal leads to adapted(). Throughout,
// openWizards counts the windows that keep the character from listening, and holding_ makes sure
// each wizard gives up its count once.
constexpr int kMaxUserPhrases = 20;
// Shared by both kinds of wizard and by callers of holdListeningFor(), so every increase needs its
// matching decrease.
int openWizards = 0;
// Slot 0 is the command wizard and slot 1 the dictation wizard, so one of each can be open
// together.
QPointer<TrainingWizard> openWizard[2];

QPushButton* button(QWidget* parent, const QString& text) {
  auto* b = new QPushButton(text, parent);
  // Push buttons in a QDialog are auto-default, so without this Enter could press one the user did
  // not choose.
  b->setAutoDefault(false);
  return b;
}

// A label whose text changes: an assistive tool reads the text as its name
// and `purpose` as its description.
QLabel* wrapped(QWidget* parent, const QString& text, const QString& purpose = {}) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  if (!purpose.isEmpty()) l->setAccessibleDescription(purpose);
  return l;
}

// The voice phrases of the user's own commands (not the built-in ones).
QStringList userVoicePhrases() {
  // With no character the list stays empty. Built-in commands and blank phrases do not count
  // towards the limit, and phrases past the twentieth are left out.
  QStringList out;
  const agent::CharacterPtr c = panel::mainLink().character();
  if (!c) return out;
  const QStringList& builtIn = commands::dispatchBuiltInNames();
  for (const agent::AgentCommand& cmd : c->commands().all()) {
    if (out.size() >= kMaxUserPhrases) break;
    if (!builtIn.contains(cmd.name) && !cmd.voice.trimmed().isEmpty()) out << cmd.voice;
  }
  return out;
}

// The character stops listening while a wizard records; what it kept
// meanwhile is never decoded as commands.
void holdListening(bool hold) {
  const agent::CharacterPtr c = panel::mainLink().character();
  if (!c) return;
  // Releasing does not turn listening on again here; it only drops what was heard.
  if (hold) c->listen(false);
  else c->forgetHeard();
}

}  // namespace

bool TrainingWizard::anyOpen() { return openWizards > 0; }

// Calls must come in pairs: a `true` without its `false` would leave anyOpen() reporting an open
// wizard for the rest of the run.
void TrainingWizard::holdListeningFor(bool open) {
  openWizards += open ? 1 : -1;
  holdListening(open);
}

void TrainingWizard::open(TrainingKind kind, const QString& title, QWidget* owner) {
  // Taken by reference so that clearing it, or showOne() filling it, changes the shared slot
  // itself.
  QPointer<TrainingWizard>& w = openWizard[kind == TrainingKind::Commands ? 0 : 1];
  // A wizard that was closed (and is about to go) does not count.
  if (w && !w->holding_) w.clear();
  showOne(w, [&] {
    // The texts are gathered inside the factory, so the user's phrases are looked up only when a
    // wizard is really created.
    const QStringList texts = kind == TrainingKind::Commands
                                  ? agent::TrainingText::commandTrainingList(userVoicePhrases())
                                  : agent::TrainingText::dictationParagraphs();
    return new TrainingWizard(kind, title, texts, owner);
  });
  // Set again because a wizard that was already open may carry the title of an earlier call.
  w->setWindowTitle(title);
}

// files_ starts with one empty string per text, so an index into texts_ is also valid in files_.
TrainingWizard::TrainingWizard(TrainingKind kind, const QString& title, const QStringList& texts, QWidget* owner)
    : QDialog(owner, Qt::Window), kind_(kind), texts_(texts), files_(size_t(texts.size())) {
  ++openWizards;
  // Records that this wizard is in the count, so that releaseListening() or the destructor takes
  // it out again.
  holding_ = true;
  holdListening(true);
  setObjectName(kind == TrainingKind::Commands ? QStringLiteral("CommandTraining") : QStringLiteral("UserTraining"));
  setWindowTitle(title);
  recorder_ = new agent::SoundRecorder(this);
  adaptation_ = new agent::SpeakerAdaptation(this);
  const QString piece = kind == TrainingKind::Commands ? QStringLiteral("sentence") : QStringLiteral("paragraph");

  pages_ = new QStackedWidget(this);
  // Intro.
  auto* intro = new QWidget(pages_);
  auto* il = new QVBoxLayout(intro);
  // %1 is the number of texts and %2 the singular noun, with the plural "s" in the text itself: 12
  // command texts read "from 12 sentences".
  il->addWidget(wrapped(intro,
                        QStringLiteral("The recogniser learns your voice from %1 %2s that you read aloud, one at a "
                                       "time. Press Record, read the %2 in your normal voice, and the next one is "
                                       "shown when you stop speaking. You can play a recording back, record it "
                                       "again or skip it. Read them where you give commands, with the same "
                                       "microphone: the model learns your room as well. Finish adapts the speech "
                                       "model to your voice; Cancel leaves everything as it was.")
                            .arg(texts_.size())
                            .arg(piece)));
  introStatus_ = wrapped(intro, QString(), QStringLiteral("Training status"));
  il->addWidget(introStatus_);
  auto* ib = new QHBoxLayout;
  startButton_ = button(intro, QStringLiteral("&Start Training"));
  resetButton_ = button(intro, QStringLiteral("&Reset Voice Training"));
  resetButton_->setToolTip(QStringLiteral("Return to the speech model as installed"));
  ib->addWidget(startButton_);
  ib->addWidget(resetButton_);
  il->addLayout(ib);
  pages_->addWidget(intro);

  // Reading.
  auto* reading = new QWidget(pages_);
  auto* rl = new QVBoxLayout(reading);
  counter_ = wrapped(reading, QString(), QStringLiteral("Position"));
  text_ = wrapped(reading, QString(), QStringLiteral("Text to read"));
  QFont big = text_->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  text_->setFont(big);
  text_->setMinimumHeight(80);
  status_ = wrapped(reading, QString(), QStringLiteral("Recording status"));
  level_ = new QProgressBar(reading);
  level_->setAccessibleName(QStringLiteral("Input level"));
  level_->setTextVisible(false);
  done_ = new QProgressBar(reading);
  done_->setAccessibleName(QStringLiteral("Recorded"));
  done_->setRange(0, int(texts_.size()));
  rl->addWidget(counter_);
  rl->addWidget(text_);
  rl->addWidget(status_);
  rl->addWidget(level_);
  rl->addWidget(done_);
  auto* rb = new QHBoxLayout;
  recordButton_ = button(reading, QStringLiteral("&Record"));
  playButton_ = button(reading, QStringLiteral("&Play Back"));
  skipButton_ = button(reading, QStringLiteral("S&kip"));
  backButton_ = button(reading, QStringLiteral("&Back"));
  finishButton_ = button(reading, QStringLiteral("&Finish"));
  for (QPushButton* b : {backButton_, recordButton_, playButton_, skipButton_, finishButton_}) rb->addWidget(b);
  rl->addLayout(rb);
  pages_->addWidget(reading);

  // Adapting.
  auto* adapting = new QWidget(pages_);
  auto* al = new QVBoxLayout(adapting);
  step_ = wrapped(adapting, QString(), QStringLiteral("Adaptation step"));
  adaptProgress_ = new QProgressBar(adapting);
  adaptProgress_->setAccessibleName(QStringLiteral("Adaptation progress"));
  adaptProgress_->setRange(0, 100);
  al->addWidget(step_);
  al->addWidget(adaptProgress_);
  closeButton_ = button(adapting, QStringLiteral("C&lose"));
  // Stays hidden until adapted() swaps it in for Cancel.
  closeButton_->setVisible(false);
  al->addWidget(closeButton_);
  pages_->addWidget(adapting);

  // Cancel belongs to the dialog rather than to a page, so it stays in reach while the pages
  // change.
  cancelButton_ = button(this, QStringLiteral("Cancel"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(cancelButton_);
  layout->addLayout(bottom);
  resize(560, 320);

  const QString name = objectName();
  // The click handler copies `this` and `f`, so it does not depend on this constructor's locals,
  // which the outer lambda captures by reference.
  auto on = [&](QPushButton* b, void (TrainingWizard::*f)()) {
    connect(b, &QPushButton::clicked, this, core::guardedSlot(name + QStringLiteral(".click"), [this, f] { (this->*f)(); }));
  };
  on(startButton_, &TrainingWizard::start);
  on(resetButton_, &TrainingWizard::resetModel);
  on(recordButton_, &TrainingWizard::record);
  on(playButton_, &TrainingWizard::playBack);
  on(skipButton_, &TrainingWizard::skip);
  on(backButton_, &TrainingWizard::back);
  on(finishButton_, &TrainingWizard::finish);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(recorder_, &agent::SoundRecorder::level, level_, &QProgressBar::setValue);
  connect(recorder_, &agent::SoundRecorder::finished, this,
          core::guardedSlot(name + QStringLiteral(".recorded"),
                            [this](const std::vector<int16_t>& s, bool speech) { recorded(s, speech); }));
  connect(adaptation_, &agent::SpeakerAdaptation::progress, this, [this](int percent, const QString& what) {
    adaptProgress_->setValue(percent);
    step_->setText(what + QStringLiteral("..."));
  });
  connect(adaptation_, &agent::SpeakerAdaptation::finished, this,
          core::guardedSlot(name + QStringLiteral(".adapted"), [this](bool ok, const QString& e) { adapted(ok, e); }));

  // Must come before the status text, which reads the button's enabled state to tell whether a
  // trained model is in use.
  resetButton_->setEnabled(!agent::SpeakerModel::adaptedFolder(userSpeechPlace()).isEmpty());
  introStatus_->setText(resetButton_->isEnabled() ? QStringLiteral("The recogniser uses a speech model trained to your voice.")
                                                  : QStringLiteral("The recogniser uses the speech model as installed."));
  startButton_->setFocus();
}

TrainingWizard::~TrainingWizard() {
  // The recorder is a child object and is deleted only after this body and the members are gone,
  // so it is stopped here while folder_ still exists.
  recorder_->cancel();
  // Destroyed with the main window: listening is no concern any more.
  if (holding_) --openWizards;
}

// One closing can arrive here twice, since QDialog's close handling calls reject(), which ends in
// done(), before closeEvent() makes its own call. The flag turns the second call into a no-op.
void TrainingWizard::releaseListening() {
  if (!holding_) return;
  holding_ = false;
  --openWizards;
  holdListening(false);
}

// Close and an ordinary Cancel both end here. The base call hides the window first, and listening
// is released only if it did.
void TrainingWizard::done(int result) {
  QDialog::done(result);
  if (isHidden()) releaseListening();
}

void TrainingWizard::start() {
  // The directory gets a unique name and is deleted with its contents when folder_ is destroyed,
  // so the recordings last no longer than the wizard. recorded() relies on it having been created
  // here.
  folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelmori-recordings-XXXXXX"));
  pages_->setCurrentIndex(1);
  showText(0);
  recordButton_->setFocus();
}

void TrainingWizard::resetModel() {
  QString error;
  if (agent::SpeakerModel::reset(userSpeechPlace(), &error)) {
    // There is no trained model left to reset, and focus moves on because a disabled button cannot
    // keep it.
    resetButton_->setEnabled(false);
    startButton_->setFocus();
    introStatus_->setText(QStringLiteral("Voice training was reset. Loading the speech model as installed..."));
    // The recognisers switch back while they listen.
    agent::AcousticSetup::changeThen(this, [this](const QString& failure) {
      // This replaces the "Loading" text once the switch has ended; an empty `failure` means that
      // it worked.
      introStatus_->setText(
          failure.isEmpty()
              ? QStringLiteral("Voice training was reset: Kelmora now uses the speech model as installed.")
              : QStringLiteral("Voice training was reset, but the recogniser could not load the speech model as "
                               "installed: %1. It goes on with the model it had until Kelmora starts again.")
                    .arg(failure));
    });
  } else {
    introStatus_->setText(QStringLiteral("Voice training could not be reset: %1").arg(error));
  }
}

void TrainingWizard::showText(int index) {
  // Needs at least one text, because the upper bound is the size less one. With 12 texts the index
  // stays within 0 to 11, and the counter shows 1 to 12.
  current_ = std::clamp(index, 0, int(texts_.size()) - 1);
  const QString piece = kind_ == TrainingKind::Commands ? QStringLiteral("Sentence") : QStringLiteral("Paragraph");
  counter_->setText(QStringLiteral("%1 %2 of %3").arg(piece).arg(current_ + 1).arg(texts_.size()));
  text_->setText(texts_[current_]);
  status_->setText(files_[size_t(current_)].isEmpty() ? QStringLiteral("Press Record and read the text aloud.")
                                                      : QStringLiteral("Recorded. Press Record Again to read it again."));
  // Comes last because the button states depend on the new current_.
  updateButtons();
}

// Works out every reading-page button from the recorder, current_ and files_, so it has to be
// called after any of them changes. While recording, only the Record button, now reading Stop,
// stays enabled on this page.
void TrainingWizard::updateButtons() {
  const bool recording = recorder_->recording();
  const bool has = !files_[size_t(current_)].isEmpty();
  recordButton_->setText(recording ? QStringLiteral("&Stop") : has ? QStringLiteral("Record &Again") : QStringLiteral("&Record"));
  playButton_->setEnabled(!recording && has);
  // Off at the last text: with 12 texts, index 11 has no successor.
  skipButton_->setEnabled(!recording && current_ + 1 < int(texts_.size()));
  backButton_->setEnabled(!recording && current_ > 0);
  finishButton_->setEnabled(!recording && recordedCount() > 0);
  done_->setValue(recordedCount());
}

int TrainingWizard::recordedCount() const {
  return int(std::count_if(files_.begin(), files_.end(), [](const QString& f) { return !f.isEmpty(); }));
}

void TrainingWizard::record() {
  // The same button starts and stops. After a stop, the samples are dealt with in recorded(),
  // which also refreshes the buttons.
  if (recorder_->recording()) {
    recorder_->stop();
    return;
  }
  // Playback is dropped first so that the microphone does not pick up the earlier recording.
  playback_.reset();
  QString error;
  if (!recorder_->start(kind_ == TrainingKind::Commands ? 20 : 60, &error)) {
    status_->setText(QStringLiteral("Cannot record: %1").arg(error));
    return;
  }
  status_->setText(QStringLiteral("Recording: read the text aloud now."));
  updateButtons();
}

void TrainingWizard::recorded(const std::vector<int16_t>& samples, bool speech) {
  level_->setValue(0);
  // A take without speech leaves files_ alone, so an earlier recording of this text still counts.
  if (!speech) {
    status_->setText(QStringLiteral("No speech was heard. Check the microphone and press Record to try again."));
    updateButtons();
    return;
  }
  // The number is padded to three digits, so the text at index 6 goes to r007.wav. Recording a
  // text again reuses its name and replaces the earlier file.
  const QString file = folder_->filePath(QStringLiteral("r%1.wav").arg(current_ + 1, 3, 10, QLatin1Char('0')));
  if (!agent::SoundRecorder::writeWav(file, samples)) {
    status_->setText(QStringLiteral("The recording could not be kept (the disk may be full)."));
    updateButtons();
    return;
  }
  // Set only after the file is written, because a non-empty entry is what marks a text as
  // recorded.
  files_[size_t(current_)] = file;
  // On to the next text not yet recorded.
  for (int next = current_ + 1; next < int(texts_.size()); ++next) {
    // The search only goes forward. If text 2 was skipped and text 4 is already recorded,
    // finishing text 3 leads to text 5, and text 2 is left for Back.
    if (files_[size_t(next)].isEmpty()) {
      showText(next);
      return;
    }
  }
  // showText() writes its own status, so the closing message has to follow it. It also enables
  // Finish through updateButtons(), which the button needs before it can take focus.
  showText(current_);
  status_->setText(QStringLiteral("Recorded. Press Finish to train the recogniser, or Back to read a text you skipped."));
  finishButton_->setFocus();
}

void TrainingWizard::playBack() {
  const QString& file = files_[size_t(current_)];
  if (file.isEmpty()) return;
  auto sound = agent::readWavFile(file);
  // An unreadable file simply plays nothing.
  if (!sound) return;
  playback_ = std::make_unique<agent::SoundPlayback>(std::make_shared<const agent::PcmSound>(std::move(*sound)), true);
}

void TrainingWizard::skip() {
  if (current_ + 1 < int(texts_.size())) showText(current_ + 1);
}

void TrainingWizard::back() {
  if (current_ > 0) showText(current_ - 1);
}

void TrainingWizard::finish() {
  std::vector<agent::TrainingSentence> sentences;
  // Skipped texts are left out and the rest keep their own wording: recordings for texts 1 and 3
  // give two sentences, paired with texts 1 and 3.
  for (size_t i = 0; i < files_.size(); ++i)
    if (!files_[i].isEmpty()) sentences.push_back({files_[i], texts_[qsizetype(i)]});
  if (sentences.empty()) return;
  playback_.reset();
  agent::AdaptationOptions o;
  o.place = userSpeechPlace();
  // The page changes before the start, so that a failure reported at once by adapted() appears on
  // the visible page.
  pages_->setCurrentIndex(2);
  step_->setText(QStringLiteral("Adapting the speech model to your voice..."));
  adaptProgress_->setValue(0);
  // A start that fails sends its error through adapted(), so the user sees it in the same place as
  // a later failure.
  if (!adaptation_->start(o, sentences)) adapted(false, adaptation_->errorText());
  cancelButton_->setFocus();
}

void TrainingWizard::adapted(bool ok, const QString& error) {
  if (!isVisible()) return;  // cancelled and closing
  // The adaptation has ended, well or badly, so Cancel gives way to Close, which accepts the
  // dialog.
  cancelButton_->setVisible(false);
  closeButton_->setVisible(true);
  closeButton_->setFocus();
  if (ok) {
    adaptProgress_->setValue(100);
    step_->setText(QStringLiteral("Training is complete. Loading the speech model trained to your voice..."));
    // The recognisers switch to it while they listen.
    agent::AcousticSetup::changeThen(this, [this](const QString& failure) {
      // Training and loading can fail separately; a loading failure is reported as such and does
      // not turn the finished training into a failed one.
      step_->setText(failure.isEmpty()
                         ? QStringLiteral("Training is complete. Kelmora now uses the speech model trained to your voice.")
                         : QStringLiteral("Training is complete, but the recogniser could not load the trained model: "
                                          "%1. It goes on with the model it had until Kelmora starts again.")
                               .arg(failure));
    });
  } else {
    step_->setText(QStringLiteral("Training failed: %1. The speech model in use was not changed.").arg(error));
  }
}

void TrainingWizard::reject() {
  // Cancel: nothing recorded is kept and a training under way is stopped
  // before it changes anything.
  recorder_->cancel();
  playback_.reset();
  // A running adaptation cannot be left at once, so the window is only hidden here and listening
  // stays held until the real close.
  if (adaptation_->running()) {
    adaptation_->cancel();
    hide();
    // Closed once the training tool has stopped.
    connect(adaptation_, &agent::SpeakerAdaptation::finished, this, &QWidget::close, Qt::QueuedConnection);
    // This path skips done(), so the result is set by hand.
    setResult(QDialog::Rejected);
    return;
  }
  QDialog::reject();
}

void TrainingWizard::closeEvent(QCloseEvent* event) {
  // Closing the window during adaptation is turned into a cancel. The close that follows the
  // finished signal comes back here with nothing running and goes through.
  if (adaptation_->running()) {
    event->ignore();
    reject();
    return;
  }
  recorder_->cancel();
  QDialog::closeEvent(event);
  // A refused close leaves the wizard open, so it goes on holding listening off.
  if (event->isAccepted()) releaseListening();
}

}  // namespace character
