// The Microphone Wizard: the input, its volume and the room's sound.
#include "character/MicrophoneWizard.h"
#include "character/SpeechDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "agent/AcousticSetup.h"
#include "agent/SoundRecorder.h"
#include "agent/SpeakerModel.h"
#include "character/TrainingWizard.h"
#include "character/UserSpeechModel.h"
#include "core/EventGuard.h"

namespace character {
namespace {

// A QPointer turns null by itself when the wizard is deleted, so no stale pointer is left here.
QPointer<MicrophoneWizard> openWizard;

// Close enough to where speech should peak: the volume stays.
constexpr double kCloseEnoughDb = 2.0;
// The limits, in seconds, handed to the recorder. The room page's text is built from kRoomSeconds
// too, so the time the user reads and the time recorded stay the same.
constexpr int kSpeechSeconds = 10;
constexpr int kRoomSeconds = 3;

// Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one of
// them. That is switched off here, so Enter in the input list does not move the wizard on.
QPushButton* button(QWidget* parent, const QString& text, const QString& name) {
  auto* b = new QPushButton(text, parent);
  b->setAutoDefault(false);
  b->setObjectName(name);
  return b;
}

// A label whose text changes: an assistive tool reads the text as its name
// and `purpose` as its description.
QLabel* wrapped(QWidget* parent, const QString& text, const QString& name, const QString& purpose = {}) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setObjectName(name);
  if (!purpose.isEmpty()) l->setAccessibleDescription(purpose);
  return l;
}

// A request to the sound server that must finish even when the wizard is
// gone (Cancel's and Finish's): its own object, deleted when answered.
void tellServer(const std::function<void(SoundSources&)>& request) {
  // The parent is the application and not the wizard, so closing the wizard cannot delete the
  // object in the middle of its request. The connection is made before the request goes out, so an
  // early answer is not missed.
  auto* server = new SoundSources(qApp);
  QObject::connect(server, &SoundSources::done, server, &QObject::deleteLater);
  request(*server);
}

}  // namespace

void MicrophoneWizard::open(const QString& title, QWidget* owner) {
  // A wizard that was closed (and is about to go) does not count.
  if (openWizard && !openWizard->holding_) openWizard.clear();
  // The pointer is used on the next line, so showOne must leave it set, either to the wizard
  // already open or to the one made by this lambda.
  showOne(openWizard, [&] { return new MicrophoneWizard(title, owner); });
  // A wizard that was already open still has the title of its first call, so the new one is set
  // here.
  openWizard->setWindowTitle(title);
}

// Takes the mean square of each block of 160 samples, picks the one at 95 percent of the sorted
// order and turns it into dB. For 8000 samples there are 50 blocks and the index is 47, so the two
// loudest blocks are left out.
double MicrophoneWizard::speechPeakDb(const std::vector<int16_t>& samples) {
  constexpr size_t kBlock = 160;
  std::vector<double> levels;
  // A rest shorter than a block is dropped: 400 samples give two blocks, and the last 80 are not
  // looked at.
  for (size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
    double sum = 0;
    // Summed as double, because 160 squares of up to 2^30 would overflow an int.
    for (size_t i = 0; i < kBlock; ++i) sum += double(samples[at + i]) * samples[at + i];
    levels.push_back(sum / kBlock);
  }
  // Fewer than 160 samples give no block. The result is then the same floor as for digital
  // silence.
  if (levels.empty()) return -120;
  const size_t at = std::min(levels.size() - 1, size_t(double(levels.size()) * 0.95));
  // Puts just the wanted element in its sorted place, which is cheaper than a full sort. The order
  // of the others does not matter.
  std::nth_element(levels.begin(), levels.begin() + long(at), levels.end());
  const double meanSquare = levels[at];
  // Zero is caught first because its logarithm is minus infinity. A block of samples at 16384,
  // half of full scale, has a ratio of 0.25 and gives about -6 dB.
  return meanSquare <= 0 ? -120.0 : 10.0 * std::log10(meanSquare / (32768.0 * 32768.0));
}

