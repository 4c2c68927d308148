// The push-to-talk key on a real X server: grabbed on the root window,
// pressed and released through XTest; auto-repeat is not reported; a key
// another program holds cannot be grabbed.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "../core/test_pushkeys_support.h"
#include "agent/HotKey.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using agent::HotKey;

TEST(HotKeyXvfb, PressAndReleaseAreReported) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  keytest::XvfbServer x;
  ASSERT_FALSE(x.display().isEmpty());
  HotKey key(nullptr, HotKey::kScrollLock, x.display());
  ASSERT_TRUE(key.isActive()) << key.errorText().toStdString();
  QSignalSpy pressed(&key, &HotKey::pressed);
  QSignalSpy released(&key, &HotKey::released);

  Display* d = XOpenDisplay(x.display().toLocal8Bit().constData());
  ASSERT_NE(d, nullptr);
  const KeyCode scroll = XKeysymToKeycode(d, XK_Scroll_Lock);
  const KeyCode f1 = XKeysymToKeycode(d, XK_F1);
  // Another key: not ours.
  XTestFakeKeyEvent(d, f1, True, 0);
  XTestFakeKeyEvent(d, f1, False, 0);
  // Held down (a second press, as auto-repeat sends), then let go.
  XTestFakeKeyEvent(d, scroll, True, 0);
  XTestFakeKeyEvent(d, scroll, True, 0);
  XFlush(d);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.count() > 0; }, 10000));
  EXPECT_TRUE(key.isDown());
  XTestFakeKeyEvent(d, scroll, False, 0);
  XFlush(d);
  EXPECT_TRUE(QTest::qWaitFor([&] { return released.count() > 0; }, 10000));
  QTest::qWait(100);
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_EQ(released.count(), 1);
  EXPECT_FALSE(key.isDown());

  // With Num Lock on (Mod2), the key is still seen.
  XkbLockModifiers(d, XkbUseCoreKbd, Mod2Mask, Mod2Mask);
  XTestFakeKeyEvent(d, scroll, True, 0);
  XTestFakeKeyEvent(d, scroll, False, 0);
  XFlush(d);
  EXPECT_TRUE(QTest::qWaitFor([&] { return released.count() > 1; }, 10000));
  XkbLockModifiers(d, XkbUseCoreKbd, Mod2Mask, 0);

  // A second grab of the same key (another program holding it) fails.
  HotKey other(nullptr, HotKey::kScrollLock, x.display());
  EXPECT_FALSE(other.isActive());
  EXPECT_TRUE(other.errorText().contains(QStringLiteral("Scroll Lock"))) << other.errorText().toStdString();
  XCloseDisplay(d);
}
