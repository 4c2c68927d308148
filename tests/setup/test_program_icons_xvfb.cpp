// kelmori's own icon on the windows of the four real programs under a
// private Xvfb: every window each program shows carries the icon for the
// task bar and the window list (_NET_WM_ICON, several sizes), so none shows
// a generic frame.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "TestHelpers.h"
#include "Xvfb.h"
#include "support/XdoTool.h"

namespace {

using testing_support::pumpUntil;
using testing_support::readAll;

// The sizes (in pixels) of the icons a window offers, from xprop.
QStringList iconSizes(const QString& display, const QString& window) {
  // Reads the window's property through xprop and keeps the width of each icon it lists: a line
  // with "Icon (32 x 32)" adds "32". The list stays empty when xprop cannot be started, takes
  // longer than 20 seconds or finds no icon, so the caller's size check fails in all three cases.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  p.setProcessEnvironment(env);
  p.start("xprop", {"-id", window, "_NET_WM_ICON"});
  if (!p.waitForFinished(20000)) return {};
  QStringList sizes;
  const QRegularExpression re(QStringLiteral("Icon \\((\\d+) x (\\d+)\\)"));
  for (auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) sizes << it.next().captured(1);
  return sizes;
}

struct ProgramCase {
  const char* name;
  const char* program;
  QStringList arguments;
  int windows;  // how many windows it shows at least
};

class ProgramIcons : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramIcons, EveryWindowCarriesKelmorisIcon) {
  const ProgramCase& c = GetParam();
  testx::XvfbServer x;
  ASSERT_TRUE(x.ok());
  testing_support::ProgramFolder folder;
  QTemporaryDir xdg, runtime;
  ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
  QDir().mkpath(folder.file("audio"));
  // Starts from the tester's environment and redirects the folders and logs to temporary places,
  // so that each program begins with fresh settings.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KELMORI_HOME", folder.path());
  env.insert("KELMORI_LAUNCH_LOG", folder.file("launch.log"));
  env.insert("KELMORI_AGENT_LOG", folder.file("agent.log"));
  env.insert("KELMORI_AUDIO_IN", folder.file("audio"));
  env.insert("KELMORI_POWER", "log");
  env.insert("XDG_CONFIG_HOME", xdg.path() + "/config");
  env.insert("XDG_DATA_HOME", xdg.path() + "/data");
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("DISPLAY", x.display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  // Removed so that the program does not find the tester's own session bus through this variable.
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  env.remove("KELMORI_UPDATE_SERVER");
  QProcess proc;
  proc.setProcessEnvironment(env);
  proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.start(QStringLiteral(KELMORI_PROGRAM_DIR "/") + QLatin1String(c.program), c.arguments);
  ASSERT_TRUE(proc.waitForStarted(10000));
  const QString pid = QString::number(proc.processId());
  QStringList shown;
  // The result is not needed: the last search stays in shown, and the assertion below fails alike
  // for a timeout and for a program that ended early.
  pumpUntil(
      [&] {
        shown = xdo::run(x.display(), {"search", "--onlyvisible", "--pid", pid});
        // The number is a lower bound, so further windows are allowed, and each one found is
        // checked for its icon.
        return shown.size() >= c.windows || proc.state() == QProcess::NotRunning;
      },
      120000);
  ASSERT_GE(shown.size(), c.windows) << c.name << " did not show its windows";
  for (const QString& w : shown) {
    const QStringList sizes = iconSizes(x.display(), w);
    // Other sizes may be offered too, but 16, 32 and 48 must all be among them.
    EXPECT_TRUE(sizes.contains("32") && sizes.contains("48") && sizes.contains("16"))
        << c.name << " window " << w.toStdString() << " offers icons of " << sizes.join(' ').toStdString();
  }
  proc.kill();
  proc.waitForFinished(10000);
}

// klinstall gets "/uninstall" because its checks run without a window. The names become part of
// the test names, so they must be unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FourPrograms, ProgramIcons,
                         ::testing::Values(ProgramCase{"kelmori", "kelmori", {}, 2},
                                           ProgramCase{"Zantor", "Zantor", {}, 1},
                                           ProgramCase{"update", "update", {}, 1},
                                           ProgramCase{"klinstall", "klinstall", {"/uninstall"}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
