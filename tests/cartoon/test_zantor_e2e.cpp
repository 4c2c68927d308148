// The real Zantor program: "/setup" without a display registers the cartoon
// script type on the desktop (MIME type, desktop entry, default) and
// remembers it; a moved program replaces the old association; a script path
// with blanks on the command line is played by Peedy on a private X server
// and the program ends; a script that cannot be played (/dev/zero, a broken
// script) is refused with a message, without reading it whole; without a script it opens its window, whose File
// menu's Exit ends it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "TestHelpers.h"
#include "support/zantor_requests.h"
#include "Xvfb.h"
#include "platform/IniFile.h"

namespace {

const QString kZantor = QStringLiteral(KELMORI_PROGRAM_DIR "/Zantor");
const QString kMime = QStringLiteral("text/x-zantora-script");

class ZantorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(kZantor).isExecutable()) << kZantor.toStdString();
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
                          "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"})
      env_.remove(QString::fromLatin1(v));
    env_.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    env_.insert(QStringLiteral("KELMORI_HOME"), QStringLiteral(KELMORI_PROGRAM_DIR));
    env_.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
    QDir().mkpath(dir_.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
  }

  // Runs a program to its end; its exit code (-1 when it did not end in time).
  int run(const QString& program, const QStringList& args, QString* out = nullptr, int ms = 120000) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    if (!p.waitForFinished(ms)) {
      p.kill();
      p.waitForFinished(5000);
      return -1;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  QString data(const QString& rel) const { return dir_.filePath(QStringLiteral("data/") + rel); }
  QString registeredFile() const {
    platform::IniFile reg(dir_.filePath(QStringLiteral("config/kelmori/registry.ini")));
    return reg.value(QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Zantora\\Settings"),
                     QStringLiteral("RegisteredFile"))
        .value_or(QString());
  }
  QString queryDefault() {
    QString out;
    EXPECT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), kMime}, &out), 0);
    return out;
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
};

TEST_F(ZantorProgram, SetupRegistersTheScriptTypeWithoutADisplay) {
  ASSERT_EQ(run(kZantor, {QStringLiteral("/setup")}), 0);
  const QByteArray package = testing_support::readAll(data(QStringLiteral("mime/packages/kelmori-zantora.xml")));
  EXPECT_TRUE(package.contains("<glob pattern=\"*.ztk\"/>")) << package.toStdString();
  const QString entry =
      QString::fromUtf8(testing_support::readAll(data(QStringLiteral("applications/kelmori-zantor.desktop"))));
  EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"") + kZantor + QStringLiteral("\" %f"))) << entry.toStdString();
  EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=") + kMime + u';'));
  // The MIME database knows the type, and Zantor is its default.
  EXPECT_TRUE(QFile::exists(data(QStringLiteral("mime/mime.cache"))));
  EXPECT_TRUE(testing_support::readAll(data(QStringLiteral("mime/globs2"))).contains("*.ztk"));
  EXPECT_EQ(queryDefault(), QStringLiteral("kelmori-zantor.desktop"));
  EXPECT_EQ(registeredFile(), QStringLiteral("1"));

  // The same program again: nothing to do, still registered.
  ASSERT_EQ(run(kZantor, {QStringLiteral("/setup")}), 0);

  // A copy of the program in another folder (a moved program folder)
  // replaces the association.
  const QString moved = dir_.filePath(QStringLiteral("moved folder/Zantor"));
  QDir().mkpath(QFileInfo(moved).absolutePath());
  ASSERT_TRUE(QFile::copy(kZantor, moved));
  ASSERT_EQ(run(moved, {QStringLiteral("/setup")}), 0);
  const QString movedEntry =
      QString::fromUtf8(testing_support::readAll(data(QStringLiteral("applications/kelmori-zantor.desktop"))));
  EXPECT_TRUE(movedEntry.contains(QStringLiteral("Exec=\"") + moved + QStringLiteral("\" %f")))
      << movedEntry.toStdString();
  platform::IniFile reg(dir_.filePath(QStringLiteral("config/kelmori/registry.ini")));
  EXPECT_EQ(reg.value(QStringLiteral("HKEY_CLASSES_ROOT\\ztkfile\\Shell\\Open\\Command"), QStringLiteral("@")),
            std::optional<QString>(u'"' + moved + QStringLiteral("\" %1")));
}

TEST_F(ZantorProgram, SetupThatCannotWriteTheAssociationFailsAndRemembersNothing) {
  // The data folder lies below a plain file: nothing can be written there.
  testing_support::writeAll(dir_.filePath(QStringLiteral("plain")), "x");
  env_.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("plain/data")));
  EXPECT_NE(run(kZantor, {QStringLiteral("/setup")}), 0);
  EXPECT_EQ(registeredFile(), QString());
}

// Zantor on a private X server, driven with xdotool.
class ZantorOnDisplay : public ZantorProgram {
 protected:
  void SetUp() override {
    ZantorProgram::SetUp();
    if (HasFatalFailure()) return;
    if (const QString why = testing_support::missingTool({"Xvfb", "xdotool"}); !why.isEmpty())
      GTEST_SKIP() << why.toStdString();
    xvfb_ = std::make_unique<testx::XvfbServer>();
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
    env_.insert(QStringLiteral("DISPLAY"), xvfb_->display());
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  }
  void TearDown() override {
    if (zantor_.state() != QProcess::NotRunning) {
      zantor_.kill();
      zantor_.waitForFinished(5000);
    }
  }

