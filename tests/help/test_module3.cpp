// The Control Panel's animation lists and the spoken tour, on the main window
// with a FakeHost; the tour's pauses go through a recording clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <numeric>

#include "../character/support/MainWindowFixture.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "help/AnimationsAndTour.h"
#include "platform/PasswordHash.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing_support::EnvGuard;

namespace {

// Reads the entries alone. Text standing in the edit line of an editable box is not among them, so
// "RestPose" does not turn up here.
QStringList items(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// Tests call run(), then the tour or the list refill, and read what the pause callback noted. The
// tour waits through that callback, so its eleven minutes pass without any real waiting.
class AnimationsAndTourTest : public form1test::MainWindowFixture {
 protected:
  AnimationsAndTourTest() {
    help::installAnimationsAndTour();
    // The callback runs inside tutorshow(), once for each pause, and returns straight away. It
    // captures this, so it must not outlive the fixture.
    help::setTourPause([this](int seconds) {
      pauses.push_back(seconds);
      const int spokenNow = static_cast<int>(host->spoken().size()) - spokenBase;
      spokenAtPause.push_back(spokenNow);
      pageAtPause.push_back(visiblePage());
      // Called after the records are taken, with the pause number counted from 1. What it does at
      // pause 5 (index 4) therefore shows first in the records at index 5.
      if (onPause) onPause(static_cast<int>(pauses.size()));
      QCoreApplication::processEvents();
    });
  }
  // Takes the callback out before the vectors it writes to are destroyed.
  ~AnimationsAndTourTest() override { help::setTourPause(nullptr); }

  // The settings are written before start(), so the window starts with them. The queue is run
  // before spokenBase is taken, so that speeches of the start-up are not counted as the tour's.
  character::MainWindow* run() {
    setKey("personality", "0");
    setKey("listenalways", "0");
    character::MainWindow* w = start();
    host->runQueue();
    spokenBase = static_cast<int>(host->spoken().size());
    host->clearLog();
    return w;
  }
  QStringList said() const { return host->spoken().mid(spokenBase); }
  // The Control Panel's page that is not hidden, "" when the panel is not
  // loaded or not shown.
  static QString visiblePage() {
    // Looks for a panel that is already loaded and does not ask for one, so that looking cannot
    // change what is tested. A minimised panel still counts as visible in Qt.
    panel::ControlPanel* p = panel::loadedPanel();
    if (!p || !p->isVisible()) return {};
    QStringList shown;
    for (QGroupBox* f : {p->FrameSetup, p->FrameDictation, p->FramePrograms, p->FrameWeb, p->FrameKey,
                         p->FrameDatabase, p->FrameSpeak, p->FrameCartoon, p->FrameAdvanced, p->FrameMouse})
      if (!f->isHidden()) shown << f->objectName();
    // Exactly one page should show. Two would give a name such as "FrameSetup+FrameWeb", which
    // matches no expected page and so fails the test.
    return shown.join(u'+');
  }

  // The three records grow together: index i in each belongs to pause i + 1.
  std::vector<int> pauses;
  std::vector<int> spokenAtPause;
  QStringList pageAtPause;
  // Optional; a test sets it to step in while the tour is waiting.
  std::function<void(int)> onPause;
  int spokenBase = 0;
};

// ---------------------------------------------------------------------------
// Animation lists.

TEST_F(AnimationsAndTourTest, StartUpFillsBothBoxesWithTheNamesAndRestPose) {
  run();
  panel::ControlPanel& p = panel();
  for (QComboBox* box : {p.retorioAnimationBox, p.animationPreviewBox}) {
    SCOPED_TRACE(box->objectName().toStdString());
    EXPECT_EQ(items(box), help::animationNames());
    EXPECT_EQ(box->count(), 75);
    EXPECT_EQ(box->itemText(0), "Blink");
    EXPECT_EQ(box->itemText(9), "Show");
    EXPECT_EQ(box->itemText(37), "Processing");
    EXPECT_EQ(box->itemText(74), "Thinking");
    // The rest pose is only the text in the edit line. It is not one of the 75 entries, hence the
    // -1 from findText.
    EXPECT_EQ(box->currentText(), "RestPose");
    EXPECT_EQ(box->findText("RestPose"), -1);
  }
  QStringList unique = help::animationNames();
  // removeDuplicates returns how many entries it took out, so 0 means that no name occurs twice.
  EXPECT_EQ(unique.removeDuplicates(), 0);
}

TEST_F(AnimationsAndTourTest, EveryCallReplacesTheListsAndWhatTheUserTyped) {
  run();
  // One box gets typed text and the other a chosen entry, so both ways of changing a box are
  // covered.
  panel().retorioAnimationBox->setEditText("MyOwn");
  panel().animationPreviewBox->setCurrentIndex(5);
  // The start-up has filled the lists once already. If these two calls appended, the count would
  // be 225 and not 75.
  character::MainWindow::services().redolist();
  character::MainWindow::services().redolist();
  for (QComboBox* box : {panel().retorioAnimationBox, panel().animationPreviewBox}) {
    EXPECT_EQ(box->count(), 75);
    EXPECT_EQ(box->currentText(), "RestPose");
  }
}

TEST_F(AnimationsAndTourTest, ACallWithThePanelClosedLoadsItHidden) {
  run();
  panel().close();
  // The closed panel goes away only while events are handled. Without this wait the call below
  // could still find the old one.
  ASSERT_TRUE(testing_support::pumpUntil([] { return panel::loadedPanel() == nullptr; }, 10000));
  help::redolist();
  panel::ControlPanel* p = panel::loadedPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->isVisible());
  EXPECT_EQ(p->retorioAnimationBox->count(), 75);
  EXPECT_EQ(p->animationPreviewBox->count(), 75);
}

// ---------------------------------------------------------------------------
// The tour.

TEST_F(AnimationsAndTourTest, TourSpeaksAndTurnsThePagesInOrder) {
  // The last speeches read the address aloud: the scheme is dropped and each dot becomes the word
  // "dot".
  EnvGuard site("KELMORI_WEBSITE", QByteArray("https://www.example.org"));
  run();
  // The character is hidden and the log emptied before the tour, so a Show found afterwards can
  // only come from the tour.
  character()->hide();
  host->runQueue();
  host->clearLog();
  help::tutorshow();

  EXPECT_THAT(pauses, ElementsAre(82, 29, 25, 48, 42, 35, 97, 43, 40, 35, 99, 62, 23));
  // 660 seconds, or 11 minutes, for the 13 pauses.
  EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), 0), 660);
  // Speeches queued before each pause: the page changes fall between them.
  EXPECT_THAT(spokenAtPause, ElementsAre(10, 11, 12, 14, 16, 18, 22, 24, 25, 26, 34, 38, 39));
  // The panel is not up at the first pause, while the ten opening speeches are queued. Setup and
  // Dictation each come twice, so the order matters as well as the set of pages.
  EXPECT_THAT(pageAtPause, ElementsAre("", "FrameSetup", "FrameDictation", "FrameSetup", "FramePrograms", "FrameWeb",
                                       "FrameKey", "FrameDatabase", "FrameSpeak", "FrameCartoon", "FrameDictation",
                                       "FrameAdvanced", "FrameMouse"));
  const QStringList s = said();
  // Stops here on a wrong count, since the checks below index up to 41. With 39 speeches queued at
  // the last pause, three more follow it.
  ASSERT_EQ(s.size(), 42);
  const QString prefix = window()->speechPrefix();
  for (const QString& text : s) EXPECT_TRUE(text.startsWith(prefix + u' ')) << text.toStdString();
  EXPECT_EQ(s[0], prefix + " Welcome to Kelmora, I want to show you some of my basic functions.");
  EXPECT_EQ(s[1], prefix + " First every time you want to tell me to do something you can press or hold the Scroll Lock "
                           "key down then give me a command.");
  EXPECT_EQ(s[10], prefix + " You now can see my voice control panel setup screen, this screen is where you can define "
                            "your initial commands to automate your common task.");
  EXPECT_THAT(s[12].toStdString(), HasSubstr("voice control panel \\emp\\setup window, Be sure"));
  EXPECT_TRUE(s[40].endsWith("Visit us on the web at www dot example dot org")) << s[40].toStdString();
  EXPECT_THAT(s[41].toStdString(), HasSubstr("That brings me to the end of this tutor"));
  // The hidden character was shown once, before the first speech.
  const QStringList log = host->log();
  const auto show = std::find_if(log.begin(), log.end(), [](const QString& l) { return l.contains("\tShow"); });
  const auto speak = std::find_if(log.begin(), log.end(), [](const QString& l) { return l.contains("\tSpeak"); });
  ASSERT_NE(show, log.end());
  EXPECT_LT(show - log.begin(), speak - log.begin());
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const QString& l) { return l.contains("\tShow"); }), 1);
  // The panel ends minimised on the mouse page, its lists filled.
  EXPECT_TRUE(panel().isMinimized());
  EXPECT_EQ(visiblePage(), "FrameMouse");
  EXPECT_EQ(panel().retorioAnimationBox->count(), 75);
}

