// The Dictation Speech Options window, opened from the Control Panel's
// "Dictation Speech Options" item ("Kelmora User Speech Control"): it shows
// the stored pause that ends a sentence and whether the user's dictionary is
// listened for; OK stores them for the user and the next dictation session's
// recogniser is made with them (the running one goes on); Cancel changes
// nothing; a pause out of range is refused with a reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "agent/UserDictionary.h"
#include "character/DictationListener.h"
#include "character/DictationOptionsDialog.h"
#include "panel/ControlPanel.h"
#include "support/FakeDictation.h"
#include "support/MainWindowFixture.h"

using dictationtest::FakeDictationGuard;
using form1test::MainWindowFixture;

namespace {

// Takes the speech options from the settings through the window and back, and on into a
// recogniser. openFromPanel() starts the quiet main window, clicks the panel's item and finds the
// window among the application's top-level widgets; child() then reaches its boxes by object name.
// Stored values have to be set before the window or the listener reads them. The listener is used
// on its own with a fake recogniser, so its options can be compared across sessions.
class DictationOptionsTest : public MainWindowFixture {
 protected:
  void TearDown() override {
    // A window left over could be taken by openFromPanel() in a later test for the one it opened.
    // The list is a copy, so deleting a widget does not disturb the loop over it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<character::DictationOptionsDialog*>(w)) delete w;
  }
  character::DictationOptionsDialog* openFromPanel() {
    startQuiet(false);
    panel::panelForm().taskItemClicked(QStringLiteral("DTSO"));
    // Hidden windows are passed over, since one closed by OK or Cancel may still exist. The result
    // is null when the click opened nothing, so callers assert on it first.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<character::DictationOptionsDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // Null when no child has both this object name and this type, so a renamed box in the window
  // breaks the tests that use it.
  template <class T>
  static T* child(QWidget* d, const char* name) {
    return d->findChild<T*>(QString::fromLatin1(name));
  }
};

TEST_F(DictationOptionsTest, ShowsTheStoredOptionsAndOkStoresThemForTheNextSession) {
  setKey(QStringLiteral("DictationPause"), QStringLiteral("800"));
  FakeDictationGuard fake;
  character::DictationListener listener;
  listener.startRecognition();
  // Kept to compare by address later: the same pointer means that no new recogniser was made.
  dictationtest::FakeDictation* first = fake.current();
  ASSERT_EQ(fake.made(), 1);
  EXPECT_EQ(listener.optionsInUse().endSilenceMs, 800);
  // The dictionary option is carried as a path: the user's file when the words are wanted, an
  // empty one when they are not.
  EXPECT_EQ(listener.optionsInUse().userDictionary, agent::UserDictionary::userPath());

  character::DictationOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Kelmora User Speech Control"));
  EXPECT_EQ(child<QLineEdit>(d, "pauseBox")->text(), QStringLiteral("800"));
  EXPECT_TRUE(child<QCheckBox>(d, "userWordsBox")->isChecked());
  child<QLineEdit>(d, "pauseBox")->setText(QStringLiteral("1200"));
  child<QCheckBox>(d, "userWordsBox")->setChecked(false);
  child<QPushButton>(d, "okButton")->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(key(QStringLiteral("DictationPause")), QStringLiteral("1200"));
  EXPECT_EQ(key(QStringLiteral("DictationUserWords")), QStringLiteral("0"));

  // The session running goes on with what it had.
  listener.startRecognition();
  EXPECT_EQ(fake.current(), first);
  EXPECT_EQ(fake.made(), 1);
  EXPECT_EQ(listener.optionsInUse().endSilenceMs, 800);
  // The next one gets a recogniser made with the new options.
  listener.stopRecognition();
  // Only a start after a stop reads the settings again, hence the second recogniser with 1200 ms
  // and no dictionary.
  listener.startRecognition();
  EXPECT_EQ(fake.made(), 2);
  EXPECT_TRUE(listener.recognising());
  EXPECT_EQ(listener.optionsInUse().endSilenceMs, 1200);
  EXPECT_TRUE(listener.optionsInUse().userDictionary.isEmpty());
}

TEST_F(DictationOptionsTest, CancelAndRefusedPausesChangeNothing) {
  setKey(QStringLiteral("DictationPause"), QStringLiteral("700"));
  character::DictationOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  // 199 and 3001 lie one step outside the range of 200 to 3000; the others are no number at all.
  // Each leaves the window open with the reason shown and 700 still stored.
  for (const char* bad : {"199", "3001", "soon", ""}) {
    SCOPED_TRACE(bad);
    child<QLineEdit>(d, "pauseBox")->setText(QString::fromLatin1(bad));
    child<QPushButton>(d, "okButton")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(child<QLabel>(d, "errorLabel")->text(),
              QStringLiteral("The pause must be a whole number of milliseconds from 200 to 3000."));
    EXPECT_EQ(key(QStringLiteral("DictationPause")), QStringLiteral("700"));
  }
  // 900 would be accepted by OK, so it is Cancel alone that keeps it from being stored.
  child<QLineEdit>(d, "pauseBox")->setText(QStringLiteral("900"));
  child<QCheckBox>(d, "userWordsBox")->setChecked(false);
  child<QPushButton>(d, "cancelButton")->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(key(QStringLiteral("DictationPause")), QStringLiteral("700"));
  // The words key was never set here, so this answer shows that neither the refused OKs nor Cancel
  // wrote it.
  EXPECT_EQ(key(QStringLiteral("DictationUserWords")), QStringLiteral("[NOT FOUND]"));
}

TEST_F(DictationOptionsTest, BadStoredValuesGiveTheDefaults) {
  setKey(QStringLiteral("DictationPause"), QStringLiteral("50000"));
  setKey(QStringLiteral("DictationUserWords"), QStringLiteral("maybe"));
  // A pause out of range is replaced by the default and not pulled to the nearest limit: 50000
  // gives 500, not 3000. A word that is neither 0 nor 1 leaves the dictionary on.
  const character::DictationSpeechOptions o = character::readDictationSpeechOptions(core::appState().SettingsPath);
  EXPECT_EQ(o.pauseMs, 500);
  EXPECT_TRUE(o.useUserWords);
}

TEST_F(DictationOptionsTest, ReachableByKeyboardWithNamedBoxes) {
  character::DictationOptionsDialog* d = openFromPanel();
  ASSERT_TRUE(d);
  for (const char* name : {"pauseBox", "userWordsBox"}) {
    QWidget* w = child<QWidget>(d, name);
    ASSERT_TRUE(w) << name;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
    // The Tab bit of the policy must be set, or the box could be reached only with the mouse.
    EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << name;
  }
  EXPECT_EQ(child<QWidget>(d, "pauseBox")->accessibleName(),
            QStringLiteral("Pause that ends a sentence (200 to 3000 ms)"));
  // In Qt an ampersand in a check box's text marks the letter that works with Alt as its shortcut.
  EXPECT_TRUE(child<QCheckBox>(d, "userWordsBox")->text().contains(u'&'));
}

}  // namespace
