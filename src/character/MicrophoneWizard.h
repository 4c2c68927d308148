#pragma once
// The Microphone Wizard: the user chooses the sound input to speak into,
// speaks a few sentences while a meter shows the input's level and the
// wizard sets the input's volume at the sound server so that normal speech
// peaks where the recogniser hears it best, then stays quiet for a few
// seconds while the room's sound is measured. Finish stores what the room
// gives (the speech detector's threshold and the cepstral mean's start
// values, agent::RoomLevel) for the user and makes the chosen input the
// one programs record from; the command and the dictation recogniser load
// their decoders again with them while they listen (agent::AcousticSetup),
// and the wizard closes once they have (or says why one could not).
// Cancel puts the input's volume and the
// input in use back and stores nothing.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "agent/RoomLevel.h"
#include "character/SoundSources.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace agent {
class SoundRecorder;
}

namespace character {

class MicrophoneWizard : public QDialog {
  Q_OBJECT
 public:
  explicit MicrophoneWizard(const QString& title, QWidget* owner = nullptr);
  ~MicrophoneWizard() override;

  // Opens the wizard (or brings an open one forward) and returns at once.
  static void open(const QString& title, QWidget* owner = nullptr);

  // The level of loud speech in `samples` (dB under full scale): the 95th
  // percentile of its 10 ms levels, so one knock does not count as speech.
  static double speechPeakDb(const std::vector<int16_t>& samples);

 protected:
  void done(int result) override;

 private:
  void listed(const std::vector<SoundSource>& sources, const QString& defaultSource, const QString& error);
  void showInputPage();
  void showLevelPage();
  void showRoomPage();
  void next();
  void back();
  void listenForSpeech();
  void recorded(const std::vector<int16_t>& samples, bool speech);
  void measureRoom();
  void finish();
  // The input chosen in the list ("" when the server could not be asked).
  QString chosenSource() const;
  // Puts back what the wizard changed at the server (Cancel).
  void restoreServer();
  void releaseListening();

  enum class Recording { None, Speech, Room };
  Recording recording_ = Recording::None;
  agent::SoundRecorder* recorder_ = nullptr;
  SoundSources* server_ = nullptr;
  std::vector<SoundSource> sources_;
  QString originalDefault_;
  // Volumes as they were before the wizard changed them, by input.
  std::vector<std::pair<QString, int>> originalVolumes_;
  std::optional<agent::RoomLevel> measured_;
  bool holding_ = false;

  QStackedWidget* pages_ = nullptr;
  QComboBox* inputList_ = nullptr;
  QLabel* inputStatus_ = nullptr;
  QProgressBar* level_ = nullptr;
  QLabel* levelStatus_ = nullptr;
  QLabel* roomStatus_ = nullptr;
  QPushButton* measureButton_ = nullptr;
  QPushButton* backButton_ = nullptr;
  QPushButton* nextButton_ = nullptr;
  QPushButton* finishButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace character
