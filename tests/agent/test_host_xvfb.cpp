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
#include <QWidget>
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

// A white window over the whole screen, for the characters to stand in front of.
class WhiteBackdrop : public QWidget {
 public:
  explicit WhiteBackdrop(QScreen* screen) : QWidget(nullptr, Qt::FramelessWindowHint) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setGeometry(screen->geometry());
    show();
  }
};

// The child: runs on the Xvfb display (no compositing manager) and saves,
// per character, a screenshot while it speaks, one at rest, and the
// character window's own picture at rest (with its transparency).
TEST(HostScreenshotXvfb, Child) {
  const QString out = qEnvironmentVariable(kChildVar);
  if (out.isEmpty()) GTEST_SKIP() << "run by EachCharacterWithItsBalloon";
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  WhiteBackdrop backdrop(screen);
  QTest::qWait(300);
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
    info.setValue("shaped", !real->window()->mask().isEmpty() && !real->balloon()->mask().isEmpty());
    info.sync();
    // At rest the window's picture stays as it is on the screen.
    c->stop();
    QTest::qWait(500);
    screen->grabWindow(0).save(out + "/" + name + "-rest.png");
    real->window()->grab().toImage().save(out + "/" + name + "-window.png");
    c->hide();
    ASSERT_TRUE(waitUntil([&] { return hidden; }));
    host.unload(name);
    QTest::qWait(200);
  }
}

namespace {

// Pixels of the window's own picture whose whole 3x3 neighbourhood has the
// given alpha (the outline's antialiased edge belongs to neither side).
bool neighbourhoodAlpha(const QImage& w, int x, int y, int alpha) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p(x + dx, y + dy);
      const int a = w.rect().contains(p) ? qAlpha(w.pixel(p)) : 0;
      if (a != alpha) return false;
    }
  return true;
}

}  // namespace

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
  const QRgb white = qRgb(255, 255, 255);
  EXPECT_EQ(countPixels(blank, blank.rect(), [&](QRgb p) { return p != white; }), 0) << "the backdrop is white";
  auto isWhite = [&](QRgb p) { return (p & 0xffffff) == (white & 0xffffff); };

  std::vector<QImage> characterPictures;
  for (const QString& name : kNames) {
    SCOPED_TRACE(name.toStdString());
    const QImage shot(dir.filePath(name + ".png"));
    const QImage rest(dir.filePath(name + "-rest.png"));
    const QImage own = QImage(dir.filePath(name + "-window.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(shot.isNull());
    ASSERT_FALSE(rest.isNull());
    ASSERT_FALSE(own.isNull());
    QSettings info(dir.filePath(name + ".ini"), QSettings::IniFormat);
    const QRect character = info.value("character").toRect();
    const QRect balloon = info.value("balloon").toRect();
    EXPECT_EQ(info.value("text").toString(), sentence(name));
    EXPECT_TRUE(info.value("shaped").toBool()) << "no compositing manager: both windows are cut to their outline";
    ASSERT_FALSE(character.isEmpty());
    ASSERT_FALSE(balloon.isEmpty());
    ASSERT_EQ(own.size(), character.size());
    EXPECT_FALSE(character.intersects(balloon));
    const CharacterDescription d = readCharacterFile(kChars + name + ".acs");

    // Nothing outside the two windows.
    EXPECT_EQ(countPixels(shot, QRect(0, 0, 120, 120), [&](QRgb p) { return !isWhite(p); }), 0);
    const QRect ring = character.adjusted(-3, -3, 3, 3);
    int ringDrawn = 0;
    for (const QRect& side : {QRect(ring.left(), ring.top(), ring.width(), 3), QRect(ring.left(), ring.bottom() - 2, ring.width(), 3),
                              QRect(ring.left(), character.top(), 3, character.height()),
                              QRect(ring.right() - 2, character.top(), 3, character.height())})
      ringDrawn += countPixels(rest, side, [&](QRgb p) { return !isWhite(p); });
    EXPECT_EQ(ringDrawn, 0);

    // Around its outline the white window shows through; on it the screen
    // has the character's own colours.
    int outside = 0, outsideCovered = 0, inside = 0, insideWrong = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x) {
        const QRgb onScreen = rest.pixel(character.topLeft() + QPoint(x, y));
        if (neighbourhoodAlpha(own, x, y, 0)) {
          ++outside;
          if (!isWhite(onScreen)) ++outsideCovered;
        } else if (neighbourhoodAlpha(own, x, y, 255)) {
          ++inside;
          if (!near(onScreen, QColor(own.pixel(x, y)), 30)) ++insideWrong;
        }
      }
    const int area = character.width() * character.height();
    EXPECT_GT(outside, area / 4) << "the character leaves room around it";
    EXPECT_EQ(outsideCovered, 0) << "the window covers the desktop around the character";
    EXPECT_GT(inside, area / 12);
    EXPECT_LE(insideWrong, inside / 100);
    EXPECT_LT(countPixels(shot, character, [&](QRgb p) { return !isWhite(p); }), area * 3 / 4)
        << "the window is not see-through around the character";
    // The character is there, in its own colours.
    const int coloured = countPixels(shot, character, [&](QRgb p) {
      return near(p, d.primary) || near(p, d.secondary) || near(p, d.skin);
    });
    EXPECT_GT(coloured, area / 14);

    // The balloon: its paper, dark text on it, and the white window beside
    // its rounded corners and its tail.
    const int paper = countPixels(shot, balloon, [&](QRgb p) { return near(p, QColor(255, 255, 225), 20); });
    EXPECT_GT(paper, balloon.width() * balloon.height() / 2);
    const QRect textArea = balloon.adjusted(10, 10, -10, -24);
    const int ink = countPixels(shot, textArea, [](QRgb p) { return qGray(p) < 110; });
    EXPECT_GT(ink, 150) << "no text in the balloon";
    EXPECT_EQ(countPixels(shot, QRect(balloon.topLeft(), QSize(2, 2)), [&](QRgb p) { return !isWhite(p); }), 0);
    EXPECT_EQ(countPixels(shot, QRect(balloon.topRight() - QPoint(1, 0), QSize(2, 2)), [&](QRgb p) { return !isWhite(p); }), 0);
    const int tailX = character.center().x();
    const QRect tailStrip(balloon.left(), balloon.bottom() - 10, balloon.width(), 11);
    const int besideTail = countPixels(shot, tailStrip, [&](QRgb p) { return !isWhite(p); }) -
                           countPixels(shot, QRect(tailX - 10, tailStrip.top(), 21, tailStrip.height()),
                                       [&](QRgb p) { return !isWhite(p); });
    EXPECT_EQ(besideTail, 0) << "the balloon's window covers the desktop beside its tail";
    EXPECT_GT(countPixels(shot, QRect(tailX - 10, tailStrip.top(), 21, tailStrip.height()),
                          [&](QRgb p) { return !isWhite(p); }), 10)
        << "the tail points at the character";
    characterPictures.push_back(shot.copy(character));
  }
  ASSERT_EQ(characterPictures.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j) EXPECT_NE(characterPictures[i], characterPictures[j]);
}