// Builds the pages in the order input (0), volume (1), room (2). next(), back() and the show
// functions use these numbers, so a page added in between means changing them too. The signals are
// connected before the server is asked for its inputs.
MicrophoneWizard::MicrophoneWizard(const QString& title, QWidget* owner) : QDialog(owner, Qt::Window) {
  setObjectName(QStringLiteral("MicTraining"));
  setWindowTitle(title);
  // Notes that this wizard has a hold on listening to give back. releaseListening() and the
  // destructor look at it, so the hold taken on the next line is released once.
  holding_ = true;
  TrainingWizard::holdListeningFor(true);
  recorder_ = new agent::SoundRecorder(this);
  server_ = new SoundSources(this);
  pages_ = new QStackedWidget(this);

  // The input.
  auto* input = new QWidget(pages_);
  auto* il = new QVBoxLayout(input);
  il->addWidget(wrapped(input,
                        QStringLiteral("This wizard sets up your microphone for the recogniser. Choose the input "
                                       "you speak into, then speak a few sentences while the wizard sets its "
                                       "volume, then stay quiet for a few seconds while it listens to your room. "
                                       "Cancel leaves everything as it was."),
                        QStringLiteral("introLabel")));
  auto* inputLabel = new QLabel(QStringLiteral("Sound &input:"), input);
  inputList_ = new QComboBox(input);
  inputList_->setObjectName(QStringLiteral("inputList"));
  inputList_->setAccessibleName(QStringLiteral("Sound input"));
  // Qt names a combo box by its current item: the description says what it is.
  inputList_->setAccessibleDescription(QStringLiteral("Sound input"));
  inputLabel->setBuddy(inputList_);
  il->addWidget(inputLabel);
  il->addWidget(inputList_);
  inputStatus_ = wrapped(input, QStringLiteral("Looking for the sound inputs..."), QStringLiteral("inputStatus"),
                         QStringLiteral("Input status"));
  il->addWidget(inputStatus_);
  il->addStretch();
  pages_->addWidget(input);

  // The volume.
  auto* volume = new QWidget(pages_);
  auto* vl = new QVBoxLayout(volume);
  vl->addWidget(wrapped(volume,
                        QStringLiteral("Speak a few sentences in your normal voice, as you would give commands, "
                                       "for example: \"Open my mail. What time is it? Read me the news.\" The "
                                       "wizard sets the input's volume when you stop; speak again to check it."),
                        QStringLiteral("volumeLabel")));
  level_ = new QProgressBar(volume);
  level_->setObjectName(QStringLiteral("levelMeter"));
  level_->setAccessibleName(QStringLiteral("Input level"));
  level_->setRange(0, 100);
  level_->setTextVisible(false);
  vl->addWidget(level_);
  levelStatus_ = wrapped(volume, QString(), QStringLiteral("levelStatus"), QStringLiteral("Volume status"));
  vl->addWidget(levelStatus_);
  vl->addStretch();
  pages_->addWidget(volume);

  // The room.
  auto* room = new QWidget(pages_);
  auto* rl = new QVBoxLayout(room);
  rl->addWidget(wrapped(room,
                        QStringLiteral("Now the wizard listens to your room. Press Measure, then stay quiet for "
                                       "%1 seconds.")
                            .arg(kRoomSeconds),
                        QStringLiteral("roomLabel")));
  measureButton_ = button(room, QStringLiteral("&Measure"), QStringLiteral("measureButton"));
  rl->addWidget(measureButton_);
  roomStatus_ = wrapped(room, QString(), QStringLiteral("roomStatus"), QStringLiteral("Room status"));
  rl->addWidget(roomStatus_);
  rl->addStretch();
  pages_->addWidget(room);

  backButton_ = button(this, QStringLiteral("&Back"), QStringLiteral("backButton"));
  nextButton_ = button(this, QStringLiteral("&Next"), QStringLiteral("nextButton"));
  finishButton_ = button(this, QStringLiteral("&Finish"), QStringLiteral("finishButton"));
  cancelButton_ = button(this, QStringLiteral("Cancel"), QStringLiteral("cancelButton"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  for (QPushButton* b : {backButton_, nextButton_, finishButton_, cancelButton_}) bottom->addWidget(b);
  layout->addLayout(bottom);
  resize(520, 300);

  const QString name = objectName();
  // The inner lambda copies `this` and `f`, because it is called long after the constructor has
  // returned. `on` itself is used only here and may capture by reference.
  auto on = [&](QPushButton* b, void (MicrophoneWizard::*f)()) {
    connect(b, &QPushButton::clicked, this, core::guardedSlot(name + QStringLiteral(".click"), [this, f] { (this->*f)(); }));
  };
  on(nextButton_, &MicrophoneWizard::next);
  on(backButton_, &MicrophoneWizard::back);
  on(measureButton_, &MicrophoneWizard::measureRoom);
  on(finishButton_, &MicrophoneWizard::finish);
  // reject() ends in done(), which is overridden below, so Cancel needs no clean-up of its own.
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(recorder_, &agent::SoundRecorder::level, level_, &QProgressBar::setValue);
  connect(recorder_, &agent::SoundRecorder::finished, this,
          core::guardedSlot(name + QStringLiteral(".recorded"),
                            [this](const std::vector<int16_t>& s, bool speech) { recorded(s, speech); }));
  connect(server_, &SoundSources::listed, this,
          [this](const std::vector<SoundSource>& s, const QString& d, const QString& e) { listed(s, d, e); });
  // The answer comes through the listed signal. Until then the list has no item, chosenSource() is
  // empty, and going on to the volume page leaves the server's default alone.
  server_->list();
  showInputPage();
}

// Covers a wizard that is deleted without going through done(), for example along with its owner:
// the recording stops and a hold that is still open is given back.
MicrophoneWizard::~MicrophoneWizard() {
  recorder_->cancel();
  if (holding_) TrainingWizard::holdListeningFor(false);
}

// May be called more than once. The flag is cleared before the release, so a second call, or the
// destructor later, does not release again.
void MicrophoneWizard::releaseListening() {
  if (!holding_) return;
  holding_ = false;
  TrainingWizard::holdListeningFor(false);
}

void MicrophoneWizard::listed(const std::vector<SoundSource>& sources, const QString& defaultSource,
                              const QString& error) {
  // A copy of its own, because recorded() updates the volumes in it as it changes them.
  sources_ = sources;
  originalDefault_ = defaultSource;
  inputList_->clear();
  if (!error.isEmpty() || sources.empty()) {
    // This item carries no data, so chosenSource() is empty, and neither the default input nor a
    // volume is changed for it.
    inputList_->addItem(QStringLiteral("The input in use now"));
    inputStatus_->setText(error.isEmpty()
                              ? QStringLiteral("The sound server knows no microphone; the input in use now is set up.")
                              : QStringLiteral("The sound server could not be asked for its inputs (%1); the input in "
                                               "use now is set up, without its volume.")
                                    .arg(error));
    return;
  }
  for (const SoundSource& s : sources) inputList_->addItem(s.description, s.name);
  const int current = inputList_->findData(defaultSource);
  // findData gives -1 when the default is not among the inputs. The first input is then selected,
  // where -1 would leave the list with no selection.
  inputList_->setCurrentIndex(std::max(0, current));
  inputStatus_->setText(QStringLiteral("%1 inputs found; the selected one is in use now.").arg(sources.size()));
}

// The list shows the description but keeps the server's name for the input as its data. An item
// without data, or an empty list, gives an empty string.
QString MicrophoneWizard::chosenSource() const { return inputList_->currentData().toString(); }

void MicrophoneWizard::showInputPage() {
  recorder_->cancel();
  // With None set, a recording that still reports its end is ignored by recorded(). The same holds
  // for the room page.
  recording_ = Recording::None;
  pages_->setCurrentIndex(0);
  backButton_->setEnabled(false);
  nextButton_->setEnabled(true);
  finishButton_->setEnabled(false);
  inputList_->setFocus();
}

void MicrophoneWizard::showLevelPage() {
  // The chosen input becomes the one programs record from, so that the
  // wizard hears it (Cancel and Back put the old one back).
  const QString chosen = chosenSource();
  // The server is asked only when the choice differs from the default it had at the start, so
  // staying with the current input changes nothing there.
  if (!chosen.isEmpty() && chosen != originalDefault_) server_->setDefault(chosen);
  pages_->setCurrentIndex(1);
  backButton_->setEnabled(true);
  nextButton_->setEnabled(true);
  finishButton_->setEnabled(false);
  levelStatus_->setText(QStringLiteral("Listening: speak now."));
  listenForSpeech();
  nextButton_->setFocus();
}

void MicrophoneWizard::showRoomPage() {
  recorder_->cancel();
  recording_ = Recording::None;
  pages_->setCurrentIndex(2);
  nextButton_->setEnabled(false);
  // A measurement from an earlier visit to this page still counts, so a user who went back to the
  // volume page and returned can finish without measuring again.
  finishButton_->setEnabled(measured_.has_value());
  measureButton_->setFocus();
}

// The room page has no branch: it is the last one, and Next is disabled there.
void MicrophoneWizard::next() {
  if (pages_->currentIndex() == 0) showLevelPage();
  else if (pages_->currentIndex() == 1) showRoomPage();
}

// From the room page this returns to the volume page, which starts listening again. From the
// volume page it puts the server's first default back, so the input page starts from the same
// state as when the wizard opened. Changed volumes stay until done() decides about them.
void MicrophoneWizard::back() {
  if (pages_->currentIndex() == 2) {
    showLevelPage();
    return;
  }
  const QString chosen = chosenSource();
  if (!chosen.isEmpty() && !originalDefault_.isEmpty() && chosen != originalDefault_)
    server_->setDefault(originalDefault_);
  showInputPage();
}

// Starts one recording for the volume page. recorded() calls this again after each result, so the
// wizard keeps listening until the page is left or the input fails to start.
void MicrophoneWizard::listenForSpeech() {
  QString error;
  if (!recorder_->start(kSpeechSeconds, &error)) {
    recording_ = Recording::None;
    levelStatus_->setText(QStringLiteral("No sound input: %1").arg(error));
    return;
  }
  recording_ = Recording::Speech;
}

void MicrophoneWizard::measureRoom() {
  QString error;
  // The old result goes before the new recording starts, so Finish cannot store a measurement that
  // the user has chosen to replace, even if the start fails.
  measured_.reset();
  finishButton_->setEnabled(false);
  if (!recorder_->start(kRoomSeconds, &error)) {
    roomStatus_->setText(QStringLiteral("No sound input: %1").arg(error));
    return;
  }
  recording_ = Recording::Room;
  // Stays off while the recording runs, so a second one cannot be started over it. recorded()
  // switches it on again.
  measureButton_->setEnabled(false);
  roomStatus_->setText(QStringLiteral("Measuring: please stay quiet..."));
}

void MicrophoneWizard::recorded(const std::vector<int16_t>& samples, bool speech) {
  // The kind of recording is taken and cleared first, because listenForSpeech() further down sets
  // it anew for the next recording.
  const Recording what = recording_;
  recording_ = Recording::None;
  if (what == Recording::Room) {
    measureButton_->setEnabled(true);
    QString error;
    if (speech) {
      roomStatus_->setText(QStringLiteral("Something was heard: the room was not quiet. Press Measure to try again."));
      return;
    }
    // Without a value the reason is in `error` and Finish stays disabled, since measureRoom()
    // switched it off.
    measured_ = agent::RoomLevel::measure(samples, agent::RoomLevel::kSpeechPeakDb,
                                          agent::SpeakerModel::folderInUse() + QStringLiteral("/feat.params"), &error);
    if (!measured_) {
      roomStatus_->setText(QStringLiteral("The room could not be measured: %1. Press Measure to try again.").arg(error));
      return;
    }
    roomStatus_->setText(QStringLiteral("Your room's noise is at %1 dB; the recogniser's speech threshold will be "
                                        "%2. Press Finish to keep these settings.")
                             .arg(measured_->noiseDb, 0, 'f', 0)
                             .arg(measured_->vadThreshold, 0, 'f', 1));
    finishButton_->setEnabled(true);
    finishButton_->setFocus();
    return;
  }
  // What is left is None, the result of a recording that was given up when the page changed.
  if (what != Recording::Speech) return;
  if (!speech) {
    levelStatus_->setText(QStringLiteral("Nothing was heard. Check that the right input is chosen and speak again."));
    listenForSpeech();
    return;
  }
  const double peak = speechPeakDb(samples);
  // Positive means the speech is too quiet and negative too loud. A peak 6 dB below the target
  // gives +6, while one 1.5 dB above it gives -1.5, which is within the 2 dB tolerance and leaves
  // the volume alone.
  const double change = agent::RoomLevel::kSpeechPeakDb - peak;
  const QString source = chosenSource();
  auto it = std::find_if(sources_.begin(), sources_.end(), [&](const SoundSource& s) { return s.name == source; });
  if (std::abs(change) < kCloseEnoughDb) {
    levelStatus_->setText(QStringLiteral("Your speech is at the right level. Press Next."));
  } else if (it == sources_.end()) {
    levelStatus_->setText(QStringLiteral("Your speech is %1 dB too %2, and the volume cannot be set here. Press Next.")
                              .arg(std::abs(change), 0, 'f', 0)
                              .arg(change > 0 ? QStringLiteral("quiet") : QStringLiteral("loud")));
  } else {
    const int next = volumeFor(it->volumePercent, change);
    // The same volume again is taken to mean that the input has reached its limit, and the sign of
    // the change tells which end.
    if (next == it->volumePercent) {
      levelStatus_->setText(QStringLiteral("The input's volume is at its %1 (%2%). Press Next.")
                                .arg(change > 0 ? QStringLiteral("highest") : QStringLiteral("lowest"))
                                .arg(next));
    } else {
      // Only the first volume of an input is noted. If it goes from 50 to 70 and then to 65, the
      // entry stays at 50, and that is what Cancel puts back.
      if (std::none_of(originalVolumes_.begin(), originalVolumes_.end(), [&](const auto& v) { return v.first == source; }))
        originalVolumes_.emplace_back(source, it->volumePercent);
      // The next round reckons from this value, since the list is not fetched from the server
      // again.
      it->volumePercent = next;
      server_->setVolume(source, next);
      levelStatus_->setText(QStringLiteral("The input volume is now %1%. Speak again to check it, or press Next.").arg(next));
    }
  }
  listenForSpeech();
}

// Sends one request for each changed volume and one for the default input. They go through
// tellServer with copied values, because the wizard may be deleted before the server answers. The
// list is emptied first, so a second call does not send the volumes again.
void MicrophoneWizard::restoreServer() {
  const auto volumes = originalVolumes_;
  originalVolumes_.clear();
  for (const auto& [source, percent] : volumes)
    tellServer([source, percent](SoundSources& s) { s.setVolume(source, percent); });
  const QString chosen = chosenSource();
  if (!originalDefault_.isEmpty() && !chosen.isEmpty() && chosen != originalDefault_)
    tellServer([d = originalDefault_](SoundSources& s) { s.setDefault(d); });
}

void MicrophoneWizard::finish() {
  // The measurement is what gets stored, so without one there is nothing to do. A failed write
  // below leaves the wizard open with its state unchanged, and Finish can be pressed again.
  if (!measured_) return;
  QString error;
  if (!measured_->write(userSpeechPlace(), &error)) {
    roomStatus_->setText(QStringLiteral("The settings could not be stored: %1").arg(error));
    return;
  }
  originalVolumes_.clear();  // kept
  // The recognisers load them while they listen; closed once they have.
  finishButton_->setEnabled(false);
  roomStatus_->setText(QStringLiteral("Loading the speech recognition with these settings..."));
  // The callback gets an empty text on success and closes the wizard through accept(). With a
  // failure text the wizard stays open and Finish is enabled again.
  agent::AcousticSetup::changeThen(this, [this](const QString& failure) {
    if (!isVisible()) return;  // closed meanwhile
    if (failure.isEmpty()) {
      accept();
      return;
    }
    roomStatus_->setText(QStringLiteral("The settings are stored, but the recogniser could not load them: %1. It goes "
                                        "on with the settings it had until Kelmora starts again. Press Finish to try "
                                        "again.")
                             .arg(failure));
    finishButton_->setEnabled(true);
    finishButton_->setFocus();
  });
}

// accept() and reject() both come through here. The recorder stops first, then a result other than
// Accepted puts the server's settings back while the list can still tell which input was chosen.
void MicrophoneWizard::done(int result) {
  recorder_->cancel();
  recording_ = Recording::None;
  if (result != QDialog::Accepted) restoreServer();
  else originalDefault_ = chosenSource();  // kept
  QDialog::done(result);
  // Released after the base class has hidden the dialog, so that listening does not resume while
  // the wizard is still on screen.
  if (isHidden()) releaseListening();
}

}  // namespace character
