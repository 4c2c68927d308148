// The real kelmori never ends without saying why: when another program or
// the window system asks its main window to close (a close request, as a
// window manager sends for Alt+F4 or the close box), the program ends and
// Errors.txt says so.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "TestHelpers.h"
#include "platform/IniFile.h"
#include "support/KelmoriRun.h"

// Last: Xlib's macros (None, Bool, Status…) would clash with Qt's headers.
#include <X11/Xlib.h>

namespace {

const QString kProgram = QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori");
const QString kData = QStringLiteral(KELMORI_SOURCE_DIR "/data");

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Sends the window the close request a window manager sends
// (WM_PROTOCOLS / WM_DELETE_WINDOW), from a client of its own.
bool askToClose(const QString& display, unsigned long window) {
  Display* d = XOpenDisplay(display.toLocal8Bit().constData());
  if (!d) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
  XSync(d, False);
  XCloseDisplay(d);
  return sent;
}

}  // namespace

TEST(KelmoriEndE2E, AMainWindowClosedFromOutsideEndsTheProgramWithARecord) {
  if (const QString why = testing_support::missingTool({"xdotool"}); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
  kelmori_run::XvfbServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  kelmori_run::KelmoriRun run(kProgram, kData);
  {
    platform::IniFile ini(run.ini());
    ini.apply({{"Setup", "RunSetup", "1"}, {"Setup", "listenalways", "1"}, {"Setup", "personality", "0"}});
  }
  ASSERT_TRUE(run.start(x.display()));
  ASSERT_TRUE(run.waitFor([&] { return run.find({"\tListen\ton\ttrue"}) >= 0; }, 90000))
      << run.logLines().join(u'\n').toStdString();
  QString main;
  ASSERT_TRUE(run.waitFor([&] {
    main = testx::xdotool(x.display(), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^Kelmora$")})
               .section(u'\n', 0, 0);
    return !main.isEmpty();
  }, 60000, 200)) << "no main window";
  ASSERT_TRUE(askToClose(x.display(), main.toULong()));
  ASSERT_TRUE(run.process()->waitForFinished(60000)) << "the program did not end";
  const QString errors = readAll(run.home() + QStringLiteral("/Errors.txt"));
  EXPECT_TRUE(errors.contains(QStringLiteral("Form1.Form_Unload: the main window was asked to close")))
      << errors.toStdString();
}
