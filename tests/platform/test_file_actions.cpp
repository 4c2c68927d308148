// "Add To Zedod Ovudedudo" for any file in the file managers people use, each
// in its own format, and in "Open With": installed into private XDG folders;
// the shell-run actions are run for real with a stand-in kelmori; Thunar's
// custom actions file keeps every action the user has.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "TestHelpers.h"
#include "platform/RegistryDesktop.h"

using namespace platform;
using testing_support::EnvGuard;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

class FileActions : public ::testing::Test {
 protected:
  FileActions() {
    // A program path with a blank and both quote characters; the stand-in
    // records the arguments it was started with.
    const QString folder = dir.path() + QStringLiteral("/my 'odd' \"tools\" $HOME");
    QDir().mkpath(folder);
    program = folder + QStringLiteral("/kelmori");
    writeAll(program, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > %1\n")
                          .arg(shellQuote(record))
                          .toUtf8());
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeAll(chosen, "a file the user picked");
  }

  // Runs a shell-run action's command with the chosen file in place of the
  // file manager's field code, as the file managers do (the path quoted).
  QStringList runCommand(QString command, const QString& field) {
    QFile::remove(record);
    command.replace(field, shellQuote(chosen));
    QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    return QString::fromUtf8(readAll(record)).split(u'\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir;
  EnvGuard data{"XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data"))};
  EnvGuard config{"XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config"))};
  EnvGuard configDirs{"XDG_CONFIG_DIRS", QFile::encodeName(dir.path() + QStringLiteral("/etc-xdg"))};
  QString record = dir.path() + QStringLiteral("/started-with.txt");
  QString chosen = dir.path() + QStringLiteral("/Report 'final' \"v2\" $x.odt");
  QString program;
};

// The value of key in a desktop-entry-style group.
QString entryValue(const QByteArray& file, const QString& group, const QString& key) {
  bool in = false;
  for (const QString& line : QString::fromUtf8(file).split(u'\n')) {
    if (line.startsWith(u'[')) in = line == u'[' + group + u']';
    else if (in && line.startsWith(key + u'=')) return line.mid(key.size() + 1);
  }
  return {};
}

// The actions of a Thunar custom actions file: (unique-id, name, command).
struct ThunarAction {
  QString id, name, command;
};
std::vector<ThunarAction> thunarActions(const QByteArray& xml) {
  std::vector<ThunarAction> out;
  QXmlStreamReader r(xml);
  ThunarAction cur;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      if (r.name() == QLatin1String("action")) cur = {};
      else if (r.name() == QLatin1String("unique-id")) cur.id = r.readElementText();
      else if (r.name() == QLatin1String("name")) cur.name = r.readElementText();
      else if (r.name() == QLatin1String("command")) cur.command = r.readElementText();
    } else if (r.isEndElement() && r.name() == QLatin1String("action")) {
      out.push_back(cur);
    }
  }
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return out;
}

