// Replacing a settings file that cannot be used by the factory settings,
// keeping the damaged one aside.
#include "core/SettingsRepair.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/ErrorReport.h"
#include "core/HuntERR31.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core {

QString settingsFileDamage(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return {};
  if (info.isDir()) return QStringLiteral("it is a folder");
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("it cannot be read (%1)").arg(f.errorString());
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return QStringLiteral("it cannot be read (%1)").arg(f.errorString());
  if (bytes.trimmed().isEmpty()) return QStringLiteral("it is empty");
  platform::IniFile::clearCache();
  if (!platform::IniFile(path).sections().contains(QStringLiteral("Setup"), Qt::CaseInsensitive))
    return QStringLiteral("it is not a settings file (it has no [Setup] section)");
  return {};
}

QString restoreFactorySettings(const QString& path) {
  const QString factory = platform::programFile(QStringLiteral("kelmori.b1k"));
  QFile factoryFile(factory);
  if (!factoryFile.open(QIODevice::ReadOnly))
    raise(75, QStringLiteral("Path/File access error: the factory settings file %1 cannot be read (%2)")
                  .arg(factory, factoryFile.errorString()));
  const QByteArray factoryBytes = factoryFile.readAll();
  factoryFile.close();
  QString kept;
  const QFileInfo info(path);
  if (info.exists() || info.isSymLink()) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    kept = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(kept); ++n) kept = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    // Moved, not copied: a folder or an unreadable file cannot be copied, and
    // the factory file then takes a free name.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0)
      raise(75, QStringLiteral("Path/File access error: %1 could not be kept as %2 (%3)")
                    .arg(path, kept, QString::fromLocal8Bit(std::strerror(errno))),
            static_cast<std::uint32_t>(errno));
  }
  QSaveFile out(path);
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!out.open(QIODevice::WriteOnly) || out.write(factoryBytes) != factoryBytes.size() || !out.commit())
    raise(75, QStringLiteral("Path/File access error: %1 could not be written (%2)").arg(path, out.errorString()));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  platform::IniFile::clearCache();
  return kept;
}

bool repairSettingsFileAtStart(const QString& path) {
  const QString damage = settingsFileDamage(path);
  if (damage.isEmpty()) return true;
  auto& dialogs = platform::service<platform::Dialogs>();
  const QString name = QFileInfo(path).fileName();
  try {
    const QString kept = restoreFactorySettings(path);
    const QString text = QStringLiteral("The settings file %1 could not be used: %2.\r\nIt was kept as %3 and the "
                                        "factory settings took its place; your own commands and options are in the "
                                        "kept file.")
                             .arg(name, damage, QFileInfo(kept).fileName());
    QString record = text;
    record.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n  "));
    appendErrorRecord(QStringLiteral("Settings file repaired at start: %1\r\n  %2").arg(path, record));
    dialogs.message(text, platform::kAppTitle, platform::Buttons::Ok, platform::Icon::Exclamation);
    return true;
  } catch (...) {
    const VbError e = currentError();
    reportIn(QStringLiteral("Module1.repairSettingsFileAtStart(path)"), Args::single(path));
    dialogs.message(QStringLiteral("The settings file %1 could not be used: %2.\r\nThe factory settings could not "
                                   "be put in its place either: %3\r\nKelmora cannot start.")
                        .arg(name, damage, e.description),
                    platform::kAppTitle, platform::Buttons::Ok, platform::Icon::Critical);
    return false;
  }
}

}  // namespace core
