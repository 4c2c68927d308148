// Mouse buttons and the pointer through XTest on a private X server: a
// window under the pointer receives each press and release, the pointer
// moves where it is told, and the freedesktop trash empties without
// following links.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <chrono>
#include <thread>
#include <optional>

#include "TestHelpers.h"
#include "platform/MouseDevice.h"
#include "platform/Trash.h"
// X11 last: its macros clash with Qt's names.
#include "../core/test_pushkeys_support.h"

namespace {

using platform::MouseDevice;

class MouseX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    display_.emplace("DISPLAY", xvfb_.display());
    dpy_ = XOpenDisplay(xvfb_.display().toLocal8Bit().constData());
    ASSERT_NE(dpy_, nullptr);
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 50, 50, 200, 200, 0, 0, 0);
    XSelectInput(dpy_, win_, ButtonPressMask | ButtonReleaseMask | ExposureMask);
    XMapRaised(dpy_, win_);
    XSync(dpy_, False);
    // Mapped once the first Expose arrives.
    XEvent e;
    XWindowEvent(dpy_, win_, ExposureMask, &e);
    mouse_ = MouseDevice::createReal();
  }
  void TearDown() override {
    mouse_.reset();
    if (dpy_) XCloseDisplay(dpy_);
    display_.reset();
  }

  // The button events the window got, as "press 1" / "release 3".
  QStringList events(int expected) {
    QStringList out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.size() < expected && std::chrono::steady_clock::now() < until) {
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == ButtonPress) out << QStringLiteral("press %1").arg(e.xbutton.button);
        if (e.type == ButtonRelease) out << QStringLiteral("release %1").arg(e.xbutton.button);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return out;
  }

  keytest::XvfbServer xvfb_;
  std::optional<testing_support::EnvGuard> display_;
  Display* dpy_ = nullptr;
  Window win_ = 0;
  std::shared_ptr<MouseDevice> mouse_;
};

TEST_F(MouseX, ClicksReachTheWindowUnderThePointer) {
  mouse_->moveTo({120, 130});
  EXPECT_EQ(mouse_->position(), QPoint(120, 130));
  platform::clickButton(*mouse_, MouseDevice::Button::Left);
  platform::clickButton(*mouse_, MouseDevice::Button::Right);
  EXPECT_EQ(events(4), (QStringList{QStringLiteral("press 1"), QStringLiteral("release 1"), QStringLiteral("press 3"),
                                    QStringLiteral("release 3")}));
}

TEST_F(MouseX, HeldButtonsAreReleased) {
  mouse_->moveTo({100, 100});
  mouse_->press(MouseDevice::Button::Left);
  mouse_->releaseAll();
  EXPECT_EQ(events(2), (QStringList{QStringLiteral("press 1"), QStringLiteral("release 1")}));
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask = 0;
  XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(mask & Button1Mask, 0u);
}

// The recorder's samples: a click shorter than the time between two samples
// (made on another connection, as the user's hand would) is seen at the next
// sample and forgotten after it; a held button is seen at every sample; a
// click before sampling began is not seen.
TEST_F(MouseX, ShortClicksBetweenSamplesAreSeenOnce) {
  auto hand = MouseDevice::createReal();
  mouse_->beginSampling();
  hand->moveTo({70, 80});
  platform::clickButton(*hand, MouseDevice::Button::Left);
  EXPECT_EQ(mouse_->sample(), (MouseDevice::PointerState{QPoint(70, 80), true, false}));
  EXPECT_EQ(mouse_->sample(), (MouseDevice::PointerState{QPoint(70, 80), false, false}));
  hand->press(MouseDevice::Button::Right);
  EXPECT_TRUE(mouse_->sample().right);
  EXPECT_TRUE(mouse_->sample().right);
  hand->release(MouseDevice::Button::Right);
  EXPECT_FALSE(mouse_->sample().right);
  platform::clickButton(*hand, MouseDevice::Button::Left);
  mouse_->beginSampling();
  EXPECT_FALSE(mouse_->sample().left);
}

TEST(MouseNoDisplay, FailsWithAClearError) {
  testing_support::EnvGuard display("DISPLAY", QByteArray(":98765"));
  auto mouse = MouseDevice::createReal();
  EXPECT_THROW(mouse->press(MouseDevice::Button::Left), platform::MouseDeviceError);
}

TEST(TrashFolder, EmptiesWithoutFollowingLinks) {
  QTemporaryDir data;
  testing_support::EnvGuard dataHome("XDG_DATA_HOME", data.path());
  auto trash = platform::Trash::createReal();
  EXPECT_EQ(trash->folder(), data.path() + QStringLiteral("/Trash"));
  testing_support::writeAll(trash->folder() + QStringLiteral("/files/a.txt"), "a");
  testing_support::writeAll(trash->folder() + QStringLiteral("/files/d/b.txt"), "b");
  testing_support::writeAll(trash->folder() + QStringLiteral("/info/a.txt.trashinfo"), "[Trash Info]\n");
  testing_support::writeAll(trash->folder() + QStringLiteral("/directorysizes"), "1 2 d\n");
  testing_support::writeAll(data.path() + QStringLiteral("/keep/k.txt"), "k");
  QFile::link(data.path() + QStringLiteral("/keep"), trash->folder() + QStringLiteral("/files/dirlink"));
  EXPECT_TRUE(trash->emptyAll());
  const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  EXPECT_TRUE(QDir(trash->folder() + QStringLiteral("/files")).entryList(entries).isEmpty());
  EXPECT_TRUE(QDir(trash->folder() + QStringLiteral("/info")).entryList(entries).isEmpty());
  EXPECT_FALSE(QFile::exists(trash->folder() + QStringLiteral("/directorysizes")));
  EXPECT_TRUE(QFile::exists(data.path() + QStringLiteral("/keep/k.txt")));
  // An empty or missing trash is no failure.
  EXPECT_TRUE(trash->emptyAll());
}

}  // namespace