TEST_F(FileActions, EveryFileManagerOffersTheItemForAnyFileAndHandsOverThePath) {
  ASSERT_TRUE(installFileManagerActions(program).isEmpty());
  const FileManagerActionPaths p = fileManagerActionPaths();
  EXPECT_TRUE(fileManagerActionsInstalled(program));

  // "Open With": offered for every file type (all derive from these two) and
  // not hidden.
  const QByteArray entry = readAll(p.desktopEntry);
  EXPECT_EQ(entryValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")),
            QStringLiteral("application/octet-stream;text/plain;"));
  EXPECT_FALSE(entry.contains("NoDisplay")) << entry.constData();
  EXPECT_EQ(entryValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")),
            desktopExecQuote(program) + QStringLiteral(" %f"));
  EXPECT_EQ(entryValue(entry, QStringLiteral("Desktop Action AddToKelmori"), QStringLiteral("Name")),
            kAddToMenuItem);

  // Dolphin (both KDE generations): a service menu for all files, executable.
  for (const QString& menu : {p.dolphinKf5, p.dolphinKf6}) {
    SCOPED_TRACE(menu.toStdString());
    const QByteArray m = readAll(menu);
    EXPECT_EQ(entryValue(m, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")), QStringLiteral("all/allfiles;"));
    EXPECT_EQ(entryValue(m, QStringLiteral("Desktop Action AddToKelmori"), QStringLiteral("Name")), kAddToMenuItem);
    EXPECT_EQ(entryValue(m, QStringLiteral("Desktop Action AddToKelmori"), QStringLiteral("Exec")),
              desktopExecQuote(program) + QStringLiteral(" %f"));
    EXPECT_TRUE(QFileInfo(menu).isExecutable());
  }

  // GNOME Files: a script named as the item, run with the chosen files.
  EXPECT_EQ(QFileInfo(p.nautilusScript).fileName(), kAddToMenuItem);
  ASSERT_TRUE(QFileInfo(p.nautilusScript).isExecutable());
  QFile::remove(record);
  QProcess::execute(p.nautilusScript, {chosen, dir.path() + QStringLiteral("/second file")});
  EXPECT_EQ(QString::fromUtf8(readAll(record)).split(u'\n', Qt::SkipEmptyParts), QStringList{chosen});

  // Nemo: any file, one at a time.
  const QByteArray nemo = readAll(p.nemoAction);
  EXPECT_EQ(entryValue(nemo, QStringLiteral("Nemo Action"), QStringLiteral("Name")), kAddToMenuItem);
  EXPECT_EQ(entryValue(nemo, QStringLiteral("Nemo Action"), QStringLiteral("Extensions")), QStringLiteral("any;"));
  EXPECT_EQ(entryValue(nemo, QStringLiteral("Nemo Action"), QStringLiteral("Selection")), QStringLiteral("s"));
  EXPECT_EQ(runCommand(entryValue(nemo, QStringLiteral("Nemo Action"), QStringLiteral("Exec")), QStringLiteral("%F")),
            QStringList{chosen});

  // Thunar: a custom action for every kind of file.
  const QByteArray uca = readAll(p.thunarActions);
  const auto actions = thunarActions(uca);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].name, kAddToMenuItem);
  EXPECT_TRUE(uca.contains("<patterns>*</patterns>"));
  for (const char* kind : {"<audio-files/>", "<image-files/>", "<other-files/>", "<text-files/>", "<video-files/>"})
    EXPECT_TRUE(uca.contains(kind)) << kind;
  EXPECT_EQ(runCommand(actions[0].command, QStringLiteral("%f")), QStringList{chosen});

  // Installing again changes nothing and piles nothing up.
  ASSERT_TRUE(installFileManagerActions(program).isEmpty());
  EXPECT_EQ(readAll(p.thunarActions), uca);
  EXPECT_EQ(QDir(QFileInfo(p.desktopEntry).absolutePath()).entryList(QDir::Files).size(), 1);
  // A program folder that moved is seen, and the items follow it.
  EXPECT_FALSE(fileManagerActionsInstalled(program + QStringLiteral("-moved")));
}

// Thunar keeps all custom actions in one file: the user's own actions stay
// byte for byte, when ours goes in and when the uninstaller takes it out.
struct ThunarCase {
  const char* name;
  const char* userFile;       // nullptr: the user has none yet
  const char* systemDefault;  // the desktop's default actions; nullptr: none
  std::vector<const char*> names;  // the actions afterwards, in order
  bool problem;               // the file is left alone and a problem reported
};

