// Zantor's about box: dragged by its title strip, closed by its close box,
// and its System Info button in each case of the system-information setting.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QtTest/QTest>

#include "TestHelpers.h"
#include "cartoon/AboutWindow.h"
#include "controls/ChameleonButton.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SysInfoLauncher.h"

namespace {

// Each test gets a fresh program folder and puts a recording launcher and scripted dialogs in
// place of the real services, so a test can read back what the box tried to start and which
// messages it showed. Each guard is built from the pointer declared just above it, so that order
// must stay.
class ZantorAbout : public ::testing::Test {
 protected:
  testing_support::ProgramFolder folder;
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  platform::ScopedService<platform::Launcher> launcherGuard{launcher};
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
};

TEST_F(ZantorAbout, TheTitleStripDragsTheWindowAndTheCloseBoxCloses) {
  // Made with new and watched by a QPointer, because closing the box is expected to delete it.
  QPointer<cartoon::AboutWindow> box = new cartoon::AboutWindow;
  box->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  EXPECT_EQ(box->size(), QSize(436, 275));
  const QPoint start = box->pos();
  // A move without a button held moves nothing.
  QTest::mouseMove(box->titleStrip, QPoint(40, 10));
  EXPECT_EQ(box->pos(), start);
  // Grabbed at (20, 10): the grabbed point stays under the pointer, no jump.
  QTest::mousePress(box->titleStrip, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(box->dragging());
  EXPECT_EQ(box->pos(), start);
  // dragTo takes a point on the screen: where the grabbed point is now, plus the wanted shift of
  // (50, 30).
  box->dragTo(box->mapToGlobal(QPoint(20, 10)) + QPoint(50, 30));
  EXPECT_EQ(box->pos(), start + QPoint(50, 30));
  box->endDrag();
  // After endDrag the same kind of call must change nothing; a drag still going on would leave the
  // box at start + (150, 130).
  box->dragTo(box->mapToGlobal(QPoint(20, 10)) + QPoint(100, 100));
  EXPECT_EQ(box->pos(), start + QPoint(50, 30));

  QTest::mouseClick(box->closeBox, Qt::LeftButton, {}, QPoint(10, 10));
  // The deletion comes by way of the event loop, so events are handled until the pointer turns
  // null.
  testing_support::pumpUntil([&] { return box.isNull(); }, 5000);
  EXPECT_TRUE(box.isNull());
}

TEST_F(ZantorAbout, SystemInfoStartsTheProgramSetOrSaysItIsUnavailable) {
  const QString program = folder.file(QStringLiteral("sysinfo-tool"));
  testing_support::writeAll(program, "#!/bin/sh\nexit 0\n");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  struct Case {
    const char* name;
    QString setting;  // null: the key is not there
    bool startFails;
    bool started;
  };
  const Case cases[] = {
      {"set and there", program, false, true},
      {"set to a missing program", folder.file(QStringLiteral("gone")), false, false},
      {"not set", QString(), false, false},
      {"there but it does not start", program, true, false},
  };
  // One box serves all the cases, so the setting has to be looked up at each click, not when the
  // box is made. The recorded calls and messages are cleared each round for the same reason.
  cartoon::AboutWindow box;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::IniFile config(folder.file(QStringLiteral("config.ini")));
    if (c.setting.isNull()) config.removeKey(QStringLiteral("Main"), platform::kSystemInfoKey);
    else config.write(QStringLiteral("Main"), platform::kSystemInfoKey, c.setting);
    launcher->succeed = !c.startFails;
    launcher->calls.clear();
    dialogs->asked.clear();
    emit box.systemInfoButton->Click();
    // The launcher is reached in the first and last case only: a missing program is noticed before
    // any start is tried.
    EXPECT_EQ(launcher->calls.size(), c.setting == program ? 1u : 0u);
    if (c.started) {
      EXPECT_EQ(launcher->calls[0].program, program);
      EXPECT_TRUE(dialogs->asked.empty());
    } else {
      ASSERT_EQ(dialogs->asked.size(), 1u);
      EXPECT_EQ(dialogs->asked[0].text, QStringLiteral("System Information Is Unavailable At This Time"));
      EXPECT_EQ(dialogs->asked[0].title, QStringLiteral("Zantora"));
      EXPECT_EQ(dialogs->asked[0].buttons, platform::Buttons::Ok);
    }
  }
}

}  // namespace