  void start(const QStringList& args) {
    if (zantor_.state() != QProcess::NotRunning) {
      zantor_.kill();
      zantor_.waitForFinished(5000);
    }
    zantor_.setProcessEnvironment(env_);
    zantor_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zantor_.start(kZantor, args);
    ASSERT_TRUE(zantor_.waitForStarted(10000));
  }

  QString xdotool(const QStringList& args) {
    QString out;
    run(QStringLiteral("xdotool"), args, &out, 10000);
    return out;
  }

  // The first visible window whose name matches; empty when none came (or
  // Zantor ended) within a minute.
  QString waitForWindow(const QString& name) {
    QString window;
    testing_support::pumpUntil(
        [&] {
          window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name})
                       .split(u'\n')
                       .value(0);
          return !window.isEmpty() || zantor_.state() != QProcess::Running;
        },
        60000);
    return zantor_.state() == QProcess::Running ? window : QString();
  }

  // Tries `act` until Zantor has ended (at most six times); its exit code,
  // or -1 when it still runs.
  int endWith(const std::function<void()>& act) {
    for (int attempt = 0; attempt < 6 && zantor_.state() == QProcess::Running; ++attempt) {
      act();
      zantor_.waitForFinished(5000);
    }
    if (zantor_.state() != QProcess::NotRunning && !zantor_.waitForFinished(30000)) return -1;
    return zantor_.exitStatus() == QProcess::NormalExit ? zantor_.exitCode() : -1;
  }

  std::unique_ptr<testx::XvfbServer> xvfb_;
  QProcess zantor_;
};

TEST_F(ZantorOnDisplay, PlaysAScriptNamedOnTheCommandLineAndEnds) {
  const QString log = dir_.filePath(QStringLiteral("agent.log"));
  env_.insert(QStringLiteral("KELMORI_AGENT_LOG"), log);
  const QString script = dir_.filePath(QStringLiteral("a b/t.ztk"));
  testing_support::writeAll(script, zantor_support::fourStepScript());
  ASSERT_EQ(run(kZantor, {script}), 0);
  EXPECT_EQ(registeredFile(), QStringLiteral("1"));  // the first start registers the type too

  // The requests, in order (stops and bookmark speeches between them).
  const QStringList lines = QString::fromUtf8(testing_support::readAll(log)).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(zantor_support::firstMissing(lines, zantor_support::fourStepRequests()), QString())
      << lines.join(u'\n').toStdString();
  // Zantor listens to nothing.
  EXPECT_TRUE(lines.filter(QStringLiteral("\tListen\t")).isEmpty());
}

TEST_F(ZantorOnDisplay, WithoutAScriptItOpensItsWindowUntilExit) {
  for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("%1")}}) {
    start(args);
    const QString window = waitForWindow(QStringLiteral("Kelmora Zantora"));
    ASSERT_FALSE(window.isEmpty()) << "no window for \"" << args.join(u' ').toStdString() << "\"";
    // File, then its last item, Exit.
    const int code = endWith([&] {
      xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("15"),
               QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
      // The menu is the small visible window that is not ours.
      QRect menu;
      testing_support::pumpUntil(
          [&] {
            for (const QString& w : xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--class"), QString()})
                                        .split(u'\n', Qt::SkipEmptyParts)) {
              if (w == window) continue;
              const QRegularExpressionMatch m =
                  QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+).*Geometry: (\\d+)x(\\d+)"),
                                     QRegularExpression::DotMatchesEverythingOption)
                      .match(xdotool({QStringLiteral("getwindowgeometry"), w}));
              if (m.hasMatch() && m.captured(3).toInt() < 400)
                menu = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            }
            return !menu.isNull();
          },
          5000);
      if (!menu.isNull())
        xdotool({QStringLiteral("mousemove"), QString::number(menu.left() + 30), QString::number(menu.bottom() - 8),
                 QStringLiteral("click"), QStringLiteral("1")});
    });
    EXPECT_EQ(code, 0) << args.join(u' ').toStdString();
  }
}

TEST_F(ZantorOnDisplay, AScriptThatCannotBePlayedIsRefusedWithAMessage) {
  const QString broken = dir_.filePath(QStringLiteral("broken.ztk"));
  testing_support::writeAll(broken, "Peedy\r\nAction\r\n");
  for (const QString& script : {QStringLiteral("/dev/zero"), broken}) {
    start({script});
    // The message box, titled with the program's title.
    const QString box = waitForWindow(QStringLiteral("^Zantora$"));
    ASSERT_FALSE(box.isEmpty()) << "no message for " << script.toStdString();
    // Nothing of the file was taken in: the program stays small.
    const QString status =
        QString::fromUtf8(testing_support::readAll(QStringLiteral("/proc/%1/status").arg(zantor_.processId())));
    const QRegularExpressionMatch rss = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(status);
    ASSERT_TRUE(rss.hasMatch());
    EXPECT_LT(rss.captured(1).toLongLong(), 1024 * 1024) << "kB in memory reading " << script.toStdString();
    const int code = endWith([&] {
      xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
      xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    });
    EXPECT_GT(code, 0) << script.toStdString();
  }
}

}  // namespace
