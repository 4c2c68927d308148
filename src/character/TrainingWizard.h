#pragma once
// The voice training wizards: the Voice Command Training Wizard (short
// sentences: the user's own voice phrases first, then sentences holding
// every sound of English) and the Dictation Training Wizard (paragraphs).
// The user reads each text aloud, one at a time, from the sound input the
// recognisers use; it can be played back, recorded again or skipped. Finish
// adapts the speech model to the recorded voice without blocking the
// program (agent::SpeakerAdaptation); Cancel at any time changes nothing.
// The intro page's Reset returns to the speech model as installed. After
// either, the recognisers switch models while they listen
// (agent::AcousticSetup) and the wizard says when they have. While a
// wizard is open the character does not listen for commands.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTemporaryDir;

namespace agent {
class SoundPlayback;
class SoundRecorder;
class SpeakerAdaptation;
}  // namespace agent

namespace character {

enum class TrainingKind { Commands, Dictation };

class TrainingWizard : public QDialog {
  Q_OBJECT
 public:
  // `texts`: what the user reads, in order.
  TrainingWizard(TrainingKind kind, const QString& title, const QStringList& texts, QWidget* owner = nullptr);
  ~TrainingWizard() override;

  // Opens the wizard of `kind` (or brings an open one forward) and returns
  // at once.
  static void open(TrainingKind kind, const QString& title, QWidget* owner = nullptr);
  // True while a training wizard is open: the character's keep-alive leaves
  // listening off.
  static bool anyOpen();
  // Another speech wizard (the Microphone Wizard) that records: counted in
  // anyOpen() from `open` true to false, the character not listening
  // meanwhile and forgetting what it kept at the end.
  static void holdListeningFor(bool open);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void done(int result) override;

 private:
  void start();
  void resetModel();
  void showText(int index);
  void record();
  void recorded(const std::vector<int16_t>& samples, bool speech);
  void playBack();
  void skip();
  void back();
  void finish();
  void adapted(bool ok, const QString& error);
  void updateButtons();
  // The character may listen again; what it kept meanwhile is forgotten.
  void releaseListening();
  int recordedCount() const;

  TrainingKind kind_;
  QStringList texts_;
  std::vector<QString> files_;  // per text: its recording, or ""
  int current_ = 0;
  bool holding_ = false;  // counted in anyOpen()
  std::unique_ptr<QTemporaryDir> folder_;
  agent::SoundRecorder* recorder_ = nullptr;
  agent::SpeakerAdaptation* adaptation_ = nullptr;
  std::unique_ptr<agent::SoundPlayback> playback_;

  QStackedWidget* pages_ = nullptr;
  // Intro.
  QPushButton* startButton_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  QLabel* introStatus_ = nullptr;
  // Reading.
  QLabel* counter_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* level_ = nullptr;
  QProgressBar* done_ = nullptr;
  QPushButton* recordButton_ = nullptr;
  QPushButton* playButton_ = nullptr;
  QPushButton* skipButton_ = nullptr;
  QPushButton* backButton_ = nullptr;
  QPushButton* finishButton_ = nullptr;
  // Adapting.
  QLabel* step_ = nullptr;
  QProgressBar* adaptProgress_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace character
