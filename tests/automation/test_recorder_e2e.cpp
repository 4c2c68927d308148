// A mouse recording end to end on a private X server, with the real mouse
// device: a path moved by XTest with a short left click over a test window
// is recorded by the recorder's own 10 ms sampler and saved as "t.mrf"; its
// replay clicks the window at the recorded point; saved as a voice command,
// the phrase spoken to the real kelmori (espeak-ng into $KELMORI_AUDIO_IN)
// clicks the window there again, and so does a macro's "m" step.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <cstring>
#include <optional>

#include "../agent/support/speech_corpus.h"
#include "TestHelpers.h"
#include "platform/IniFile.h"
#include "support/RecorderFixture.h"
// X11 last: its macros clash with Qt's names.
#include "Xvfb.h"
#include <X11/Xlib.h>

using namespace recordertest;
using platform::MouseDevice;
using testing_support::pumpUntil;

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
// The test window covers x 600 to 899 and y 450 to 699, so this point lies 100 right of and 70
// below its corner. kClickEvents spells the same coordinates out as text; change the two together.
const QPoint kClick(700, 520);

// The test window: 300 x 250 at (600, 450), far from the character's place.
class ClickWindow {
 public:
  // On a failed connection dpy_ stays null and ok() is false; raise() and events() must not be
  // called then. Override-redirect keeps a window manager from moving or decorating the window, so
  // its place on the screen is exactly the one asked for.
  explicit ClickWindow(const QString& display) {
    dpy_ = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy_) return;
    XSetWindowAttributes a;
    a.override_redirect = True;
    win_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 600, 450, 300, 250, 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect, &a);
    XSelectInput(dpy_, win_, ButtonPressMask | ButtonReleaseMask | ExposureMask);
    XMapRaised(dpy_, win_);
    XSync(dpy_, False);
    XEvent e;
    // Blocks until the first Expose arrives, so the window is on the screen before a test can
    // click at it. This needs ExposureMask to be selected before the window is mapped.
    XWindowEvent(dpy_, win_, ExposureMask, &e);
  }
  ~ClickWindow() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return dpy_ != nullptr; }
  void raise() {
    XRaiseWindow(dpy_, win_);
    XSync(dpy_, False);
  }
  // The button events so far, as "press 1 at 700,520".
  QStringList events() {
    // XPending also fetches what the server has sent but never waits for more, so this can be
    // polled. seen_ keeps growing: a press read in one call and its release in the next come back
    // together. Expose events are dropped.
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == ButtonPress || e.type == ButtonRelease)
        seen_ << QStringLiteral("%1 %2 at %3,%4")
                     .arg(e.type == ButtonPress ? QStringLiteral("press") : QStringLiteral("release"))
                     .arg(e.xbutton.button)
                     .arg(e.xbutton.x_root)
                     .arg(e.xbutton.y_root);
    }
    return seen_;
  }
  void forget() {
    // Events still queued are drained first; clearing seen_ alone would let an old click turn up
    // in the next events().
    events();
    seen_.clear();
  }

 private:
  Display* dpy_ = nullptr;
  Window win_ = 0;
  QStringList seen_;
};

// Compared as a whole list, so a doubled click, a swapped order or a point one pixel off fails as
// well. Button 1 is the left button in X.
const QStringList kClickEvents = {QStringLiteral("press 1 at 700,520"), QStringLiteral("release 1 at 700,520")};