TEST_F(AnimationsAndTourTest, AVisibleCharacterIsNotAskedToShowItself) {
  run();
  // The test would prove nothing with a hidden character. run() has emptied the log, so the Show
  // of the start-up is not in it.
  ASSERT_TRUE(character()->visible());
  help::tutorshow();
  for (const QString& l : host->log()) EXPECT_FALSE(l.contains("\tShow")) << l.toStdString();
  EXPECT_EQ(said().size(), 42);
}

TEST_F(AnimationsAndTourTest, ThePasswordOfTheControlPanelIsAskedAndAWrongAnswerKeepsItShut) {
  run();
  setKey("sysklpassenabled", "1");
  setKey("sysklpass", platform::hashPassword("open sesame"));
  // The answer has to be waiting beforehand, because the question comes up inside tutorshow().
  dialogs->type("wrong");
  help::tutorshow();
  ASSERT_FALSE(dialogs->asked.empty());
  EXPECT_TRUE(dialogs->asked.front().password);
  // Never shown: the pages of the hidden panel change and the tour goes on.
  EXPECT_EQ(pageAtPause[1], "");
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(said().size(), 42);
}

TEST_F(AnimationsAndTourTest, APanelClosedDuringTheTourIsUsedHiddenAndEndsMinimised) {
  run();
  // Pause 5 is noted with the panel still open; the closing shows from index 5 on.
  onPause = [](int n) {
    if (n == 5) panel::panelForm().close();
  };
  help::tutorshow();
  EXPECT_EQ(pageAtPause[3], "FrameSetup");
  EXPECT_EQ(pageAtPause[5], "");  // closed: loaded again hidden
  panel::ControlPanel* p = panel::loadedPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->isVisible());
  EXPECT_TRUE(p->windowState() & Qt::WindowMinimized);
  // isHidden() tells whether the page itself was hidden, whatever the state of its panel.
  // isVisible() would be false for every page here.
  EXPECT_FALSE(p->FrameMouse->isHidden());
  EXPECT_TRUE(p->FrameSetup->isHidden());
  EXPECT_EQ(said().size(), 42);
}

TEST_F(AnimationsAndTourTest, QuittingDuringAPauseEndsTheTour) {
  run();
  onPause = [](int n) {
    if (n == 3) core::appState().Quitting = true;
  };
  help::tutorshow();
  EXPECT_EQ(pauses.size(), 3u);
  // The same 12 speeches an undisturbed tour has queued at its third pause: nothing is said after
  // the flag is set.
  EXPECT_EQ(said().size(), 12);
}

}  // namespace
