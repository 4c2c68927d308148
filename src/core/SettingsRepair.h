#pragma once
// A settings file that kelmori cannot use (blank, unreadable, garbage, or a
// folder where the file should be) never strands the user: the damaged file
// is kept aside under a dated name, the factory settings ("kelmori.b1k")
// take its place, and the user is told what happened.
#include <QString>

namespace core {

// Why the settings file at path cannot be used, or an empty text when it
// can (a missing file is left to the start-up's own defaults).
QString settingsFileDamage(const QString& path);

// Keeps the file (or folder) at path aside as "<path>.damaged-<date-time>"
// and puts the factory settings file in its place (mode 0600: it may come to
// hold secrets). Returns the name it was kept under (empty when there was
// nothing at path). Throws VbError 75 that says why when the factory file
// cannot be read or the files cannot be moved or written.
QString restoreFactorySettings(const QString& path);

// The start's check of the settings file in use: a damaged file is replaced
// by the factory settings, recorded in "Errors.txt" and the user is told
// (which file, why, where the damaged one was kept). When even that fails,
// the user is told why and false is returned: the start cannot go on.
bool repairSettingsFileAtStart(const QString& path);

}  // namespace core
