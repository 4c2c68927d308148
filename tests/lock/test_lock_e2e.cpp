// The real kelmori locked by "secure computer" on a desktop of two monitors
// (a private Xvfb): the pointer is held in the middle, keys reach no other
// window, Alt+Tab and a close request leave it locked; Enter and the typed
// password unlock it, and so does the spoken password, while a wrong phrase
// or the quit phrase does not. Another program that unmaps, destroys, moves
// or covers the lock window gets it back at once, on top with the keyboard
// taken, and the lock character is seen over it.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <vector>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>

#include "../character/support/KelmoriRun.h"
#include "core/PasswordScrambler.h"
#include "platform/IniFile.h"
#include "platform/PasswordHash.h"

// Last: Xlib's macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "XCloseRequest.h"

namespace {

using testx::xdotool;

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

QPoint pointer(const QString& display) {
  const QString out = xdotool(display, {"getmouselocation"});
  const QRegularExpressionMatch m = QRegularExpression("x:(\\d+) y:(\\d+)").match(out);
  return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

// Windows of the program come and go while the test looks at them: an error
// about one that went is no failure of the test.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A plain X window of the test's own that counts the keys it receives.
class KeyWindow {
 public:
  explicit KeyWindow(const QString& display) {
    XSetErrorHandler(ignoreXError);
    dpy_ = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy_) return;
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 20, 20, 200, 100, 0, 0, 0xffffff);
    XSelectInput(dpy_, win_, KeyPressMask | ExposureMask);
    XMapRaised(dpy_, win_);
    XSync(dpy_, False);
  }
  ~KeyWindow() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  void focus() {
    XSetInputFocus(dpy_, win_, RevertToParent, CurrentTime);
    XSync(dpy_, False);
  }
  int keysReceived() {
    XSync(dpy_, False);
    XEvent e;
    while (XCheckWindowEvent(dpy_, win_, KeyPressMask, &e)) ++keys_;
    return keys_;
  }
  // The full-screen window of another client (the lock), or 0.
  Window fullScreenWindow(int width, int height) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (children[i] != win_ && XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable &&
            a.width == width && a.height == height)
          found = children[i];
      }
      if (children) XFree(children);
    }
    return found;
  }
  bool viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
  }
  // What a window manager's close button sends.
  void askToClose(Window w) { testx::askToClose(dpy_, w); }
  bool ok() const { return dpy_ != nullptr; }

  // The windows on the screen, bottom first.
  std::vector<Window> stack() {
    std::vector<Window> out;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n)) {
      out.assign(children, children + n);
      if (children) XFree(children);
    }
    return out;
  }
  // The viewable windows above `w` that are not this test's; -1 when `w` is
  // not on the screen.
  struct Overlap {
    int fullScreen = 0;  // as large as the lock
    int smaller = 0;     // the lock character, its balloon
  };
  Overlap above(Window w, int width, int height) {
    Overlap a;
    const std::vector<Window> s = stack();
    const auto mine = std::find(s.begin(), s.end(), w);
    if (mine == s.end() || !viewable(w)) return {-1, -1};
    for (auto it = mine + 1; it != s.end(); ++it) {
      XWindowAttributes at;
      if (*it == win_ || *it == cover_ || !XGetWindowAttributes(dpy_, *it, &at) || at.map_state != IsViewable) continue;
      if (at.width == width && at.height == height) ++a.fullScreen;
      else ++a.smaller;
    }
    return a;
  }
  // True when another client holds the keyboard (this one cannot take it).
  bool keyboardTaken() {
    const int r = XGrabKeyboard(dpy_, win_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (r == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == AlreadyGrabbed;
  }
  // A window of this test over the whole desktop, outside any window
  // manager's control, as a screen saver or another lock would put it.
  void cover(int width, int height) {
    XSetWindowAttributes at{};
    at.override_redirect = True;
    at.background_pixel = 0xffffff;
    cover_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &at);
    XMapRaised(dpy_, cover_);
    XSync(dpy_, False);
  }
  bool coverOnTop() {
    const std::vector<Window> s = stack();
    return !s.empty() && s.back() == cover_;
  }

 private:
  Display* dpy_ = nullptr;
  Window win_ = 0;
  Window cover_ = 0;
  int keys_ = 0;
};