const char kTwoOwn[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<actions>\n"
    "<action>\n\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
    "\t<unique-id>1357-1</unique-id>\n\t<command>exo-open --working-directory %f</command>\n"
    "\t<description>Example</description>\n\t<patterns>*</patterns>\n\t<directories/>\n</action>\n"
    "  <action><name>Zip &amp; mail \xc3\xa9</name><unique-id>42-2</unique-id><command>zip %N</command>"
    "<patterns>*</patterns><other-files/></action>\n"
    "</actions>\n";

class ThunarMerge : public FileActions, public ::testing::WithParamInterface<ThunarCase> {};

TEST_P(ThunarMerge, TheUsersActionsStay) {
  const ThunarCase& c = GetParam();
  const QString uca = fileManagerActionPaths().thunarActions;
  if (c.userFile) writeAll(uca, c.userFile);
  if (c.systemDefault) writeAll(dir.path() + QStringLiteral("/etc-xdg/Thunar/uca.xml"), c.systemDefault);

  const QStringList problems = installFileManagerActions(program);
  EXPECT_EQ(!problems.isEmpty(), c.problem) << problems.join(u'\n').toStdString();
  if (c.problem) {
    EXPECT_EQ(readAll(uca), QByteArray(c.userFile));
    EXPECT_TRUE(problems.join(u' ').contains(uca));
    // The other file managers have their items all the same.
    EXPECT_TRUE(QFile::exists(fileManagerActionPaths().nemoAction));
    // The uninstaller's removal leaves it alone too, and says so.
    EXPECT_TRUE(removeSharedFileManagerActions().join(u' ').contains(uca));
    EXPECT_EQ(readAll(uca), QByteArray(c.userFile));
    return;
  }
  const QByteArray after = readAll(uca);
  QStringList names;
  for (const ThunarAction& a : thunarActions(after)) names << a.name;
  QStringList expected;
  for (const char* n : c.names) expected << QString::fromUtf8(n);
  EXPECT_EQ(names, expected) << after.toStdString();
  // Each action the user had is there byte for byte.
  const QByteArray before = c.userFile ? QByteArray(c.userFile) : QByteArray(c.systemDefault ? c.systemDefault : "");
  for (qsizetype at = before.indexOf("<action>"); at >= 0; at = before.indexOf("<action>", at + 1)) {
    const QByteArray block = before.mid(at, before.indexOf("</action>", at) + 9 - at);
    if (!block.contains("kelmori-add-to-zedod-ovudedudo")) {
      EXPECT_TRUE(after.contains(block)) << block.toStdString();
    }
  }

  // The uninstaller takes ours out, by its id, and nothing else.
  EXPECT_TRUE(removeSharedFileManagerActions().isEmpty());
  const QByteArray removed = readAll(uca);
  QStringList left;
  for (const ThunarAction& a : thunarActions(removed)) left << a.name;
  expected.removeAll(kAddToMenuItem);
  EXPECT_EQ(left, expected) << removed.toStdString();
  for (qsizetype at = after.indexOf("<action>"); at >= 0; at = after.indexOf("<action>", at + 1)) {
    const QByteArray block = after.mid(at, after.indexOf("</action>", at) + 9 - at);
    if (!block.contains("kelmori-add-to-zedod-ovudedudo")) {
      EXPECT_TRUE(removed.contains(block)) << block.toStdString();
    }
  }
  // A file of the user's own that ours was put into is back byte for byte.
  if (c.userFile && QByteArray(c.userFile).contains("</actions>") &&
      !QByteArray(c.userFile).contains("kelmori-add-to-zedod-ovudedudo"))
    EXPECT_EQ(removed, QByteArray(c.userFile));
  // Nothing of ours: nothing changes.
  EXPECT_TRUE(removeSharedFileManagerActions().isEmpty());
  EXPECT_EQ(readAll(uca), removed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThunarMerge,
    ::testing::Values(
        ThunarCase{"UsersOwnActions", kTwoOwn, nullptr,
                   {"Open Terminal Here", "Zip & mail \xc3\xa9", "Add To Zedod Ovudedudo"}, false},
        ThunarCase{"AnEarlierCopyOfOursIsReplacedInPlace",
                   "<actions><action><name>Mine</name><unique-id>1</unique-id><command>a</command></action>"
                   "<action><name>Add To Zedod Ovudedudo</name><unique-id>kelmori-add-to-zedod-ovudedudo</unique-id>"
                   "<command>'/old/place/kelmori' %f</command></action>"
                   "<action><name>Also mine</name><unique-id>2</unique-id><command>b</command></action></actions>",
                   nullptr, {"Mine", "Add To Zedod Ovudedudo", "Also mine"}, false},
        ThunarCase{"NoFileYetKeepsTheDesktopsDefaults", nullptr, kTwoOwn,
                   {"Open Terminal Here", "Zip & mail \xc3\xa9", "Add To Zedod Ovudedudo"}, false},
        ThunarCase{"NoFileAndNoDefaults", nullptr, nullptr, {"Add To Zedod Ovudedudo"}, false},
        ThunarCase{"AnEmptyList", "<?xml version=\"1.0\"?>\n<actions/>\n", nullptr, {"Add To Zedod Ovudedudo"}, false},
        ThunarCase{"ABrokenFileIsLeftAlone", "<actions>\n<action><name>Half", nullptr, {}, true},
        ThunarCase{"NotAListOfActions", "<settings><x/></settings>\n", nullptr, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
