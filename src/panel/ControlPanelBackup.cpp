// The Control Panel's "Backup All Settings" and "Restore From Backup": the
// settings file and the dictation key file (and in multi-user mode the
// user's own pair) copied to a folder the user types, and back.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "commands/DictationKeys.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/SettingsRepair.h"
#include "panel/MainLink.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ReplaceFile.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace panel {

namespace {

// One file to copy: where it is in use and its name in the backup folder.
struct BackupFile {
  QString inUse;
  QString backupName;
};

// The files of a backup: the program folder's settings and dictation key
// files always; in multi-user mode the user's own two first.
std::vector<BackupFile> backupFiles(bool multiUser, const QString& user, bool forRestore) {
  std::vector<BackupFile> files;
  const QString users = platform::programFolder() + QStringLiteral("/users/");
  if (multiUser) {
    files.push_back({users + user, user});
    const QString dictation = commands::userDictationFileName(user);
    files.push_back({users + dictation, dictation});
  }
  // A restore in multi-user mode leaves the shared files as they are.
  if (!multiUser || !forRestore) {
    files.push_back({platform::programFile(QStringLiteral("kelmori.ini")), QStringLiteral("kelmori.b1k")});
    files.push_back({platform::programFile(QStringLiteral("dictation.dat")), QStringLiteral("dictation.bak")});
  }
  return files;
}

// The typed place as a folder: a stored-style path made usable, with or
// without its trailing separator. Empty when it names no folder.
QString backupFolder(const QString& typed) {
  QString folder = platform::localPath(typed.trimmed());
  if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
    folder = platform::service<platform::SystemInfo>().homeDir() + folder.mid(1);
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
  return QFileInfo(folder).absoluteFilePath();
}

QString inFolder(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

QByteArray readWhole(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
    core::raise(53, QStringLiteral("File not found: %1").arg(path));
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) core::raise(75, QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString()));
  return bytes;
}

// Copies a whole file in one replace of the target (never half a file at
// the target's name), private to the user (settings may hold secrets), and
// reads the copy back to make sure it holds what the source holds. The
// backup folder may be one others can write in: a link or a file planted at
// the target's name is replaced, never written through or chmod-ed.
void copyVerified(const QString& from, const QString& to) {
  const QByteArray bytes = readWhole(from);
  try {
    platform::replaceFilePrivately(to, bytes);
    if (platform::readRegularFile(to) != bytes) core::raise(75, QStringLiteral("The copy %1 does not match %2").arg(to, from));
  } catch (const platform::ReplaceFileError& e) {
    core::raise(75, QString::fromLocal8Bit(e.what()));
  }
}

void tell(const QString& text, platform::Icon icon = platform::Icon::Exclamation) {
  platform::service<platform::Dialogs>().message(text, platform::kAppTitle, platform::Buttons::Ok, icon);
}

}  // namespace

bool ControlPanel::backupall() {
  try {
    if (BackupDone) return false;
    auto answer = platform::service<platform::Dialogs>().input(
        QStringLiteral("Please type a folder to back up to (a USB drive is a folder under /media): "),
        QStringLiteral("Select USB Drive Location Or Backup Folder"),
        platform::service<platform::SystemInfo>().homeDir() + QLatin1Char('/'));
    // Cancel, or nothing typed: no backup, and the item stays usable.
    if (!answer || answer->trimmed().isEmpty()) return false;
    const QString folder = backupFolder(*answer);
    if (folder.isEmpty()) {
      tell(QStringLiteral("Backup not made: \"%1\" is not a folder.").arg(*answer));
      return false;
    }
    // The program folder's "kelmori.b1k" is the factory settings file that
    // repairs a damaged settings file: a backup never replaces it.
    if (QFileInfo(folder) == QFileInfo(platform::programFolder())) {
      tell(QStringLiteral("Backup not made: please choose a folder other than the program folder."));
      return false;
    }
    const bool multi = multiUserBox->Value() == 1;
    const QString user = core::Utilities::UserName();
    try {
      if (multi) dictationFileBox->setText(commands::userDictationFileName(user));
      for (const BackupFile& f : backupFiles(multi, user, false)) copyVerified(f.inUse, inFolder(folder, f.backupName));
    } catch (const core::TrailError& e) {
      tell(QStringLiteral("Backup failed: %1").arg(e.description));
      throw;
    }
    if (auto c = mainLink().character()) c->speak(QStringLiteral("Backup Complete."));
    return true;
  } catch (...) {
    core::passOn(QStringLiteral("frmOptions.backupall"));
  }
}

void ControlPanel::restoreall() {
  try {
    auto answer = platform::service<platform::Dialogs>().input(
        QStringLiteral("Please type a folder to RESTORE FROM (a USB drive is a folder under /media): "),
        QStringLiteral("Select USB Drive Location Or Restore Folder"),
        platform::service<platform::SystemInfo>().homeDir() + QLatin1Char('/'));
    if (!answer || answer->trimmed().isEmpty()) return;
    const QString folder = backupFolder(*answer);
    if (folder.isEmpty()) {
      tell(QStringLiteral("Nothing restored: \"%1\" is not a folder.").arg(*answer));
      return;
    }
    const bool multi = multiUserBox->Value() == 1;
    const QString user = core::Utilities::UserName();
    const std::vector<BackupFile> files = backupFiles(multi, user, true);
    // Every backup file must be there and usable before anything is
    // replaced: a missing or damaged one leaves the files in use untouched.
    for (const BackupFile& f : files) {
      const QString from = inFolder(folder, f.backupName);
      QString problem;
      if (!QFileInfo(from).isFile()) {
        problem = QStringLiteral("it is missing");
      } else if (f.backupName == user || f.backupName == QLatin1String("kelmori.b1k")) {
        problem = core::settingsFileDamage(from);
      } else {
        try {
          commands::readDictationKeys(from);
        } catch (const commands::DictationFileError& e) {
          problem = e.message();
        }
      }
      if (!problem.isEmpty()) {
        tell(QStringLiteral("Nothing restored: the backup file %1 cannot be used (%2).").arg(from, problem));
        core::raise(53, QStringLiteral("Backup file not usable: %1 (%2)").arg(from, problem));
      }
    }
    // The files in use are kept aside first, then replaced one by one.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (multi) dictationFileBox->setText(commands::userDictationFileName(user));
    try {
      for (const BackupFile& f : files)
        if (QFileInfo(f.inUse).isFile()) copyVerified(f.inUse, f.inUse + QStringLiteral(".before-restore-") + stamp);
      for (const BackupFile& f : files) copyVerified(inFolder(folder, f.backupName), f.inUse);
    } catch (const core::TrailError& e) {
      tell(QStringLiteral("Restore failed: %1\r\nThe files in use before the restore were kept with the ending "
                          ".before-restore-%2.")
               .arg(e.description, stamp));
      throw;
    }
    platform::IniFile::clearCache();
    platform::service<platform::Dialogs>().message(QStringLiteral("Restore Complete! Exiting Kelmora Please Re-Start"),
                                                   QStringLiteral("Restore Complete"), platform::Buttons::Ok,
                                                   platform::Icon::Information);
    // Ends the process at once: nothing running writes the old state over
    // the restored files.
    core::CloseAll();
  } catch (...) {
    core::passOn(QStringLiteral("frmOptions.restoreall"));
  }
}

}  // namespace panel
