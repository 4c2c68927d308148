// The push-to-talk key without an X display: nothing grabbed, nothing
// emitted, the key's name still given.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "agent/HotKey.h"

using agent::HotKey;

TEST(HotKey, WithoutADisplayItGrabsNothing) {
  HotKey key;  // the tests run on the offscreen platform
  EXPECT_FALSE(key.isActive());
  EXPECT_FALSE(key.isDown());
  EXPECT_TRUE(key.errorText().isEmpty());
  EXPECT_EQ(key.name(), QStringLiteral("Scroll Lock"));
  QSignalSpy pressed(&key, &HotKey::pressed);
  QTest::qWait(50);
  EXPECT_EQ(pressed.count(), 0);
}

TEST(HotKey, NamesOtherKeys) {
  EXPECT_EQ(HotKey(nullptr, 0xffbe).name(), QStringLiteral("F1"));        // XK_F1
  EXPECT_EQ(HotKey(nullptr, 0xff13).name(), QStringLiteral("Pause"));     // XK_Pause
}

TEST(HotKey, AnUnreachableDisplayIsReported) {
  HotKey key(nullptr, HotKey::kScrollLock, QStringLiteral(":9999"));
  EXPECT_FALSE(key.isActive());
  EXPECT_TRUE(key.errorText().contains(QStringLiteral(":9999")));
}
