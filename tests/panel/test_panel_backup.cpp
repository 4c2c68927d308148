// "Backup All Settings" and "Restore From Backup": whole files copied to a
// typed folder and back, byte for byte; nothing replaced unless every backup
// file is there; a cancelled or failed backup leaves the item usable.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "support/PanelFixture.h"

using namespace paneltest;
using testing_support::readAll;
using testing_support::writeAll;

namespace {

const QByteArray kDictation = "new line\r\n{ENTER}\r\n";

class PanelBackup : public PanelFixture {
 protected:
  PanelBackup() {
    writeIni(fullSettings());
    writeAll(folder.file(QStringLiteral("dictation.dat")), kDictation);
  }
  QString inUse(const QString& name) const { return folder.file(name); }
  QString saved(const QString& name) const { return place.path() + u'/' + name; }
  void backup(const QString& typed) {
    dialogs->type(typed);
    panel().taskItemClicked(QStringLiteral("BACKUP"));
  }
  void restore(const QString& typed) {
    dialogs->type(typed);
    panel().taskItemClicked(QStringLiteral("RESTORE"));
  }
  int inputsAsked() const {
    return static_cast<int>(std::count_if(dialogs->asked.begin(), dialogs->asked.end(),
                                          [](const auto& a) { return a.kind == QLatin1String("input"); }));
  }
  QStringList keptAside() const {
    return QDir(folder.path()).entryList({QStringLiteral("*.before-restore-*")}, QDir::Files);
  }
  QTemporaryDir place;
};

// The typed place is a folder, with or without its trailing separator.
TEST_F(PanelBackup, BackupThenRestoreGivesByteIdenticalFiles) {
  for (const QString& suffix : {QString(), QStringLiteral("/"), QStringLiteral("\\")}) {
    SCOPED_TRACE(suffix.toStdString());
    const QByteArray settings = readAll(ini());
    auto& p = panel();
    p.BackupDone = false;
    spoken();
    backup(place.path() + suffix);
    EXPECT_EQ(readAll(saved(QStringLiteral("kelmori.b1k"))), settings);
    EXPECT_EQ(readAll(saved(QStringLiteral("dictation.bak"))), kDictation);
    EXPECT_EQ(QFileInfo(saved(QStringLiteral("kelmori.b1k"))).permissions() & 0x0FFF,
              QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(dialogs->asked.back().title, QStringLiteral("Select USB Drive Location Or Backup Folder"));
    host->runQueue();
    EXPECT_EQ(spoken(), QStringList{QStringLiteral("Backup Complete.")});
    EXPECT_TRUE(p.BackupDone);
    // A second click right after asks nothing.
    const int asked = inputsAsked();
    p.taskItemClicked(QStringLiteral("BACKUP"));
    EXPECT_EQ(inputsAsked(), asked);
  }

  // The files in use change; the restore brings back the backup and keeps
  // the changed files aside.
  writeAll(ini(), "[Setup]\r\nmultiuser=0\r\nchanged=1\r\n");
  writeAll(inUse(QStringLiteral("dictation.dat")), "other\r\n{TAB}\r\n");
  restore(place.path());
  EXPECT_EQ(readAll(ini()), readAll(saved(QStringLiteral("kelmori.b1k"))));
  EXPECT_EQ(readAll(inUse(QStringLiteral("dictation.dat"))), kDictation);
  EXPECT_EQ(dialogs->asked.back().text, QStringLiteral("Restore Complete! Exiting Kelmora Please Re-Start"));
  EXPECT_EQ(dialogs->asked.back().title, QStringLiteral("Restore Complete"));
  EXPECT_TRUE(ended);
  const QStringList kept = keptAside();
  ASSERT_EQ(kept.size(), 2);
  for (const QString& k : kept) {
    const QByteArray bytes = readAll(folder.file(k));
    EXPECT_TRUE(bytes == "[Setup]\r\nmultiuser=0\r\nchanged=1\r\n" || bytes == "other\r\n{TAB}\r\n") << k.toStdString();
  }
}

// A backup folder others can write in (mode 1777) with links planted at the
// backup files' names: the backup replaces the links with its own files and
// never writes through them or changes their targets' modes.
TEST_F(PanelBackup, LinksPlantedInASharedBackupFolderAreNeverFollowed) {
  ::chmod(QFile::encodeName(place.path()).constData(), 01777);
  QTemporaryDir victims;
  const QStringList names{QStringLiteral("kelmori.b1k"), QStringLiteral("dictation.bak")};
  for (const QString& n : names) {
    const QString victim = victims.path() + u'/' + n;
    writeAll(victim, "someone else's file\n");
    QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(QFile::link(victim, saved(n)));
  }
  const QByteArray settings = readAll(ini());
  backup(place.path());
  for (const QString& n : names) {
    SCOPED_TRACE(n.toStdString());
    const QString victim = victims.path() + u'/' + n;
    EXPECT_EQ(readAll(victim), QByteArray("someone else's file\n"));
    EXPECT_EQ(QFileInfo(victim).permissions() & 0x0FFF,
              QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_FALSE(QFileInfo(saved(n)).isSymLink());
    EXPECT_EQ(QFileInfo(saved(n)).permissions() & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
  }
  EXPECT_EQ(readAll(saved(QStringLiteral("kelmori.b1k"))), settings);
  EXPECT_EQ(readAll(saved(QStringLiteral("dictation.bak"))), kDictation);
  EXPECT_TRUE(QDir(place.path()).entryList({QStringLiteral("*.kelmori-new-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// Every backup file must be there (and usable) before anything is replaced.
TEST_F(PanelBackup, MissingOrDamagedBackupFileLeavesTheFilesInUseUntouched) {
  const QByteArray settings = readAll(ini());
  struct Case {
    const char* name;
    QByteArray b1k;  // empty: missing
    QByteArray bak;
  };
  const Case cases[] = {
      {"no dictation backup", fullSettings(), {}},
      {"no settings backup", {}, kDictation},
      {"settings backup is not a settings file", "garbage without sections", kDictation},
      {"dictation backup lost a key string", fullSettings(), "lone phrase\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(place.path()).removeRecursively();
    QDir().mkpath(place.path());
    if (!c.b1k.isEmpty()) writeAll(saved(QStringLiteral("kelmori.b1k")), c.b1k);
    if (!c.bak.isEmpty()) writeAll(saved(QStringLiteral("dictation.bak")), c.bak);
    restore(place.path());
    EXPECT_FALSE(ended);
    EXPECT_EQ(readAll(ini()), settings);
    EXPECT_EQ(readAll(inUse(QStringLiteral("dictation.dat"))), kDictation);
    EXPECT_TRUE(keptAside().isEmpty());
    EXPECT_TRUE(dialogs->messages().back().startsWith(QStringLiteral("Nothing restored")));
  }
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmOptions.restoreall")));
}

// Cancel, an empty answer, a place that is no folder, the program folder and
// a folder that cannot be written: no backup, nothing said, and the next
// click asks again.
TEST_F(PanelBackup, CancelledOrFailedBackupLeavesTheItemUsable) {
  auto& p = panel();
  spoken();
  // A folder where the settings copy should go: that copy cannot be made.
  QDir().mkpath(place.path() + QStringLiteral("/locked/kelmori.b1k"));
  const std::vector<std::optional<QString>> answers{
      std::nullopt, QString(), place.path() + QStringLiteral("/missing/"), folder.path(),
      place.path() + QStringLiteral("/locked/")};
  const QByteArray factory = readAll(folder.file(QStringLiteral("kelmori.b1k")));
  for (const auto& a : answers) {
    SCOPED_TRACE(a ? a->toStdString() : "cancel");
    const int asked = inputsAsked();
    if (a) dialogs->type(*a);
    else dialogs->cancel();
    p.taskItemClicked(QStringLiteral("BACKUP"));
    EXPECT_EQ(inputsAsked(), asked + 1);
    EXPECT_FALSE(p.BackupDone);
    host->runQueue();
    EXPECT_TRUE(spoken().isEmpty());
  }
  EXPECT_EQ(readAll(folder.file(QStringLiteral("kelmori.b1k"))), factory);
  EXPECT_TRUE(QFileInfo(place.path() + QStringLiteral("/locked/kelmori.b1k")).isDir());
  EXPECT_TRUE(dialogs->messages().back().startsWith(QStringLiteral("Backup failed")));
  EXPECT_TRUE(errorLog().contains(QStringLiteral("frmOptions.backupall")));
}

// Multi-user mode: the user's own pair is backed up with the shared pair,
// and only the user's own pair is restored.
TEST_F(PanelBackup, MultiUserBacksUpFourFilesAndRestoresTheUsersTwo) {
  platform::ScopedService<platform::SystemInfo> guest{std::make_shared<NamedUser>(QStringLiteral("guest"))};
  writeAll(folder.file(QStringLiteral("users/guest")), fullSettings() + "[Own]\r\nx=1\r\n");
  writeAll(folder.file(QStringLiteral("users/guestdictation.dat")), "mine\r\n{F5}\r\n");
  setKey(QStringLiteral("multiuser"), QStringLiteral("1"));
  auto& p = panel();
  ASSERT_EQ(p.multiUserBox->Value(), 1);
  const QByteArray shared = readAll(ini());
  const QByteArray own = readAll(folder.file(QStringLiteral("users/guest")));
  backup(place.path() + u'/');
  EXPECT_EQ(QDir(place.path()).entryList(QDir::Files, QDir::Name),
            (QStringList{"dictation.bak", "guest", "guestdictation.dat", "kelmori.b1k"}));
  EXPECT_EQ(readAll(saved(QStringLiteral("guest"))), own);
  EXPECT_EQ(readAll(saved(QStringLiteral("guestdictation.dat"))), "mine\r\n{F5}\r\n");
  EXPECT_EQ(p.dictationFileBox->text(), QStringLiteral("guestdictation.dat"));

  writeAll(folder.file(QStringLiteral("users/guestdictation.dat")), "");
  writeAll(folder.file(QStringLiteral("users/guest")), "[Setup]\r\nchanged=1\r\n");
  writeAll(saved(QStringLiteral("kelmori.b1k")), "[Setup]\r\nmultiuser=0\r\n");
  restore(place.path());
  EXPECT_TRUE(ended);
  EXPECT_EQ(readAll(folder.file(QStringLiteral("users/guestdictation.dat"))), "mine\r\n{F5}\r\n");
  EXPECT_EQ(readAll(folder.file(QStringLiteral("users/guest"))), own);
  EXPECT_EQ(readAll(ini()), shared);
}

}  // namespace
