// The power service in its logging form: every request is written to the
// launch log and nothing is asked of the system.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestHelpers.h"
#include "platform/Power.h"

using namespace platform;
using testing_support::EnvGuard;
using testing_support::readAll;

TEST(Power, LogModeWritesEachRequestAndTouchesNothing) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("launch.log"));
  EnvGuard mode("KELMORI_POWER", QByteArray("log"));
  EnvGuard to("KELMORI_LAUNCH_LOG", log.toLocal8Bit());
  std::shared_ptr<Power> p = Power::createReal();
  for (PowerAction a : {PowerAction::PowerOff, PowerAction::Reboot, PowerAction::ForcePowerOff, PowerAction::LogOff}) {
    bool taken = false;
    // The callback sets a variable local to this pass, and it is read straight after request()
    // with no event loop turn between. In log mode the answer therefore has to arrive before
    // request() returns.
    p->request(a, [&](const PowerResult& r) { taken = bool(r); });
    EXPECT_TRUE(taken);
  }
  const QStringList lines = QString::fromUtf8(readAll(log)).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  const char* names[] = {"poweroff", "reboot", "forcepoweroff", "logoff"};
  // Line i belongs to the i-th action of the loop above, so both lists must keep the same order.
  // Whole tab-separated fields are compared, so "forcepoweroff" cannot pass for "poweroff".
  for (int i = 0; i < 4; ++i) {
    const QStringList f = lines[i].split(u'\t');
    EXPECT_TRUE(f.contains(QString::fromLatin1(names[i]))) << lines[i].toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("power"))) << lines[i].toStdString();
  }
}
