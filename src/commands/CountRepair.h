#pragma once
// The record counts of the command sections ("totalprograms",
// "Amountofentrys", ...) checked against the records the settings file
// really holds: a count larger than the records present (or below zero)
// would make the registration read thousands of missing records and ask
// about each one as a duplicate. It is corrected once, and the user is told
// once.
#include <QString>
#include <vector>

#include "core/SettingsRepair.h"

namespace commands {

// Sets every section's count to the highest record number present when the
// stored count is larger, and to 0 when it is below zero. Returns what was
// changed (written to the file).
std::vector<core::SettingCorrection> correctCommandCounts(const QString& path);

// The one message about corrected counts.
QString countCorrectionMessage(const std::vector<core::SettingCorrection>& corrections);

}  // namespace commands
