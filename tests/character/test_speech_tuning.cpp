// The Speech Tuning window ("ACP Recognition Tuning"), opened from the
// Control Panel's "Speech Tuning" item once the recogniser is ready: it
// shows the stored tuning (the recogniser's defaults when none is stored);
// OK stores it for the user and hands it to the character host at once, so
// the recogniser uses it from its next session; the next start hands the
// stored tuning over too; Cancel changes nothing; values outside their
// ranges are refused with a reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "character/RecognizerControl.h"
#include "character/SpeechTuningDialog.h"
#include "panel/ControlPanel.h"
#include "support/MainWindowFixture.h"

using form1test::MainWindowFixture;

namespace {

class SpeechTuningTest : public MainWindowFixture {
 protected:
  // Deletes the windows directly, without needing a turn of the event loop, so one left open by a
  // failed assertion is not found by the next test.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<character::SpeechTuningDialog*>(w)) delete w;
  }
  // Starts the main window, reports the recogniser's engine as present and clicks the panel's
  // item. Settings a test wants the window to show must be stored before this call, since the
  // start reads them. Gives null when no tuning window became visible.
  character::SpeechTuningDialog* openFromPanel() {
    character::MainWindow* w = startQuiet(false);
    const QString mode = character()->srModeId();
    // The engine is named by the character's mode id without its first and last character, in
    // capitals: "{ab-1}" becomes "AB-1".
    w->recognizerControl->setEngines({mode.mid(1, mode.size() - 2).toUpper()});
    panel::panelForm().taskItemClicked(QStringLiteral("SPEECHT"));
    // Only a visible window counts: a closed one may still be among the top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<character::SpeechTuningDialog*>(top); d && d->isVisible()) return d;
    return nullptr;
  }
  // Finds a widget of the window by object name, at any depth. It is null when the name or the
  // type does not match.
  template <class T>
  static T* child(QWidget* d, const char* name) {
    return d->findChild<T*>(QString::fromLatin1(name));
  }
};

TEST_F(SpeechTuningTest, ShowsTheDefaultsAndOkStoresAndHandsTheTuningToTheRecognizer) {
  character::SpeechTuningDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("ACP Recognition Tuning"));
  // Nothing is stored yet, so these are the defaults.
  EXPECT_EQ(child<QLineEdit>(d, "confidenceBox")->text(), QStringLiteral("0"));
  EXPECT_EQ(child<QLineEdit>(d, "silenceBox")->text(), QStringLiteral("300"));
  EXPECT_EQ(child<QLineEdit>(d, "waitBox")->text(), QStringLiteral("10"));

  child<QLineEdit>(d, "confidenceBox")->setText(QStringLiteral("65"));
  child<QLineEdit>(d, "silenceBox")->setText(QStringLiteral("700"));
  child<QLineEdit>(d, "waitBox")->setText(QStringLiteral("30"));
  child<QPushButton>(d, "okButton")->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(key(QStringLiteral("RecognitionConfidence")), QStringLiteral("65"));
  EXPECT_EQ(key(QStringLiteral("RecognitionEndSilence")), QStringLiteral("700"));
  EXPECT_EQ(key(QStringLiteral("RecognitionSessionWait")), QStringLiteral("30"));
  // The wait is shown and stored in seconds but handed over in milliseconds: 30 becomes 30000. The
  // other two numbers pass unchanged. The outer parentheses keep the macro from splitting the
  // braces at their commas.
  EXPECT_EQ(host->recognitionTuning(), (agent::RecognitionTuning{65, 700, 30000}));
}

// No window is opened here: the start alone hands the tuning over, so the keys are set before it.
// A bad value falls back by itself: the wait becomes its default of 10 seconds (10000 ms), while
// 40 and 500 are kept.
TEST_F(SpeechTuningTest, TheStoredTuningReachesTheRecognizerAtStart) {
  setKey(QStringLiteral("RecognitionConfidence"), QStringLiteral("40"));
  setKey(QStringLiteral("RecognitionEndSilence"), QStringLiteral("500"));
  setKey(QStringLiteral("RecognitionSessionWait"), QStringLiteral("abc"));  // not a number: the default
  startQuiet(false);
  EXPECT_EQ(host->recognitionTuning(), (agent::RecognitionTuning{40, 500, 10000}));
}

TEST_F(SpeechTuningTest, CancelAndValuesOutOfRangeChangeNothing) {
  struct Case {
    const char* box;
    const char* value;
    const char* reason;
  };
  // The numbers lie just outside their ranges, on both sides for the confidence; the last value is
  // no number at all.
  const Case cases[] = {
      {"confidenceBox", "101", "How sure must be a whole number from 0 to 100."},
      {"confidenceBox", "-1", "How sure must be a whole number from 0 to 100."},
      {"silenceBox", "99", "The silence must be a whole number of milliseconds from 100 to 2000."},
      {"waitBox", "a while", "The wait must be a whole number of seconds from 2 to 120."},
  };
  // Differs from the default of 0, so a refused or cancelled change that reset the stored value
  // would show.
  setKey(QStringLiteral("RecognitionConfidence"), QStringLiteral("50"));
  character::SpeechTuningDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  // Taken after the start, when the host already has the stored 50.
  const agent::RecognitionTuning before = host->recognitionTuning();
  for (const Case& c : cases) {
    // Names the case in a failure message, as the loop runs the same checks for each one.
    SCOPED_TRACE(c.box + std::string(" = ") + c.value);
    QLineEdit* box = child<QLineEdit>(d, c.box);
    const QString good = box->text();
    box->setText(QString::fromLatin1(c.value));
    child<QPushButton>(d, "okButton")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(child<QLabel>(d, "errorLabel")->text(), QString::fromLatin1(c.reason));
    EXPECT_EQ(key(QStringLiteral("RecognitionConfidence")), QStringLiteral("50"));
    // The stored key covers only the confidence; this comparison covers the whole tuning the
    // recogniser was given.
    EXPECT_EQ(host->recognitionTuning(), before);
    // Put back so that the next case has one bad box only; otherwise the reason shown could belong
    // to this one.
    box->setText(good);
  }
  // 90 is within the range, so OK would have accepted it: it is Cancel that keeps it from being
  // stored or handed over.
  child<QLineEdit>(d, "confidenceBox")->setText(QStringLiteral("90"));
  child<QPushButton>(d, "cancelButton")->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(key(QStringLiteral("RecognitionConfidence")), QStringLiteral("50"));
  EXPECT_EQ(host->recognitionTuning(), before);
}

TEST_F(SpeechTuningTest, ReachableByKeyboardWithNamedBoxes) {
  character::SpeechTuningDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  for (const char* name : {"confidenceBox", "silenceBox", "waitBox", "okButton", "cancelButton"}) {
    QWidget* w = child<QWidget>(d, name);
    ASSERT_TRUE(w) << name;
    // The Tab key reaches a widget only if its focus policy has this bit.
    EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << name;
  }
  // The name read out by a screen reader carries the same range that the refusal gives, 2 to 120
  // seconds.
  EXPECT_EQ(child<QWidget>(d, "waitBox")->accessibleName(), QStringLiteral("How long listening waits for speech (2 to 120 s)"));
  // A label with a buddy passes the focus to that box when Alt and the letter after its "&" are
  // pressed; labels without one, such as plain text, are passed over.
  for (QLabel* l : d->findChildren<QLabel*>())
    if (l->buddy()) EXPECT_TRUE(l->text().contains(u'&')) << l->text().toStdString();
}

}  // namespace
