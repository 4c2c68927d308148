// Correcting command-section counts that promise more records than the
// settings file holds.
#include "commands/CountRepair.h"

#include <QRegularExpression>

#include "commands/CommandStore.h"
#include "platform/IniFile.h"

namespace commands {

// Running this again on a corrected file changes nothing, because a count equal to the highest
// record number is left alone.
std::vector<core::SettingCorrection> correctCommandCounts(const QString& path) {
  std::vector<core::SettingCorrection> out;
  platform::IniFile::clearCache();
  platform::IniFile ini(path);
  std::vector<platform::IniFile::Change> changes;
  // Splits a key such as "name(12)" into "name" and 12. Nine digits at most keep the number well
  // inside 64 bits; keys of another shape are ignored.
  static const QRegularExpression numbered(QStringLiteral("^(.*)\\((\\d{1,9})\\)$"));
  for (Section section : allSections()) {
    const SectionLayout& l = layout(section);
    const QString stored = ini.read(l.name, l.countKey);
    if (stored == platform::IniFile::NotFound) continue;
    bool ok = false;
    const double count = stored.trimmed().toDouble(&ok);
    if (!ok) continue;  // not a number: the store's own type check
    qint64 present = 0;
    for (const QString& key : ini.keys(l.name)) {
      const QRegularExpressionMatch m = numbered.match(key);
      if (!m.hasMatch() || !l.fields.contains(m.captured(1), Qt::CaseInsensitive)) continue;
      // The highest number counts, not how many records there are: with records 1, 2 and 7 the
      // result is 7, so gaps do not cut off later records. One known field is enough for a record
      // to be present.
      present = std::max(present, m.captured(2).toLongLong());
    }
    // -1 means leave the count as it is. With 7 as the highest record, a stored 10 becomes 7, -3
    // becomes 0, and 5 stays 5.
    qint64 corrected = -1;
    if (count < 0) corrected = 0;
    else if (count > static_cast<double>(present)) corrected = present;
    if (corrected < 0) continue;
    out.push_back({l.name, l.countKey, stored, QString::number(corrected)});
    changes.push_back({l.name, l.countKey, QString::number(corrected)});
  }
  if (!changes.empty()) ini.apply(changes);
  return out;
}

QString countCorrectionMessage(const std::vector<core::SettingCorrection>& corrections) {
  QString text = QStringLiteral("The settings file promised more voice commands than it holds; the counts were "
                                "corrected to the commands that are there:");
  for (const core::SettingCorrection& c : corrections)
    text += QStringLiteral("\r\n  [%1] %2 was %3, now %4").arg(c.section, c.key, c.from, c.to);
  return text;
}

}  // namespace commands