class LockE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    // Two monitors side by side on the one X screen.
    for (const QStringList& monitor : {QStringList{"--setmonitor", "left", "1024/270x768/203+0+0", "none"},
                                       QStringList{"--setmonitor", "right", "1024/270x768/203+1024+0", "none"}}) {
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("DISPLAY", x.display());
      p.setProcessEnvironment(env);
      p.start("xrandr", monitor);
      ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << monitor.join(' ').toStdString();
    }
    platform::IniFile ini(run.ini());
    ini.setHoldsSecret(true);
    ini.apply({{"Setup", "RunSetup", "1"},
               {"Setup", "PlayGreeting", "0"},
               {"Setup", "listenalways", "1"},
               {"Setup", "listeninterval", "5000"},
               {"Setup", "personality", "0"},
               {"Setup", "syspassenabled", "1"},
               {"Setup", "systextpass", platform::hashPassword("Secret1")},
               {"Setup", "sysvoicepass", core::PasswordScrambler::EnigmaEncrypt("purple elephant")}});
    ASSERT_TRUE(run.start(x.display()));
  }
  QString log() const { return run.logLines().join(u'\n'); }
  // The desktop's windows, for a failure's message.
  QString windows() const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    p.setProcessEnvironment(env);
    p.start("xwininfo", {"-root", "-children"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  int lines() const { return static_cast<int>(run.logLines().size()); }
  // Says "secure computer" whenever the main character listens, until the
  // lock character is loaded.
  void lockBySpeech(int from) {
    for (int i = 0; i < 3; ++i) {
      const int before = lines();
      ASSERT_TRUE(run.waitFor([&] { return run.find({"character\t", "\tListen\ton\ttrue"}, before) >= 0; }, 60000))
          << log().toStdString();
      ASSERT_TRUE(run.say("secure computer", QStringLiteral("lock-%1-%2").arg(from).arg(i)));
      if (run.waitFor([&] { return run.find({"Character2\t", "\tShow"}, from) >= 0; }, 20000)) break;
    }
    ASSERT_GE(run.find({"Character2\t", "\tShow"}, from), 0) << log().toStdString();
    // Locked once the pointer is held in the middle of both screens.
    ASSERT_TRUE(run.waitFor([&] { return pointer(x.display()) == kCentre; }, 20000))
        << log().toStdString() << "\npointer " << pointer(x.display()).x() << "," << pointer(x.display()).y() << "\n"
        << windows().toStdString();
  }
  // Enter (or the listening key), then the lock character listens; the
  // phrase is spoken into it.
  void speakToLock(const QString& phrase, const QString& name, const QString& key = QStringLiteral("Return")) {
    const int before = lines();
    xdotool(x.display(), {"key", key});
    ASSERT_TRUE(run.waitFor([&] { return run.find({"Character2\t", "\tListen\ton\ttrue"}, before) >= 0; }, 20000))
        << log().toStdString();
    ASSERT_TRUE(run.say(phrase, name));
  }

  const QPoint kCentre{1024, 384};
  testx::XvfbServer x{"2048x768x24"};
  kelmori_run::KelmoriRun run{kProgram, kData};
};

TEST_F(LockE2E, HoldsTheDesktopUntilTheTypedPassword) {
  KeyWindow keys(x.display());
  ASSERT_TRUE(keys.ok());
  ASSERT_TRUE(run.waitFor([&] { return run.find({"character\t", "\tShow"}) >= 0; }, 60000)) << log().toStdString();
  keys.focus();
  xdotool(x.display(), {"key", "a"});
  ASSERT_TRUE(run.waitFor([&] { return keys.keysReceived() > 0; }, 10000)) << "the test window gets keys at first";

  lockBySpeech(0);
  const Window lockWindow = keys.fullScreenWindow(2048, 768);
  ASSERT_NE(lockWindow, 0u) << "no window covers both screens";
  const int keysBefore = keys.keysReceived();

  // The pointer snaps back from the corners.
  for (const QString& corner : {QStringLiteral("0 0"), QStringLiteral("2047 767")}) {
    xdotool(x.display(), QStringList{"mousemove"} + corner.split(' '));
    EXPECT_TRUE(run.waitFor([&] { return pointer(x.display()) == kCentre; }, 5000)) << corner.toStdString();
  }
  // Alt+Tab, keys and a close request change nothing.
  keys.focus();
  xdotool(x.display(), {"key", "alt+Tab", "b", "c", "alt+F4"});
  keys.askToClose(lockWindow);
  QThread::msleep(1500);
  EXPECT_EQ(keys.keysReceived(), keysBefore);
  EXPECT_TRUE(keys.viewable(lockWindow));
  EXPECT_LT(run.find({"Correct Password!"}), 0);

  // Enter, the typed password: unlocked at the next tick.
  xdotool(x.display(), {"key", "Return"});
  xdotool(x.display(), {"type", "Secret1"});
  ASSERT_TRUE(run.waitFor([&] { return run.find({"Character2\t", "Correct Password!"}) >= 0; }, 5000))
      << log().toStdString();
  const int said = run.find({"Character2\t", "Correct Password!"});
  ASSERT_TRUE(run.waitFor([&] { return run.find({"character\t", "\tShow"}, said) >= 0; }, 10000)) << log().toStdString();
  ASSERT_TRUE(run.waitFor([&] { return !keys.viewable(lockWindow); }, 10000));
  // The lock character goes once it has said so.
  EXPECT_TRUE(run.waitFor([&] { return run.find({"Character2\t", "\tUnload"}, said) >= 0; }, 20000))
      << log().toStdString();
  // The desktop is free again.
  xdotool(x.display(), {"mousemove", "10", "10"});
  QThread::msleep(300);
  EXPECT_EQ(pointer(x.display()), QPoint(10, 10));
  keys.focus();
  xdotool(x.display(), {"key", "d"});
  EXPECT_TRUE(run.waitFor([&] { return keys.keysReceived() > keysBefore; }, 10000));
  EXPECT_EQ(run.process()->state(), QProcess::Running);
}

TEST_F(LockE2E, AnotherProgramCannotTakeTheLockAway) {
  KeyWindow keys(x.display());
  ASSERT_TRUE(keys.ok());
  ASSERT_TRUE(run.waitFor([&] { return run.find({"character\t", "\tShow"}) >= 0; }, 60000)) << log().toStdString();
  lockBySpeech(0);
  // The lock: the one window over both screens, the keyboard taken, and the
  // lock character seen over it.
  auto lockWindow = [&] { return keys.fullScreenWindow(2048, 768); };
  auto heldWithCharacterOnTop = [&] {
    const Window w = lockWindow();
    if (!w || !keys.keyboardTaken()) return false;
    const KeyWindow::Overlap a = keys.above(w, 2048, 768);
    return a.fullScreen == 0 && a.smaller > 0;
  };
  ASSERT_NE(lockWindow(), 0u) << windows().toStdString();
  EXPECT_TRUE(run.waitFor(heldWithCharacterOnTop, 10000)) << "the lock character is not seen over the lock\n"
                                                         << windows().toStdString();
  const int keysBefore = keys.keysReceived();

  // Unmapped, destroyed, moved away or covered by another program: back
  // within moments, on top, holding the keyboard.
  const QStringList attacks[] = {
      {"windowunmap", "%1"},
      {"windowclose", "%1"},
      {"windowmove", "%1", "1500", "600"},
      {"windowsize", "%1", "10", "10"},
  };
  for (const QStringList& attack : attacks) {
    SCOPED_TRACE(attack.join(' ').toStdString());
    const Window before = lockWindow();
    ASSERT_NE(before, 0u) << windows().toStdString();
    QStringList args = attack;
    args[1] = QString::number(before);
    xdotool(x.display(), args);
    EXPECT_TRUE(run.waitFor(heldWithCharacterOnTop, 10000)) << windows().toStdString();
    keys.focus();
    xdotool(x.display(), {"key", "b"});
    QThread::msleep(300);
    EXPECT_EQ(keys.keysReceived(), keysBefore);
    EXPECT_TRUE(run.waitFor([&] { return pointer(x.display()) == kCentre; }, 5000));
  }
  keys.cover(2048, 768);
  EXPECT_TRUE(run.waitFor([&] { return !keys.coverOnTop() && heldWithCharacterOnTop(); }, 10000)) << windows().toStdString();
  EXPECT_LT(run.find({"Correct Password!"}), 0);
  EXPECT_EQ(run.process()->state(), QProcess::Running);

  // The typed password still unlocks, and the desktop is free again.
  xdotool(x.display(), {"key", "Return"});
  xdotool(x.display(), {"type", "Secret1"});
  ASSERT_TRUE(run.waitFor([&] { return run.find({"Character2\t", "Correct Password!"}) >= 0; }, 5000))
      << log().toStdString();
  EXPECT_TRUE(run.waitFor([&] { return !keys.keyboardTaken(); }, 10000));
  xdotool(x.display(), {"mousemove", "10", "10"});
  EXPECT_TRUE(run.waitFor([&] { return pointer(x.display()) == QPoint(10, 10); }, 5000));
}

TEST_F(LockE2E, OnlyTheSpokenPasswordUnlocks) {
  ASSERT_TRUE(run.waitFor([&] { return run.find({"character\t", "\tShow"}) >= 0; }, 60000)) << log().toStdString();
  lockBySpeech(0);
  // A wrong phrase and the quit phrase are refused.
  for (const QString& phrase : {QStringLiteral("green banana boat"), QStringLiteral("quit kelmora")}) {
    SCOPED_TRACE(phrase.toStdString());
    const int before = lines();
    speakToLock(phrase, "wrong-" + phrase.left(5));
    // The session ends with the utterance (or its time runs out).
    run.waitFor([&] { return run.find({"Command"}, before) >= 0; }, 12000);
    EXPECT_LT(run.find({"Command"}, before), 0) << log().toStdString();
    EXPECT_LT(run.find({"Correct Password!"}), 0);
    EXPECT_EQ(run.process()->state(), QProcess::Running);
  }
  bool unlocked = false;
  for (int i = 0; i < 3 && !unlocked; ++i) {
    // Scroll Lock reaches the lock while it holds the keyboard.
    speakToLock("purple elephant", QStringLiteral("right-%1").arg(i), QStringLiteral("Scroll_Lock"));
    unlocked = run.waitFor([&] { return run.find({"Character2\t", "Correct Password!"}) >= 0; }, 15000);
  }
  ASSERT_TRUE(unlocked) << log().toStdString();
  const int said = run.find({"Character2\t", "Correct Password!"});
  EXPECT_TRUE(run.waitFor([&] { return run.find({"character\t", "\tShow"}, said) >= 0; }, 10000)) << log().toStdString();
}

}  // namespace
