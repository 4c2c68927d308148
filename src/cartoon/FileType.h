#pragma once
// Registering the cartoon script type (".ztk") for Zantor, and Zantor's
// per-user setting "RegisteredFile" that remembers it.
//
// The association is written as registry values (".ztk", "ztkfile"); the
// registry layer turns them into the desktop's form: a MIME type for
// "*.ztk", a desktop entry that opens such files with Zantor, made the
// type's default (see platform/Registry.h).
#include <QString>

namespace cartoon {

// The command that opens a script: the program in double quotes, then " %1".
QString openCommand(const QString& program);

// True when the association is in place and opens scripts with `program`.
bool fileTypeCurrent(const QString& program);

// Writes the association for `program` unless it is in place already (an
// association of a program that has moved is replaced). An empty text when
// the association is in place afterwards, otherwise why not.
QString RegisterFileType(const QString& program);

// "RegisteredFile" of section "Settings" of the application "Zantora": the
// number it holds (0 when missing or not a number), and storing "1".
int registeredFileSetting();
void storeRegisteredFile();

}  // namespace cartoon
