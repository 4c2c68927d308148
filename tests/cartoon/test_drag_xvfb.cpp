// Dragging Peedy with the mouse on a private X server fills his position
// boxes in Zantor's editor, and Insert Move Action then adds the move.
//
// The test starts Xvfb and runs this program again as the child that shows
// Zantor's window and characters on it (the test programs' own application
// runs offscreen); the child drags Peedy with XTest.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "TestHelpers.h"
#include "Xvfb.h"
#include "agent/CharacterWindow.h"
#include "agent/RealCharacter.h"
#include "agent/RealHost.h"
#include "cartoon/ScriptEditorWindow.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

const char* kChildVar = "KELMORI_DRAG_CHILD";

bool waitUntil(const std::function<bool()>& f, int ms = 30000) { return testing_support::pumpUntil(f, ms); }

// Moves the pointer in small steps, as a hand does, handling events between.
void glide(Display* dpy, QPoint from, QPoint to) {
  const int steps = 20;
  for (int i = 1; i <= steps; ++i) {
    const QPoint p = from + (to - from) * i / steps;
    XTestFakeMotionEvent(dpy, -1, p.x(), p.y(), 0);
    XFlush(dpy);
    QTest::qWait(20);
  }
}

}  // namespace

TEST(DragPeedyXvfb, Child) {
  if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "run by DraggingPeedyFillsHisBoxes";
  auto dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
  agent::RealHost::Options o;
  o.soundOutput = false;
  agent::RealHost host(o);
  cartoon::ScriptEditorWindow form(host);
  form.loadCharacters(QStringLiteral(KELMORI_SOURCE_DIR "/data/Chars"));
  form.move(500, 20);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // Show Peedy: his boxes get where he stands.
  form.showPeedyButton->click();
  auto* peedy = dynamic_cast<agent::RealCharacter*>(form.PeedyChar.get());
  ASSERT_NE(peedy, nullptr);
  ASSERT_TRUE(waitUntil([&] { return peedy->window()->isVisible(); }));
  QTest::qWait(1500);  // the show animation is over
  const QRect window = peedy->window()->geometry();
  const QPoint before(form.PeedyChar->left(), form.PeedyChar->top());
  EXPECT_EQ(form.positionBoxes[4]->text(), QString::number(form.PeedyChar->left()));
  EXPECT_EQ(form.positionBoxes[5]->text(), QString::number(form.PeedyChar->top()));

  // Drag him by his middle, 200 to the left and 100 down.
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const QPoint grab = window.center();
  const QPoint drop = grab + QPoint(-200, 100);
  XTestFakeMotionEvent(dpy, -1, grab.x(), grab.y(), 0);
  XFlush(dpy);
  QTest::qWait(200);
  XTestFakeButtonEvent(dpy, 1, True, 0);
  XFlush(dpy);
  QTest::qWait(200);
  glide(dpy, grab, drop);
  XTestFakeButtonEvent(dpy, 1, False, 0);
  XFlush(dpy);
  const QString left = QString::number(before.x() - 200);
  const bool filled = waitUntil([&] { return form.positionBoxes[4]->text() == QString::number(form.PeedyChar->left()) &&
                                             form.PeedyChar->left() != before.x(); });
  XCloseDisplay(dpy);
  ASSERT_TRUE(filled) << "boxes: " << form.positionBoxes[4]->text().toStdString() << ", "
                      << form.positionBoxes[5]->text().toStdString() << "; Peedy at " << form.PeedyChar->left() << ", "
                      << form.PeedyChar->top();
  EXPECT_EQ(form.positionBoxes[4]->text(), left);
  EXPECT_EQ(form.positionBoxes[5]->text(), QString::number(before.y() + 100));
  // The other characters' boxes stay empty.
  for (size_t i : {0u, 1u, 2u, 3u}) EXPECT_TRUE(form.positionBoxes[i]->text().isEmpty());

  // Insert Move Action puts the dragged position into the script.
  form.insertPeedyMoveButton->click();
  ASSERT_EQ(form.stepCount(), 1);
  EXPECT_EQ(form.script().steps[0].character, QStringLiteral("Peedy"));
  EXPECT_EQ(form.script().steps[0].event, QStringLiteral("MoveToPoint"));
  EXPECT_EQ(form.script().steps[0].action,
            QStringLiteral("%1, %2").arg(before.x() - 200).arg(before.y() + 100));
  EXPECT_TRUE(dialogs->asked.empty());
}

TEST(DragPeedyXvfb, DraggingPeedyFillsHisBoxes) {
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  testx::XvfbServer x("1024x768x24");
  ASSERT_TRUE(x.ok());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), x.display());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // libxkbcommon-x11 (under the xcb platform) reads a string past its end in a
  // way strict string checks report; that is the library's, not ours.
  env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
  env.insert(QString::fromLatin1(kChildVar), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DragPeedyXvfb.Child")});
  ASSERT_TRUE(child.waitForFinished(180000)) << "the child did not finish";
  const QString log = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("[  PASSED  ] 1 test"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("SKIPPED"))) << log.toStdString();
}
