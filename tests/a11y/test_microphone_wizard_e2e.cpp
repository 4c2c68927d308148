// The Microphone Wizard end to end in the real kelmori, through AT-SPI, the
// audio feed and a private pulseaudio server: the main window's
// "Microphone Adjustment Wizard" link opens it; its controls are named for
// an assistive tool; the speech it hears sets the input's volume at the
// server, the quiet room is measured and Finish stores the values in the
// program folder and closes once the running recogniser has loaded them;
// a second run cancelled puts the volume back and leaves the stored values
// as they were.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "KelmoriOnBus.h"

#include "../character/support/KelmoriRun.h"
#include "../character/support/PulseServer.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MicrophoneWizardE2e : public ::testing::Test {
 protected:
  Node openWizard(const Node& app) {
    Node link = atspi_test::waitFor(
        [&] { return app.find([](const Node& n) { return n.name() == u"Microphone Adjustment Wizard" && n.showing(); }); },
        120000);
    if (!link) return {};
    QString error;
    EXPECT_TRUE(link.press(&error)) << error.toStdString();
    return atspi_test::window(app, QStringLiteral("Microphone Wizard"), 60000);
  }
  // A sentence 20 dB under espeak-ng's level into the feed, once the wizard listens.
  bool speakQuietly() {
    kelmori_run::KelmoriRun& run = kelmori.run;
    const QString name = QStringLiteral("s%1.wav").arg(++said_, 3, 10, QLatin1Char('0'));
    const QString raw = run.home() + QStringLiteral("/raw.wav");
    const QString staged = run.home() + u'/' + name;
    if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), raw, QStringLiteral("Please open my mail and read me the news")}) != 0)
      return false;
    if (QProcess::execute(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                                  QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), staged,
                                                  QStringLiteral("vol"), QStringLiteral("0.1")}) != 0)
      return false;
    return QFile::rename(staged, run.audio() + u'/' + name);
  }
  void clearFeed() {
    QDir feed(kelmori.run.audio());
    for (const QString& f : feed.entryList(QDir::Files)) feed.remove(f);
  }
  Node status(const Node& wizard, const QString& description) {
    return atspi_test::waitFor(
        [&] { return wizard.find([&](const Node& n) { return n.role() == u"label" && n.description() == description; }); },
        30000);
  }
  // Next, speech, the volume set: the percent the wizard set.
  int setVolume(const Node& wizard) {
    QString error;
    EXPECT_TRUE(showing(wizard, QStringLiteral("push button"), QStringLiteral("Next")).press(&error)) << error.toStdString();
    Node volume = status(wizard, QStringLiteral("Volume status"));
    EXPECT_TRUE(kelmori.run.waitFor([&] { return volume.name().startsWith(QStringLiteral("Listening")); }, 30000, 50));
    EXPECT_TRUE(speakQuietly());
    EXPECT_TRUE(kelmori.run.waitFor([&] { return volume.name().startsWith(QStringLiteral("The input volume is now")); }, 60000, 100))
        << volume.name().toStdString();
    clearFeed();
    return volume.name().section(u' ', 5, 5).remove(u'%').remove(u'.').toInt();
  }

  a11y_test::ProgramOnBus kelmori;
  int said_ = 0;
};

}  // namespace

TEST_F(MicrophoneWizardE2e, FinishStoresTheRoomAndCancelPutsTheVolumeBack) {
  if (const QString why = a11y_test::missingTool({"espeak-ng", "sox", "pactl"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  pulse_test::PulseServer server;  // its PULSE_SERVER reaches kelmori
  if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
  ASSERT_TRUE(server.pactl({QStringLiteral("set-source-volume"), QStringLiteral("desk_mic"), QStringLiteral("50%")}));
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori.settings(true);
  kelmori_run::KelmoriRun& run = kelmori.run;
  const QString stored = run.home() + QStringLiteral("/roomlevel.ini");
  QString error;

  Node app = kelmori.start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  Node wizard = openWizard(app);
  ASSERT_TRUE(wizard) << atspi_test::dump(app, 3).toStdString();
  // Named by its current item, described as what it is.
  Node input = atspi_test::waitFor(
      [&] { return wizard.find([](const Node& n) { return n.role() == u"combo box" && n.description() == u"Sound input"; }); },
      30000);
  ASSERT_TRUE(input) << atspi_test::dump(wizard).toStdString();
  EXPECT_TRUE(run.waitFor([&] { return status(wizard, QStringLiteral("Input status")).name().startsWith(QStringLiteral("1 inputs")); }, 30000, 100))
      << status(wizard, QStringLiteral("Input status")).name().toStdString();

  const int set = setVolume(wizard);
  EXPECT_GT(set, 80) << "20 dB too quiet: the volume goes up";
  EXPECT_TRUE(run.waitFor([&] { return server.volumePercent(QStringLiteral("desk_mic")) == set; }, 30000, 100));
  EXPECT_TRUE(showing(wizard, QStringLiteral("progress bar"), QStringLiteral("Input level"), 10000));
  ASSERT_TRUE(showing(wizard, QStringLiteral("push button"), QStringLiteral("Next")).press(&error)) << error.toStdString();
  ASSERT_TRUE(showing(wizard, QStringLiteral("push button"), QStringLiteral("Measure")).press(&error)) << error.toStdString();
  Node room = status(wizard, QStringLiteral("Room status"));
  ASSERT_TRUE(run.waitFor([&] { return room.name().startsWith(QStringLiteral("Your room's noise")); }, 60000, 100))
      << room.name().toStdString();
  ASSERT_TRUE(showing(wizard, QStringLiteral("push button"), QStringLiteral("Finish")).press(&error)) << error.toStdString();
  ASSERT_TRUE(run.waitFor([&] { return QFile::exists(stored); }, 30000, 100));
  const QByteArray kept = readFile(stored);
  EXPECT_TRUE(kept.contains("VadThreshold=2.00")) << kept.toStdString();
  // It closes once the running recogniser has loaded the values (no new
  // start needed), and it says nothing failed.
  EXPECT_TRUE(run.waitFor([&] { return !wizard.showing(); }, 180000, 200)) << room.name().toStdString();

  // Once more, cancelled with Escape's button: the volume comes back, the values stay.
  ASSERT_TRUE(server.pactl({QStringLiteral("set-source-volume"), QStringLiteral("desk_mic"), QStringLiteral("50%")}));
  wizard = openWizard(app);
  ASSERT_TRUE(wizard);
  const int again = setVolume(wizard);
  EXPECT_TRUE(run.waitFor([&] { return server.volumePercent(QStringLiteral("desk_mic")) == again; }, 30000, 100));
  ASSERT_TRUE(showing(wizard, QStringLiteral("push button"), QStringLiteral("Cancel")).press(&error)) << error.toStdString();
  EXPECT_TRUE(run.waitFor([&] { return server.volumePercent(QStringLiteral("desk_mic")) == 50; }, 30000, 100))
      << server.volumePercent(QStringLiteral("desk_mic"));
  EXPECT_EQ(readFile(stored), kept);
}