class RecorderE2E : public RecorderFixture {
 protected:
  void SetUp() override {
    if (const QString why = testing_support::missingTool({"espeak-ng", "sox", "Xvfb"}); !why.isEmpty())
      GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable());
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    display_.emplace("DISPLAY", xvfb_.display());
    window_.emplace(xvfb_.display());
    ASSERT_TRUE(window_->ok());
    // The program folder kelmori runs in; the recorder saves its command
    // into its settings file.
    home_ = dir_.filePath(QStringLiteral("home"));
    QDirIterator it(QStringLiteral(KELMORI_SOURCE_DIR "/data"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString src = it.next();
      const QString dst = home_ + src.mid(QStringLiteral(KELMORI_SOURCE_DIR "/data").size());
      QDir().mkpath(QFileInfo(dst).absolutePath());
      QFile::copy(src, dst);
      // QFile::copy carries the permissions over, so a read-only source tree would give a
      // kelmori.ini that cannot be written below.
      QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
    }
    QDir().mkpath(home_ + QStringLiteral("/scripts"));
    testing_support::writeAll(home_ + QStringLiteral("/install.dat"), "tester\r\n");
    platform::IniFile(homeIni()).apply({{QStringLiteral("Setup"), QStringLiteral("RunSetup"), QStringLiteral("1")},
                                        {QStringLiteral("Setup"), QStringLiteral("mainmin"), QStringLiteral("1")},
                                        {QStringLiteral("Setup"), QStringLiteral("Showoptions"), QStringLiteral("0")},
                                        {QStringLiteral("Setup"), QStringLiteral("personality"), QStringLiteral("0")},
                                        {QStringLiteral("Setup"), QStringLiteral("checkmails"), QStringLiteral("0")},
                                        {QStringLiteral("Setup"), QStringLiteral("listenalways"), QStringLiteral("1")},
                                        {QStringLiteral("Setup"), QStringLiteral("listeninterval"), QStringLiteral("6000")}});
    // The macro is stored before the path it plays exists: the test saves that path later, as
    // record 1 of MouseScripts.
    commands::CommandStore(homeIni()).append(commands::Section::Macros,
                                             {QStringLiteral("Pointer Macro"), QStringLiteral("run the pointer macro"),
                                              QStringLiteral("#m1")});
    platform::IniFile::clearCache();
    // The recorder in this process and the kelmori started later must share one settings file, or
    // the saved phrase would never reach kelmori. home_ has to be set by now, since homeIni() is
    // built from it.
    core::appState().SettingsPath = homeIni();
    core::appState().SettingsPath2 = homeIni();
    real_ = MouseDevice::createReal();
    realGuard_.emplace(real_);
  }
  // A test that passes leaves kelmori running, so it is killed here and waited for while its X
  // server and its folder still exist.
  void TearDown() override {
    if (kelmori_.state() != QProcess::NotRunning) {
      kelmori_.kill();
      kelmori_.waitForFinished(10000);
    }
  }

  QString homeIni() const { return home_ + QStringLiteral("/kelmori.ini"); }

