#pragma once
// Speech Tuning ("ACP Recognition Tuning"): how sure the recogniser must be
// before a spoken command runs, how long a silence ends what the user says,
// and how long a listening session waits for speech. OK stores them for
// this user and the character's recogniser uses them from its next session
// (the end-of-speech silence once its decoder is loaded again with it, in
// the background); Cancel
// changes nothing; values outside their ranges are refused with a reason.
#include <QString>
#include <optional>

#include "agent/RecognitionTuning.h"
#include "character/SpeechSettingsDialog.h"

class QLineEdit;

namespace character {

// The ranges the window takes.
struct TuningRanges {
  static constexpr int kLowestConfidence = 0, kHighestConfidence = 100;
  static constexpr int kShortestSilenceMs = 100, kLongestSilenceMs = 2000;
  static constexpr int kShortestWaitSeconds = 2, kLongestWaitSeconds = 120;
};

// The tuning in the settings file at `path` ([Setup] RecognitionConfidence,
// RecognitionEndSilence in ms, RecognitionSessionWait in seconds); a value
// missing or out of range gives the recogniser's default.
agent::RecognitionTuning readRecognitionTuning(const QString& path);

class SpeechTuningDialog : public SpeechSettingsDialog {
  Q_OBJECT
 public:
  explicit SpeechTuningDialog(const QString& title, QWidget* owner = nullptr);
  static void open(const QString& title, QWidget* owner = nullptr);

  std::optional<agent::RecognitionTuning> chosen();
  void accept() override;

 private:
  QLineEdit* confidenceBox_ = nullptr;
  QLineEdit* silenceBox_ = nullptr;
  QLineEdit* waitBox_ = nullptr;
};

}  // namespace character
