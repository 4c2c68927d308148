// The toast and the please-wait window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QThread>

#include "TestHelpers.h"
#include "core/AppState.h"
#include "core/Toast.h"
#include "core/ToastWindow.h"
#include "core/PleaseWaitWindow.h"
#include "platform/Launcher.h"
#include "platform/Service.h"

namespace {

using testing_support::pumpUntil;

// The Toast is a local, yet the window that show() returns goes on without it. The window also
// deletes itself when it is done, so the tests keep it in a QPointer, which turns null at that
// moment, and not in a bare pointer.
core::ToastWindow* toast(const QString& title = QStringLiteral("Kelmora"),
                       const QString& message = QStringLiteral("Please wait while system is processing read voice command...")) {
  core::Toast a;
  a.title = title;
  a.message = message;
  return a.show();
}

class ToastTest : public ::testing::Test {
 protected:
  // The application state is global and outlives a test. TwoRequestsTwoWindowsAtTheSamePlace ends
  // with HoldAlert still true, and without this reset the next toast would never leave by itself.
  void SetUp() override { core::appState() = core::AppState{}; }
  QRect area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
  testing_support::ProgramFolder folder_;
};

TEST_F(ToastTest, SlidesUpInsideTheScreenHoldsAndGoes) {
  QPointer<core::ToastWindow> w = toast();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->titleLabel->text(), QStringLiteral("Kelmora"));
  EXPECT_GE(w->y(), area().bottom());  // starts below the visible area
  // The window can delete itself while events are pumped, so each condition tests the QPointer
  // before it reaches through it.
  ASSERT_TRUE(pumpUntil([&] { return w && w->holdTimer.isActive(); }, 5000));
  QElapsedTimer held;
  held.start();
  EXPECT_TRUE(area().contains(w->frameGeometry())) << "the toast is not fully on the screen";
  EXPECT_EQ(w->y(), w->highTop());
  EXPECT_GT(w->x() + w->width(), area().right() - 10);
  ASSERT_TRUE(pumpUntil([&] { return w.isNull(); }, 10000));
  // The clock starts only after the pump has seen the hold timer running, and it also takes in the
  // way out. This is therefore a lower bound on the stay and not its exact length.
  EXPECT_GE(held.elapsed(), 2200);
}

TEST_F(ToastTest, StaysWhileHoldAlertIsSetAndLeavesSoonAfter) {
  core::appState().HoldAlert = true;
  QPointer<core::ToastWindow> w = toast();
  // Here the time-out is the wanted result: five seconds pass, well over the 2200 ms of a normal
  // hold, and the toast is still there.
  EXPECT_FALSE(pumpUntil([&] { return w.isNull(); }, 5000));
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->y(), w->highTop());
  core::appState().HoldAlert = false;
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(pumpUntil([&] { return w.isNull(); }, 6000));
  // One normal hold of 2200 ms plus two seconds for leaving is the most allowed, counted from the
  // moment HoldAlert is cleared.
  EXPECT_LT(t.elapsed(), 2200 + 2000);
}

TEST_F(ToastTest, CloseButtonEndsItAtOnceInAnyPhase) {
  QPointer<core::ToastWindow> w = toast();
  // The condition is never true, so this just runs events for 20 ms: long enough for the slide to
  // begin and too short for it to end, which the next line confirms.
  pumpUntil([] { return false; }, 20);
  ASSERT_TRUE(w && w->slideUpTimer.isActive());
  QTest::mouseClick(w->closeMark, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return w.isNull(); }, 1000));
}

TEST_F(ToastTest, TwoRequestsTwoWindowsAtTheSamePlace) {
  // HoldAlert keeps the first toast up until the second has arrived, so that both positions can be
  // compared at rest.
  core::appState().HoldAlert = true;
  QPointer<core::ToastWindow> a = toast(QStringLiteral("one"));
  QPointer<core::ToastWindow> b = toast(QStringLiteral("two"));
  ASSERT_TRUE(pumpUntil([&] { return a && b && a->holdTimer.isActive() && b->holdTimer.isActive(); }, 5000));
  EXPECT_NE(a.data(), b.data());
  EXPECT_EQ(a->pos(), b->pos());
  QTest::mouseClick(a->closeMark, Qt::LeftButton);
  QTest::mouseClick(b->closeMark, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return a.isNull() && b.isNull(); }, 1000));
}

TEST_F(ToastTest, MessageClickOpensOnlyALink) {
  auto launcher = std::make_shared<platform::RecordingLauncher>();
  // While the guard lives, a clicked link is noted in launcher->calls, where the test can count
  // it.
  platform::ScopedService<platform::Launcher> guard(launcher);
  core::appState().HoldAlert = true;
  QPointer<core::ToastWindow> plain = toast();
  QTest::mouseClick(plain->messageLabel, Qt::LeftButton);
  EXPECT_TRUE(launcher->calls.empty());
  EXPECT_TRUE(plain);

  core::Toast a;
  a.title = QStringLiteral("t");
  a.message = QStringLiteral("m");
  a.isLink = true;
  a.url = QStringLiteral("https://example.org/x");
  QPointer<core::ToastWindow> linked = a.show();
  QTest::mouseClick(linked->messageLabel, Qt::LeftButton);
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("document"));
  EXPECT_EQ(launcher->calls[0].program, QStringLiteral("https://example.org/x"));
  EXPECT_TRUE(linked);  // the toast stays
  QTest::mouseClick(plain->closeMark, Qt::LeftButton);
  QTest::mouseClick(linked->closeMark, Qt::LeftButton);
  pumpUntil([&] { return plain.isNull() && linked.isNull(); }, 1000);
}

TEST_F(ToastTest, PleaseWaitWindowAndCursorGoAwayOnEveryWayOut) {
  {
    // PleaseWait works by scope: creating it shows the window and sets the wait cursor, and
    // leaving the block takes both away, with no call to end it.
    core::PleaseWait wait;
    core::PleaseWaitWindow* w = core::PleaseWaitWindow::current();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Processing Request"));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->messageLabels[0]->text(), QStringLiteral("Please Wait"));
    EXPECT_EQ(w->messageLabels[1]->text(), QStringLiteral("This may take a moment..."));
    EXPECT_EQ(w->messageLabels[2]->text(), QStringLiteral("Kelmora is making realtime changes on-the-fly"));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  // Deletion by deleteLater waits for an event loop, and none runs here, so the pending deletions
  // are delivered by hand before current() is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(core::PleaseWaitWindow::current(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  try {
    // Waits may nest. The end of the inner one must leave the window standing, and only the end of
    // the outer one removes it.
    core::PleaseWait outer;
    {
      core::PleaseWait inner;
    }
    EXPECT_NE(core::PleaseWaitWindow::current(), nullptr) << "the inner wait closed the outer's window";
    // The exception unwinds the outer wait before the handler is entered, so the checks below see
    // the state after an exit by error.
    throw std::runtime_error("the rewrite failed");
  } catch (const std::runtime_error&) {
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(core::PleaseWaitWindow::current(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
