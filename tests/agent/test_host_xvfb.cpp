// Screenshots of the real character windows on a private X server: each
// character shows on the screen with its word balloon holding its words.
//
// The test starts Xvfb and runs this program again as the child that shows
// the characters on it (the test programs' own application runs offscreen).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "agent/BalloonWindow.h"
#include "agent/CharacterFile.h"
#include "agent/CharacterWindow.h"
#include "agent/RealCharacter.h"
#include "agent/RealHost.h"
#include "agent/Recognizer.h"
#include "TestHelpers.h"
#include "Xvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace agent;

namespace {

const QString kChars = QStringLiteral(KELMORI_SOURCE_DIR "/data/Chars/");
const char* kChildVar = "KELMORI_SCREENSHOT_DIR";
const QStringList kNames = {"Peedy", "Merlin", "Genie"};

// The screenshots' display.
class Xvfb : public testx::XvfbServer {
 public:
  Xvfb() : testx::XvfbServer("800x600x24") {}
};

bool waitUntil(const std::function<bool()>& f, int ms = 20000) { return testing_support::pumpUntil(f, ms); }

QString sentence(const QString& name) {
  return QStringLiteral("Hello, I am %1. This balloon holds what I say.").arg(name);
}

int countPixels(const QImage& img, const QRect& r, const std::function<bool(QRgb)>& pred) {
  int n = 0;
  const QRect area = r.intersected(img.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (pred(img.pixel(x, y))) ++n;
  return n;
}

bool near(QRgb a, QColor b, int tolerance = 40) {
  return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) <= tolerance;
}

}  // namespace

// Runs this program again on the Xvfb display as the child test `filter`,
// with extra environment; returns the child's output ("" on success).
QString runChild(const QString& display, const QString& filter, const QProcessEnvironment& extra) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  env.insert("QT_QPA_PLATFORM", "xcb");
  // libxkbcommon-x11 (under the xcb platform) reads a string past its end in a
  // way strict string checks report; that is the library's, not ours.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":strict_string_checks=0");
  env.insert(extra);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
  if (!child.waitForFinished(180000)) return QStringLiteral("the child did not finish");
  const QString log = QString::fromUtf8(child.readAll());
  if (child.exitCode() != 0 || log.contains("SKIPPED") || !log.contains("[  PASSED  ] 1 test")) return log;
  return {};
}

// The child: runs on the Xvfb display and saves a screenshot per character.
TEST(HostScreenshotXvfb, Child) {
  const QString out = qEnvironmentVariable(kChildVar);
  if (out.isEmpty()) GTEST_SKIP() << "run by EachCharacterWithItsBalloon";
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  QTest::qWait(200);
  screen->grabWindow(0).save(out + "/blank.png");
  RealHost::Options o;
  o.soundOutput = false;
  RealHost host(o);
  bool balloonUp = false, shown = false, hidden = false;
  QObject::connect(&host, &Host::balloonShow, [&](const QString&) { balloonUp = true; });
  QObject::connect(&host, &Host::shown, [&](const QString&, VisibilityCause) { shown = true; });
  QObject::connect(&host, &Host::hidden, [&](const QString&, VisibilityCause) { hidden = true; });
  for (const QString& name : kNames) {
    balloonUp = shown = hidden = false;
    auto c = host.load(name, kChars + name + ".acs");
    c->moveTo(330, 330, 0);
    c->show();
    c->speak(sentence(name));
    ASSERT_TRUE(waitUntil([&] { return balloonUp; })) << name.toStdString();
    QTest::qWait(600);  // the Show animation is over; everything is painted
    auto* real = dynamic_cast<RealCharacter*>(c.get());
    screen->grabWindow(0).save(out + "/" + name + ".png");
    QSettings info(out + "/" + name + ".ini", QSettings::IniFormat);
    info.setValue("character", real->window()->geometry());
    info.setValue("balloon", real->balloon()->geometry());
    info.setValue("text", real->balloon()->text());
    info.sync();
    c->stop();
    c->hide();
    ASSERT_TRUE(waitUntil([&] { return hidden; }));
    host.unload(name);
    QTest::qWait(200);
  }
}

