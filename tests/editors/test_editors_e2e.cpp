// End to end: the real kelmori on its own Xvfb. In the Control Panel a
// program row is double-clicked, its command line changed in the program
// editor and applied; a web site row is double-clicked and deleted in the
// web site editor (the in-program test script drives the real windows and
// their handlers). Then the settings file, the lists and the character log
// are checked, and phrases are spoken into the recogniser: the program's old
// phrase starts the new command line, the deleted site's phrase no longer
// answers, and the site that moved up answers under its new number.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "commands/CommandStore.h"
#include "TestHelpers.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using testx::xdotool;

using commands::Section;

QStringList fileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Answers the message box the program shows (titled with the application
// title) with the Enter key, as a user would; false while none is up.
bool answerMessageBox(const QString& display) {
  const QStringList ids = xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("Kelmora")})
                              .split(u'\n', Qt::SkipEmptyParts);
  for (const QString& id : ids) {
    if (xdotool(display, {QStringLiteral("getwindowname"), id}).trimmed() != QStringLiteral("Kelmora\u00AE")) continue;
    xdotool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    xdotool(display, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    return true;
  }
  return false;
}

TEST(EditorsEndToEnd, ChangeAProgramAndDeleteAWebSite) {
  if (const QString why = testing_support::missingTool({"espeak-ng", "sox", "Xvfb", "xdotool"}); !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  kelmori_run::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok());
  kelmori_run::KelmoriRun run(QStringLiteral(KELMORI_PROGRAM_DIR "/kelmori"),
                              QStringLiteral(KELMORI_SOURCE_DIR "/data"));
  const QString oldMarker = run.home() + QStringLiteral("/old-marker");
  const QString newMarker = run.home() + QStringLiteral("/new-marker");
  const QString newCommand = QStringLiteral("/usr/bin/touch ") + newMarker;
  {
    commands::CommandStore store(run.ini());
    store.append(Section::Programs, {QStringLiteral("Marker"), QStringLiteral("/usr/bin/touch ") + oldMarker,
                                     QStringLiteral("make the marker"), QStringLiteral("False")});
    store.append(Section::WebSites, {QStringLiteral("Weather"), QStringLiteral("http://127.0.0.1:9/weather"),
                                     QStringLiteral("show the weather forecast")});
    store.append(Section::WebSites, {QStringLiteral("Mail"), QStringLiteral("http://127.0.0.1:9/mail"),
                                     QStringLiteral("open my mail box")});
    store.append(Section::Macros, {QStringLiteral("Check"), QStringLiteral("check everything"),
                                   QStringLiteral("#w1#w2#sAll checked")});
  }
  const int programs = commands::CommandStore(run.ini()).count(Section::Programs);
  const int sites = commands::CommandStore(run.ini()).count(Section::WebSites);
  const QString programRows = run.home() + QStringLiteral("/programs.txt");
  const QString siteRows = run.home() + QStringLiteral("/sites.txt");
  const QString script = run.home() + QStringLiteral("/panel-script.txt");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("item=PROGRAM\nrow=List2:%1\ndblclick=List2\n"
                           "window=Form7\nText2=%2\nitem=APPLYP\n"
                           "window=frmOptions\nrows=List2>%3\n"
                           "item=WEBURL\nrow=List4:%4\ndblclick=List4\n"
                           "window=Form9\nitem=DELETEW\n"
                           "window=frmOptions\nrows=List4>%5\n")
                .arg(programs - 1)
                .arg(newCommand, programRows)
                .arg(sites - 2)
                .arg(siteRows)
                .toUtf8());
  }
  platform::IniFile(run.ini()).apply({{"Setup", "RunSetup", "1"},
                                      {"Setup", "listenalways", "1"},
                                      {"Setup", "listeninterval", "8000"},
                                      {"Setup", "personality", "0"},
                                      {"Setup", "checkmails", "0"}});
  qputenv("KELMORI_PANEL_SCRIPT", script.toLocal8Bit());
  ASSERT_TRUE(run.start(xvfb.display()));
  qunsetenv("KELMORI_PANEL_SCRIPT");

  // The program editor wrote the record it showed; the list shows it.
  auto stored = [&](const char* section, const QString& key) {
    platform::IniFile::clearCache();
    return platform::IniFile(run.ini()).read(QString::fromLatin1(section), key);
  };
  const QString exeKey = QStringLiteral("program exe(%1)").arg(programs);
  ASSERT_TRUE(run.waitFor([&] { return stored("Programs", exeKey) == newCommand; }, 90000, 50))
      << "the program editor did not apply; log:\n" << run.logLines().join(u'\n').toStdString();
  EXPECT_EQ(stored("Programs", QStringLiteral("voice(%1)").arg(programs)), QStringLiteral("make the marker"));
  EXPECT_EQ(stored("Programs", QStringLiteral("totalprograms")), QString::number(programs));
  ASSERT_TRUE(run.waitFor([&] { return run.find({QStringLiteral("Changes Saved")}) >= 0; }, 30000))
      << run.logLines().join(u'\n').toStdString();

  // The web site editor deleted its site; the one after it moved up, and the
  // macro follows it.
  ASSERT_TRUE(run.waitFor([&] { return stored("WebSites", QStringLiteral("Amountofsites")) ==
                                       QString::number(sites - 1); }, 60000, 50));
  EXPECT_EQ(stored("WebSites", QStringLiteral("Webname(%1)").arg(sites - 1)), QStringLiteral("Mail"));
  EXPECT_EQ(stored("WebSites", QStringLiteral("Webaddress(%1)").arg(sites - 1)), QStringLiteral("http://127.0.0.1:9/mail"));
  EXPECT_EQ(stored("WebSites", QStringLiteral("Webname(%1)").arg(sites)), QStringLiteral("[NOT FOUND]"));
  EXPECT_EQ(stored("Macros", QStringLiteral("MACROSCRIPT(1)")), QStringLiteral("#w%1#sAll checked").arg(sites - 1));

  // The user is told that the macro changed; the message box is answered.
  ASSERT_TRUE(run.waitFor([&] { return answerMessageBox(xvfb.display()); }, 30000, 200))
      << "no message about the changed macro";
  // The script writes the rows once the delete is through.
  ASSERT_TRUE(run.waitFor([&] { return fileLines(siteRows).size() == sites - 1; }, 30000))
      << fileLines(siteRows).join(u'\n').toStdString();
  const QStringList programList = fileLines(programRows);
  ASSERT_EQ(programList.size(), programs);
  EXPECT_EQ(programList.last(), QStringLiteral("%1. Marker").arg(programs));
  const QStringList siteList = fileLines(siteRows);
  ASSERT_EQ(siteList.size(), sites - 1);
  EXPECT_EQ(siteList.last(), QStringLiteral("%1. Mail").arg(sites - 1));

  // Spoken phrases, each right after listening is switched on again.
  ASSERT_TRUE(run.sayUntil(QStringLiteral("make the marker"), [&] { return QFile::exists(newMarker); }))
      << "the old phrase did not start the new command line; log:\n" << run.logLines().join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(oldMarker));

  const int beforeDeleted = run.logLines().size();
  ASSERT_TRUE(run.sayWhenListening(QStringLiteral("show the weather forecast")));
  ASSERT_TRUE(run.sayUntil(QStringLiteral("open my mail box"), [&] {
    return run.find({QStringLiteral("\tCommand\tMail")}, beforeDeleted) >= 0;
  })) << run.logLines().join(u'\n').toStdString();
  EXPECT_LT(run.find({QStringLiteral("\tCommand\tWeather")}, beforeDeleted), 0)
      << "the deleted site still answers";
  QFile launches(run.home() + QStringLiteral("/launch.log"));
  ASSERT_TRUE(run.waitFor([&] { return launches.exists() && fileLines(launches.fileName()).join(u'\n').contains(
                                                                QStringLiteral("127.0.0.1:9/mail")); },
                          15000));
  EXPECT_FALSE(fileLines(launches.fileName()).join(u'\n').contains(QStringLiteral("127.0.0.1:9/weather")));
  EXPECT_FALSE(QFile::exists(run.home() + QStringLiteral("/Errors.txt")))
      << fileLines(run.home() + QStringLiteral("/Errors.txt")).join(u'\n').toStdString();
}

}  // namespace
