// The Speech Tuning window: the command recogniser's settings a user needs,
// stored for this user and handed to the character host.
#include "character/SpeechTuningDialog.h"

#include <QLineEdit>

#include "character/MainWindow.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"

namespace character {

namespace {
// Reads three recogniser settings from the [Setup] section, shows them in number boxes and, on OK,
// checks them, writes them back and passes them to the character host. Reading and checking share
// the limits in TuningRanges, so a value the window accepts is also accepted when it is next read.
// The session wait is in seconds in the file and in the box but in milliseconds in
// RecognitionTuning, so it is converted at each crossing.
const QString kConfidenceKey = QStringLiteral("RecognitionConfidence");
const QString kSilenceKey = QStringLiteral("RecognitionEndSilence");
const QString kWaitKey = QStringLiteral("RecognitionSessionWait");
using R = TuningRanges;

// `unit` brings its own leading space, or is empty for a bare number. "The wait", 2, 120 and " of
// seconds" give "The wait must be a whole number of seconds from 2 to 120."
QString rangeReason(const QString& what, int low, int high, const QString& unit) {
  return QStringLiteral("%1 must be a whole number%2 from %3 to %4.").arg(what, unit).arg(low).arg(high);
}
}  // namespace

agent::RecognitionTuning readRecognitionTuning(const QString& path) {
  // A default-constructed tuning supplies the fallback for each setting.
  const agent::RecognitionTuning d;
  const platform::IniFile::Snapshot ini = platform::IniFile(path).snapshot();
  agent::RecognitionTuning t;
  t.minConfidence = storedNumber(ini, kConfidenceKey, R::kLowestConfidence, R::kHighestConfidence, d.minConfidence);
  t.endSilenceMs = storedNumber(ini, kSilenceKey, R::kShortestSilenceMs, R::kLongestSilenceMs, d.endSilenceMs);
  // The range check works in seconds, so the default is divided by 1000 before the call and the
  // result multiplied after it: a stored 30 becomes 30000 ms.
  t.sessionTimeoutMs =
      storedNumber(ini, kWaitKey, R::kShortestWaitSeconds, R::kLongestWaitSeconds, d.sessionTimeoutMs / 1000) * 1000;
  return t;
}

SpeechTuningDialog::SpeechTuningDialog(const QString& title, QWidget* owner)
    : SpeechSettingsDialog(QStringLiteral("SpeechTuningDialog"), title, owner) {
  const agent::RecognitionTuning t = readRecognitionTuning(core::appState().SettingsPath);
  confidenceBox_ = addNumber(QStringLiteral("How &sure before a command runs (0 to 100 %)"),
                             QStringLiteral("confidenceBox"), t.minConfidence, R::kLowestConfidence,
                             R::kHighestConfidence);
  silenceBox_ = addNumber(QStringLiteral("Silence that &ends a command (100 to 2000 ms)"),
                          QStringLiteral("silenceBox"), t.endSilenceMs, R::kShortestSilenceMs, R::kLongestSilenceMs);
  waitBox_ = addNumber(QStringLiteral("How long listening &waits for speech (2 to 120 s)"), QStringLiteral("waitBox"),
                       t.sessionTimeoutMs / 1000, R::kShortestWaitSeconds, R::kLongestWaitSeconds);
  addButtons();
}

void SpeechTuningDialog::open(const QString& title, QWidget* owner) {
  // The QPointer outlives each call and turns null when its window is destroyed, so no dangling
  // pointer is left for the next call.
  static QPointer<SpeechTuningDialog> slot;
  showOne(slot, [&] { return new SpeechTuningDialog(title, owner); });
}

// Boxes are checked from top to bottom and the first failure ends the check, so one reason shows
// at a time. An old reason is cleared only once all three pass.
std::optional<agent::RecognitionTuning> SpeechTuningDialog::chosen() {
  const auto confidence = numberIn(confidenceBox_, R::kLowestConfidence, R::kHighestConfidence,
                                   rangeReason(QStringLiteral("How sure"), R::kLowestConfidence,
                                               R::kHighestConfidence, QString()));
  if (!confidence) return std::nullopt;
  const auto silence = numberIn(silenceBox_, R::kShortestSilenceMs, R::kLongestSilenceMs,
                                rangeReason(QStringLiteral("The silence"), R::kShortestSilenceMs,
                                            R::kLongestSilenceMs, QStringLiteral(" of milliseconds")));
  if (!silence) return std::nullopt;
  const auto wait = numberIn(waitBox_, R::kShortestWaitSeconds, R::kLongestWaitSeconds,
                             rangeReason(QStringLiteral("The wait"), R::kShortestWaitSeconds, R::kLongestWaitSeconds,
                                         QStringLiteral(" of seconds")));
  if (!wait) return std::nullopt;
  clearProblem();
  // The values are matched to the fields by position, so their order must follow the struct's.
  return agent::RecognitionTuning{*confidence, *silence, *wait * 1000};
}

void SpeechTuningDialog::accept() {
  core::handled(QStringLiteral("SpeechTuning.OK"), [&] {
    const std::optional<agent::RecognitionTuning> t = chosen();
    // Returning before QDialog::accept() keeps the window open with the reason showing.
    if (!t) return;
    platform::IniFile(core::appState().SettingsPath)
        .apply({{QStringLiteral("Setup"), kConfidenceKey, QString::number(t->minConfidence)},
                {QStringLiteral("Setup"), kSilenceKey, QString::number(t->endSilenceMs)},
                {QStringLiteral("Setup"), kWaitKey, QString::number(t->sessionTimeoutMs / 1000)}});
    // Without a main window or a character host the values are still stored, and the dialog closes
    // as usual.
    if (MainWindow* w = mainWindow(); w && w->characterHost) w->characterHost->setRecognitionTuning(*t);
    QDialog::accept();
  });
}

}  // namespace character
