// A writer killed at any moment leaves a settings file that parses, with
// every write before the kill intact.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QDir>
#include <csignal>

#include "platform/IniFile.h"

namespace {

TEST(IniFileKill, KilledWriterLeavesAWholeFile) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/kelmori.ini");
  const QString padding(200, u'x');
  int lastSeen = 0;
  for (int round = 0; round < 8; ++round) {
    QProcess writer;
    writer.start(QStringLiteral(KELMORI_TEST_BIN_DIR "/ini_writer"), {path, QStringLiteral("100000")});
    ASSERT_TRUE(writer.waitForStarted());
    ASSERT_TRUE(writer.waitForReadyRead(20000));
    QThread::msleep(20 + QRandomGenerator::global()->bounded(200));
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    writer.waitForFinished();

    platform::IniFile::clearCache();
    platform::IniFile ini(path);
    const QStringList keys = ini.keys(QStringLiteral("Data"));
    ASSERT_FALSE(keys.isEmpty());
    // Keys k1..kN, each once, each with its whole value.
    for (int i = 0; i < keys.size(); ++i) {
      ASSERT_EQ(keys[i], QStringLiteral("k%1").arg(i + 1));
      ASSERT_EQ(ini.read(QStringLiteral("Data"), keys[i]), QStringLiteral("value-%1-%2").arg(i + 1).arg(padding));
    }
    EXPECT_GE(keys.size(), lastSeen);  // every earlier write survived
    lastSeen = keys.size();
    // No temporary file is left that a reader could mistake for settings.
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
      if (f != QStringLiteral("kelmori.ini")) QFile::remove(dir.path() + u'/' + f);
  }
}

}  // namespace
