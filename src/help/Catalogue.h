#pragma once
// The command catalogue: every phrase the character answers to, as plain
// text lines. Three parts in order: the built-in commands, the commands of
// dictation mode (with the phrases of the dictation key file), then one block
// per command-store section that holds records.
//
// The window and the printout differ slightly (the printout's order and
// wording of a few built-in lines, the dictation block's separators and
// note); the printout marks its headings bold.
#include <QString>
#include <vector>

#include "platform/Printer.h"

namespace help {

enum class CatalogueFor { Window, Print };

// Missing records listed after the last stored record of a section, at most:
// a count far beyond what is stored ("2000000000") cannot hang the catalogue.
inline constexpr int kMissingRecordsListed = 100;

// Appends the catalogue's lines to `out`, reading the command store from
// `settingsFile` and the dictation phrases from `dictationFile`. Throws the
// error of the first statement that fails (a missing or short dictation key
// file, a count that is not a number); the lines added before it stay.
void buildCatalogue(CatalogueFor target, const QString& settingsFile, const QString& dictationFile,
                    std::vector<platform::PrintLine>& out);

// The dictation key file of the catalogue: the program folder's
// "dictation.dat", also while a per-user settings file is in use.
QString catalogueDictationFile();

}  // namespace help
