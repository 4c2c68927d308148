#pragma once
// Dictation Speech Options: how long a pause ends a sentence while dictating,
// and whether the words of the user's own dictionary (userwords.lex) are
// listened for. OK stores them for this user and the next dictation session
// uses them; Cancel changes nothing; a pause outside its range is refused.
#include <QString>
#include <optional>

#include "character/SpeechSettingsDialog.h"

class QCheckBox;
class QLineEdit;

namespace character {

struct DictationSpeechOptions {
  static constexpr int kShortestPauseMs = 200;
  static constexpr int kLongestPauseMs = 3000;
  int pauseMs = 500;         // [Setup] DictationPause
  bool useUserWords = true;  // [Setup] DictationUserWords ("1" / "0")
};

// The options in the settings file at `path`; a value missing or out of
// range gives its default.
DictationSpeechOptions readDictationSpeechOptions(const QString& path);

class DictationOptionsDialog : public SpeechSettingsDialog {
  Q_OBJECT
 public:
  explicit DictationOptionsDialog(const QString& title, QWidget* owner = nullptr);

  // Opens the dialog (or brings an open one forward) and returns at once.
  static void open(const QString& title, QWidget* owner = nullptr);

  // The options as the boxes hold them; nothing when the pause is not a
  // whole number in its range (errorLabel then says so).
  std::optional<DictationSpeechOptions> chosen();
  void accept() override;

 private:
  QLineEdit* pauseBox_ = nullptr;
  QCheckBox* userWordsBox_ = nullptr;
};

}  // namespace character