  // Gives kelmori a private home, private XDG folders and the test's display, and points
  // PULSE_SERVER at a socket that is not there so that no real sound server is used. The runtime
  // folder is for its owner alone, as XDG_RUNTIME_DIR requires. A failed assertion leaves only
  // this method; the waits in the test then end because the process is not running.
  void startKelmori() {
    QDir().mkpath(dir_.filePath(QStringLiteral("feed")));
    QDir().mkpath(dir_.filePath(QStringLiteral("stage")));
    QDir().mkpath(dir_.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb_.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KELMORI_HOME"), home_);
    env.insert(QStringLiteral("KELMORI_AUDIO_IN"), dir_.filePath(QStringLiteral("feed")));
    env.insert(QStringLiteral("KELMORI_AGENT_LOG"), agentLog());
    env.insert(QStringLiteral("KELMORI_LAUNCH_LOG"), dir_.filePath(QStringLiteral("launch.log")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
    kelmori_.setProcessEnvironment(env);
    kelmori_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kelmori_.setStandardOutputFile(QProcess::nullDevice());
    kelmori_.start(kProgram, {});
    ASSERT_TRUE(kelmori_.waitForStarted(10000));
  }
  QString agentLog() const { return dir_.filePath(QStringLiteral("agent.log")); }
  QStringList agentLines() const {
    return QString::fromUtf8(testing_support::readAll(agentLog())).split(u'\n', Qt::SkipEmptyParts);
  }
  int listenOns() const { return agentLines().filter(QStringLiteral("\tListen\ton\ttrue")).size(); }

  // Speaks the phrase right after listening was switched on again, until the
  // effect shows (at most four times).
  void sayUntil(const QString& text, const std::function<bool()>& effect) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      // Counted before the wait, so only a switch-on logged from now on will do: with 3 in the
      // log, the phrase is fed once the fourth appears.
      const int before = listenOns();
      // The death of kelmori ends the wait too, rather than using up the 30 seconds; the next
      // assertion tells the two outcomes apart.
      ASSERT_TRUE(pumpUntil([&] { return listenOns() > before || kelmori_.state() != QProcess::Running; }, 30000))
          << "listening was not switched on again";
      ASSERT_EQ(kelmori_.state(), QProcess::Running);
      // The number rises with every attempt, across phrases too (u0001.wav, u0002.wav), because
      // QFile::rename refuses a name that is already taken.
      const QString name = QStringLiteral("u%1.wav").arg(++said_, 4, 10, QLatin1Char('0'));
      const QString staged = dir_.filePath(QStringLiteral("stage/") + name);
      ASSERT_TRUE(speech_support::makeSpeechWav(text, staged));
      // The sound is made in "stage" and moved in whole. Both folders are in dir_, so the rename
      // is a single step and kelmori cannot pick up a half-written file.
      ASSERT_TRUE(QFile::rename(staged, dir_.filePath(QStringLiteral("feed/") + name)));
      if (pumpUntil(effect, 20000)) return;
    }
    FAIL() << "\"" << text.toStdString() << "\" had no effect; agent log:\n"
           << agentLines().join(u'\n').toStdString();
  }

  // Members are destroyed from the last to the first, so the server must stay declared before
  // window_: the window's connection is closed while the server still runs.
  testx::XvfbServer xvfb_{"1024x768x24"};
  std::optional<testing_support::EnvGuard> display_;
  std::optional<ClickWindow> window_;
  QTemporaryDir dir_;
  QString home_;
  std::shared_ptr<MouseDevice> real_;
  std::optional<platform::ScopedService<MouseDevice>> realGuard_;
  QProcess kelmori_;
  int said_ = 0;
};

TEST_F(RecorderE2E, RecordReplayAndSayTheClick) {
  pastFirstTicks();
  auto hand = MouseDevice::createReal();
  hand->moveTo({100, 400});
  automation::MouseRecorderWindow* w = open();
  ASSERT_NE(w, nullptr);
  w->recordButton->click();
  ASSERT_TRUE(w->samplerTimer->isActive());
  // A reference, not a copy: the waits below watch the live session grow.
  const automation::MouseSession& session = automation::mouseSession();
  // A path towards the window, each point held until the sampler took it.
  auto moveAndWait = [&](QPoint p) {
    hand->moveTo(p);
    const size_t n = session.samples().size();
    // Waits for two samples more than were there after the move: with 5 taken, it goes on at 7.
    ASSERT_TRUE(pumpUntil([&] { return session.samples().size() > n + 1; }, 10000)) << "the sampler stalled";
  };
  // Eleven points from (100, 400) in steps of (60, 12); the last, 100 + 600 and 400 + 120, is
  // kClick itself.
  for (int i = 0; i <= 10; ++i) moveAndWait(QPoint(100 + 60 * i, 400 + 12 * i));
  moveAndWait(kClick);
  // A click far shorter than a sample: press and release at once, the
  // pointer still until the sampler took the next sample.
  platform::clickButton(*hand, MouseDevice::Button::Left);
  moveAndWait(kClick);
  for (int i = 1; i <= 5; ++i) moveAndWait(QPoint(700 + 30 * i, 520 - 20 * i));
  EXPECT_EQ(window_->events(), kClickEvents) << "the live click reached the window";
  window_->forget();

  const QString file = home_ + QStringLiteral("/scripts/t.mrf");
  // The answer is queued before the click, because Stop asks for the file name at once.
  dialogs->type(file);
  w->stopButton->click();
  ASSERT_TRUE(QFileInfo::exists(file));
  const QByteArray bytes = testing_support::readAll(file);
  const auto n = static_cast<qsizetype>(session.samples().size());
  // A loose lower bound: the 18 calls of moveAndWait each saw at least two samples added.
  EXPECT_GE(n, 17);
  // One leading record carries the count, then comes one record per sample: 17 samples would make
  // 26 * 18 = 468 bytes.
  EXPECT_EQ(bytes.size(), 26 * (n + 1));
  qint32 count = 0;
  // The count sits at byte 22, which is not aligned for a 32-bit read, hence memcpy.
  std::memcpy(&count, bytes.constData() + 22, 4);
  EXPECT_EQ(count, n);
  const automation::MouseSamples samples = automation::readMouseRecording(file);
  // One click may show in more than one sample, so the number is left open; each click must be at
  // the right point.
  std::vector<QPoint> clicks;
  for (const automation::MouseStep& s : samples)
    if (s.Button == automation::kButtonLeft) clicks.emplace_back(s.ClickX, s.ClickY);
  ASSERT_FALSE(clicks.empty()) << "the short click was not recorded";
  for (QPoint c : clicks) EXPECT_EQ(c, kClick);

  // Replay: the window receives the press and release at the recorded point.
  hand->moveTo({50, 50});
  w->replayButton->click();
  ASSERT_TRUE(pumpUntil([&] { return !w->playerTimer->isActive(); }, 60000)) << "the replay did not end";
  EXPECT_EQ(window_->events(), kClickEvents);
  window_->forget();

  // Saved as a voice command into kelmori's settings file.
  w->scriptNameBox->setText(QStringLiteral("Pointer Path"));
  w->voicePhraseBox->setText(QStringLiteral("play the pointer path"));
  w->saveVoiceCommand();
  platform::IniFile::clearCache();
  EXPECT_EQ(commands::CommandStore(homeIni()).readRecord(commands::Section::MouseScripts, 1),
            (QStringList{QStringLiteral("Pointer Path"), QStringLiteral("play the pointer path"), file}));

  // The real kelmori hears the phrase and the same click arrives; then the
  // macro's "m" step plays it again.
  hand->moveTo({50, 50});
  // Started only after the command was saved, so the phrase is already in the settings file when
  // kelmori comes up.
  startKelmori();
  ASSERT_TRUE(pumpUntil([&] { return listenOns() > 0 || kelmori_.state() != QProcess::Running; }, 90000))
      << "kelmori did not start listening; agent log:\n"
      << agentLines().join(u'\n').toStdString();
  // Windows kelmori has opened may cover the click point; the test window goes back on top before
  // anything is spoken.
  window_->raise();
  window_->forget();
  // Two events, since the press alone may be seen before its release has arrived.
  sayUntil(QStringLiteral("play the pointer path"), [&] { return window_->events().size() >= 2; });
  EXPECT_EQ(window_->events(), kClickEvents);
  // The log line may come later than the click, so it is waited for.
  ASSERT_TRUE(pumpUntil([&] { return !agentLines().filter(QStringLiteral("\tCommand\tPointer Path")).isEmpty(); }, 5000));
  // Without this the two events of the first phrase would satisfy the next wait before the macro
  // had run.
  window_->forget();
  sayUntil(QStringLiteral("run the pointer macro"), [&] { return window_->events().size() >= 2; });
  EXPECT_EQ(window_->events(), kClickEvents);
  EXPECT_EQ(kelmori_.state(), QProcess::Running);
  EXPECT_FALSE(QFile::exists(home_ + QStringLiteral("/Errors.txt")))
      << testing_support::readAll(home_ + QStringLiteral("/Errors.txt")).toStdString();
}

}  // namespace
