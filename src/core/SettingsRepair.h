#pragma once
// A settings file that kelmori cannot use (blank, unreadable, garbage, or a
// folder where the file should be) never strands the user: the damaged file
// is kept aside under a dated name, the factory settings ("kelmori.b1k")
// take its place, and the user is told what happened.
#include <QString>
#include <vector>

namespace core {

// Why the settings file at path cannot be used, or an empty text when it
// can (a missing file is left to the start-up's own defaults).
QString settingsFileDamage(const QString& path);

// Keeps the file (or folder) at path aside as "<path>.damaged-<date-time>"
// and puts the factory settings file in its place (mode 0600: it may come to
// hold secrets). Returns the name it was kept under (empty when there was
// nothing at path). Throws TrailError 75 that says why when the factory file
// cannot be read or the files cannot be moved or written.
QString restoreFactorySettings(const QString& path);

// The start's check of the settings file in use: a damaged file is replaced
// by the factory settings, recorded in "Errors.txt" and the user is told
// (which file, why, where the damaged one was kept). When even that fails,
// the user is told why and false is returned: the start cannot go on.
bool repairSettingsFileAtStart(const QString& path);

// One value brought into its range: "[Setup] DVOLUME: -1 -> 1".
struct SettingCorrection {
  QString section;
  QString key;
  QString from;
  QString to;
  QString text() const;
};

// The [Setup] numbers the start relies on (speech volume, pitch and speed,
// the listen interval, the option boxes, the mail interval, the character's
// size and position) brought into their ranges: a number outside its range
// is replaced by the nearest value inside it, and the character's position
// is moved onto a visible screen. Text that is not a number is left for the
// start's own type check. Returns what was changed (written to the file).
std::vector<SettingCorrection> correctSettingValues(const QString& path);

// Records corrections made at start in "Errors.txt", one record for all;
// nothing when there are none.
void recordSettingCorrections(const QString& what, const std::vector<SettingCorrection>& corrections);

}  // namespace core
