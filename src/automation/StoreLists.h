#pragma once
// The bare names of one kind of stored command, as the macro windows list
// them: row i is record i + 1, a record without its name key shows
// "[NOT FOUND]" so the rows keep their record numbers. A missing count key
// is written as "0" first; a count of 0 gives no rows.
#include <QString>
#include <QStringList>

#include "commands/CommandStore.h"

namespace automation {

// Throws commands::StoreError for a count that is no number (nothing is
// listed then) and platform::IniError when the file cannot be written.
QStringList storeNames(commands::Section section);

// The settings file in use (SettingsPath).
QString settingsFile();

}  // namespace automation