TEST(HostScreenshotXvfb, EachCharacterWithItsBalloon) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb x;
  ASSERT_FALSE(x.display().isEmpty());
  QTemporaryDir dir;
  dir.setAutoRemove(!qEnvironmentVariableIsSet("KELMORI_KEEP_SCREENSHOTS"));
  QProcessEnvironment extra;
  extra.insert(kChildVar, dir.path());
  const QString failure = runChild(x.display(), "HostScreenshotXvfb.Child", extra);
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

  const QImage blank(dir.filePath("blank.png"));
  ASSERT_FALSE(blank.isNull());
  const QRgb background = blank.pixel(0, 0);
  EXPECT_EQ(countPixels(blank, blank.rect(), [&](QRgb p) { return p != background; }), 0);

  std::vector<QImage> characterPictures;
  for (const QString& name : kNames) {
    SCOPED_TRACE(name.toStdString());
    const QImage shot(dir.filePath(name + ".png"));
    ASSERT_FALSE(shot.isNull());
    QSettings info(dir.filePath(name + ".ini"), QSettings::IniFormat);
    const QRect character = info.value("character").toRect();
    const QRect balloon = info.value("balloon").toRect();
    EXPECT_EQ(info.value("text").toString(), sentence(name));
    ASSERT_FALSE(character.isEmpty());
    ASSERT_FALSE(balloon.isEmpty());
    EXPECT_FALSE(character.intersects(balloon));
    const CharacterDescription d = readCharacterFile(kChars + name + ".acs");

    // Not blank, and nothing outside the two windows.
    const QRect corner(0, 0, 120, 120);
    EXPECT_EQ(countPixels(shot, corner, [&](QRgb p) { return p != background; }), 0);
    // The character is there, in its own colours.
    const int area = character.width() * character.height();
    const int drawn = countPixels(shot, character, [&](QRgb p) { return p != background; });
    EXPECT_GT(drawn, area / 6);
    EXPECT_LT(drawn, area * 3 / 4) << "the window is not see-through around the character";
    const int coloured = countPixels(shot, character, [&](QRgb p) {
      return near(p, d.primary) || near(p, d.secondary) || near(p, d.skin);
    });
    EXPECT_GT(coloured, area / 14);
    // The balloon: its paper, and dark text on it.
    const int paper = countPixels(shot, balloon, [&](QRgb p) { return near(p, QColor(255, 255, 225), 20); });
    EXPECT_GT(paper, balloon.width() * balloon.height() / 2);
    const QRect textArea = balloon.adjusted(10, 10, -10, -24);
    const int ink = countPixels(shot, textArea, [](QRgb p) { return qGray(p) < 110; });
    EXPECT_GT(ink, 150) << "no text in the balloon";
    characterPictures.push_back(shot.copy(character));
  }
  ASSERT_EQ(characterPictures.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j) EXPECT_NE(characterPictures[i], characterPictures[j]);
}

// The child: the program's host on the Xvfb display, its push-to-talk key
// pressed through XTest, the spoken command fed from a folder of WAV files.
TEST(HostPushToTalkXvfb, Child) {
  const QString feed = qEnvironmentVariable("KELMORI_AUDIO_IN");
  const QString wav = qEnvironmentVariable("KELMORI_TEST_UTTERANCE");
  if (feed.isEmpty() || wav.isEmpty()) GTEST_SKIP() << "run by KeyHeldHearsACommand";
  std::unique_ptr<Host> host = Host::createReal();
  auto* real = dynamic_cast<RealHost*>(host.get());
  ASSERT_NE(real, nullptr);
  QStringList commands;
  QObject::connect(host.get(), &Host::command, [&](const UserInput& u) { commands << u.name; });
  auto c = host->load("character", kChars + "Peedy.acs");
  c->commands().add("time", "Time", "what time is it");
  c->commands().add("weather", "Weather", "how is the weather");
  c->show();

  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const KeyCode key = XKeysymToKeycode(dpy, XK_Scroll_Lock);
  ASSERT_NE(key, 0);
  QTest::qWait(300);
  XTestFakeKeyEvent(dpy, key, 1, 0);
  XFlush(dpy);
  ASSERT_TRUE(waitUntil([&] { return real->recognizer() && real->recognizer()->state() == ListenState::Listening; }, 60000));
  // The utterance arrives once the character listens.
  ASSERT_TRUE(QFile::copy(wav, feed + "/1.part"));
  ASSERT_TRUE(QFile::rename(feed + "/1.part", feed + "/1.wav"));
  const bool heard = waitUntil([&] { return !commands.isEmpty(); }, 60000);
  XTestFakeKeyEvent(dpy, key, 0, 0);
  XFlush(dpy);
  XCloseDisplay(dpy);
  ASSERT_TRUE(heard);
  EXPECT_EQ(commands, QStringList{"time"});
  QTest::qWait(300);
  EXPECT_NE(real->recognizer()->state(), ListenState::Listening) << "letting go of the key stops listening";
}

TEST(HostPushToTalkXvfb, KeyHeldHearsACommand) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("sox").isEmpty())
    GTEST_SKIP() << "Xvfb or sox is not installed";
  Xvfb x;
  ASSERT_FALSE(x.display().isEmpty());
  QTemporaryDir dir;
  const QString raw = dir.filePath("raw.wav"), wav = dir.filePath("utterance.wav");
  ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-w", raw, "what time is it"}), 0);
  ASSERT_EQ(QProcess::execute("sox", {raw, "-r", "16000", "-c", "1", "-b", "16", wav}), 0);
  QDir().mkpath(dir.filePath("feed"));
  QProcessEnvironment extra;
  extra.insert("KELMORI_AUDIO_IN", dir.filePath("feed"));
  extra.insert("KELMORI_TEST_UTTERANCE", wav);
  const QString failure = runChild(x.display(), "HostPushToTalkXvfb.Child", extra);
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
}
