#pragma once
// Speech and Sound Options: the character's voice, how loud, how fast and at
// what pitch it speaks, the output its speech plays on, and the microphone
// programs record from (the sound server's default input, as the Microphone
// Wizard sets it). Test lets the user hear the choice before keeping it;
// OK stores it in the user's settings file and the character speaks that way
// from its next sentence on; Cancel leaves everything as it was (also the
// voice that Test tried).
#include <QString>
#include <optional>

#include "agent/SpeechText.h"
#include "character/SoundSources.h"
#include "character/SpeechSettingsDialog.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace character {

// The stored speech options of the character.
struct SpeechOptions {
  int voiceRow = 0;  // the row of agent::voiceTable()
  QString output;    // [Setup] SpeechOutput: the sound server's output, "" for its default
  agent::SpeechSettings speech;
};

// The options in the settings file at `path` ([Setup] voicetone, DVOLUME,
// DSPEED, DPITCH); a value missing or out of range gives its default.
SpeechOptions readSpeechOptions(const QString& path);

class SpeechOptionsDialog : public SpeechSettingsDialog {
  Q_OBJECT
 public:
  explicit SpeechOptionsDialog(const QString& title, QWidget* owner = nullptr);

  // Opens the dialog (or brings an open one forward) and returns at once.
  static void open(const QString& title, QWidget* owner = nullptr);

  // The options as the boxes hold them; nothing when a box holds a value
  // outside its range (errorLabel then says which).
  std::optional<SpeechOptions> chosen();
  // Speaks a sample sentence with the chosen options (the character's voice
  // is put back by Cancel).
  void test();
  void accept() override;
  void reject() override;

 private:
  // The sound server's inputs are in (or could not be listed: `error`).
  void outputsListed(const std::vector<SoundSource>& outputs, const QString& error);
  void inputsListed(const std::vector<SoundSource>& sources, const QString& defaultSource, const QString& error);
  // Stores the options and closes.
  void store(const SpeechOptions& o);

  QComboBox* voiceBox_ = nullptr;
  QLineEdit* volumeBox_ = nullptr;
  QLineEdit* speedBox_ = nullptr;
  QLineEdit* pitchBox_ = nullptr;
  QComboBox* outputBox_ = nullptr;
  QComboBox* inputBox_ = nullptr;
  QString defaultInput_;  // the server's default input when listed
  QDialogButtonBox* buttons_ = nullptr;
  SoundSources* sources_ = nullptr;
  SpeechOptions stored_;
  QString originalModeId_;  // the character's voice when the dialog opened
};

}  // namespace character
