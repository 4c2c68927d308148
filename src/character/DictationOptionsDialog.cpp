// The Dictation Speech Options window: the dictation recogniser's pause that
// ends a sentence and the user dictionary in use, stored for this user.
#include "character/DictationOptionsDialog.h"

#include <QCheckBox>
#include <QLineEdit>

#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "platform/IniFile.h"

namespace character {

namespace {
// Reading and storing share these names; changing one would leave values already stored under the
// old name unread.
const QString kSetup = QStringLiteral("Setup");
const QString kPauseKey = QStringLiteral("DictationPause");
const QString kUserWordsKey = QStringLiteral("DictationUserWords");
}  // namespace

DictationSpeechOptions readDictationSpeechOptions(const QString& path) {
  DictationSpeechOptions o;
  // Both options come from one snapshot, so a write between the two reads cannot mix old and new
  // values.
  const platform::IniFile::Snapshot ini = platform::IniFile(path).snapshot();
  // The struct's own 500 is handed in as the fallback, so a stored 5000 gives 500, not the upper
  // limit of 3000.
  o.pauseMs = storedNumber(ini, kPauseKey, DictationSpeechOptions::kShortestPauseMs,
                           DictationSpeechOptions::kLongestPauseMs, o.pauseMs);
  // Nothing but a stored 0, blanks around it ignored, turns the words off; a missing key or any
  // other text leaves them on.
  o.useUserWords = ini.read(kSetup, kUserWordsKey).trimmed() != u"0";
  return o;
}

DictationOptionsDialog::DictationOptionsDialog(const QString& title, QWidget* owner)
    : SpeechSettingsDialog(QStringLiteral("DictationOptionsDialog"), title, owner) {
  const DictationSpeechOptions stored = readDictationSpeechOptions(core::appState().SettingsPath);
  pauseBox_ = addNumber(QStringLiteral("&Pause that ends a sentence (%1 to %2 ms)")
                            .arg(DictationSpeechOptions::kShortestPauseMs)
                            .arg(DictationSpeechOptions::kLongestPauseMs),
                        QStringLiteral("pauseBox"), stored.pauseMs, DictationSpeechOptions::kShortestPauseMs,
                        DictationSpeechOptions::kLongestPauseMs);
  userWordsBox_ = new QCheckBox(QStringLiteral("Listen for the words of my &dictionary (userwords.lex)"), this);
  userWordsBox_->setChecked(stored.useUserWords);
  addRow(userWordsBox_, QStringLiteral("userWordsBox"), userWordsBox_->text());
  addButtons();
}

void DictationOptionsDialog::open(const QString& title, QWidget* owner) {
  // A QPointer becomes null when its dialog is destroyed, so a closed dialog leaves no dangling
  // pointer here for the next call.
  static QPointer<DictationOptionsDialog> slot;
  showOne(slot, [&] { return new DictationOptionsDialog(title, owner); });
}

std::optional<DictationSpeechOptions> DictationOptionsDialog::chosen() {
  DictationSpeechOptions o;
  const auto pause = numberIn(pauseBox_, DictationSpeechOptions::kShortestPauseMs,
                              DictationSpeechOptions::kLongestPauseMs,
                              QStringLiteral("The pause must be a whole number of milliseconds from %1 to %2.")
                                  .arg(DictationSpeechOptions::kShortestPauseMs)
                                  .arg(DictationSpeechOptions::kLongestPauseMs));
  // Returns before clearProblem(), so the message about the pause stays visible.
  if (!pause) return std::nullopt;
  o.pauseMs = *pause;
  o.useUserWords = userWordsBox_->isChecked();
  clearProblem();
  return o;
}

void DictationOptionsDialog::accept() {
  core::handled(QStringLiteral("DictationOptions.OK"), [&] {
    const std::optional<DictationSpeechOptions> o = chosen();
    // A refused pause leaves the dialog open with what the user typed, and nothing is stored.
    if (!o) return;
    // Both keys go in one apply() call, in the form readDictationSpeechOptions() reads back: the
    // pause as plain digits, the check box as 1 or 0.
    platform::IniFile(core::appState().SettingsPath)
        .apply({{kSetup, kPauseKey, QString::number(o->pauseMs)},
                {kSetup, kUserWordsKey, o->useUserWords ? QStringLiteral("1") : QStringLiteral("0")}});
    // Comes after storing, so an exception from the settings file skips it and the dialog does not
    // close as if the options were saved.
    QDialog::accept();
  });
}

}  // namespace character