// The child: a compositing manager is simulated by owning its selection; the
// windows stay translucent (no shape) while it runs and are cut to their
// outline once it is gone.
TEST(HostCompositorXvfb, Child) {
  if (!qEnvironmentVariableIsSet("KELMORI_COMPOSITOR_CHILD")) GTEST_SKIP() << "run by TranslucentUnderACompositor";
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const Window owner = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(dpy));
  const Atom cm = XInternAtom(dpy, selection.constData(), False);
  XSetSelectionOwner(dpy, cm, owner, CurrentTime);
  XSync(dpy, False);
  ASSERT_EQ(XGetSelectionOwner(dpy, cm), owner);

  RealHost::Options o;
  o.soundOutput = false;
  RealHost host(o);
  bool balloonUp = false;
  QObject::connect(&host, &Host::balloonShow, [&](const QString&) { balloonUp = true; });
  auto c = host.load("Peedy", kChars + "Peedy.acs");
  auto* real = dynamic_cast<RealCharacter*>(c.get());
  c->show();
  c->speak("Under a compositing manager.");
  ASSERT_TRUE(waitUntil([&] { return balloonUp; }));
  EXPECT_TRUE(real->window()->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(real->window()->mask().isEmpty());
  EXPECT_TRUE(real->balloon()->mask().isEmpty());
  c->stop();

  // The compositing manager ends: the next pictures are cut to the outline.
  XSetSelectionOwner(dpy, cm, None, CurrentTime);
  XDestroyWindow(dpy, owner);
  XSync(dpy, False);
  QTest::qWait(1100);
  balloonUp = false;
  c->play("Greet");
  c->speak("Without one.");
  ASSERT_TRUE(waitUntil([&] { return balloonUp && !real->window()->mask().isEmpty(); }));
  EXPECT_FALSE(real->balloon()->mask().isEmpty());
  XCloseDisplay(dpy);
}

TEST(HostCompositorXvfb, TranslucentUnderACompositor) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb x;
  ASSERT_FALSE(x.display().isEmpty());
  QProcessEnvironment extra;
  extra.insert("KELMORI_COMPOSITOR_CHILD", "1");
  const QString failure = runChild(x.display(), "HostCompositorXvfb.Child", extra);
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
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
