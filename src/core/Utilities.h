#pragma once
// The small routines every part of the program shares: waits, who and where,
// starting programs and documents, text helpers, the mouse pointer and window
// placement.
#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <optional>

class QWidget;

namespace core::Utilities {

// Returns after TimeToWait seconds, handling window events meanwhile (a
// nested event loop with its own deadline). 0 or less: one pass over the
// pending events.
void Wait(int TimeToWait);
// The same for a number of milliseconds; throws nothing of its own.
void WaitMilliseconds(qint64 milliseconds);

// The login name; empty when it cannot be told.
QString UserName();

// True when path names a file that can be opened for reading (a folder is
// not a file).
bool FileExists(const QString& path);

// The folders stored settings call the Windows and system folders, without a
// trailing separator (unless the root).
QString GetWindowsDir();
QString GetSystemDir();

// Starts a program, document or address. A Program that begins with a quoted
// path loses its quotes (the caller's text changes with it). The file part is
// the quoted path or the text up to the first blank; the rest, split like a
// desktop command line (double quotes group), are the program's arguments.
// Programs start with an argument vector, documents and addresses open with
// their associated program; nothing goes through a shell. When the file part
// cannot be started, the whole of Program is tried as a command line (the
// longest run of words that names a program, then its arguments; a Program
// that names an existing file as a whole, blanks included, opens as that
// document). Cartoon scripts (".ztk") open with the Zantor beside this
// program rather than through the desktop's opener. Returns 42
// when the first start worked, otherwise the failure code (2: not found); an
// error (53 "File not found", or 5 for an empty Program) when neither start
// worked. ShowCmd and WorkDir have no effect here.
int Shell(QString& Program, int ShowCmd = 1, const std::optional<QString>& WorkDir = std::nullopt);

// SearchLine with its first occurrence of SearchFor (case-sensitive)
// replaced.
QString sReplace(const QString& SearchLine, const QString& SearchFor, const QString& ReplaceWith);

// The pieces between delimiters, empty pieces left out. Limit > 0: at most
// that many pieces, the last holding the rest.
QStringList SplitNonEmpty(const QString& Text, const QString& Delimiter = QStringLiteral(" "), int Limit = -1,
                          Qt::CaseSensitivity Compare = Qt::CaseSensitive);

// The pointer's display counter: hidden while below 0.
void hidemouse();
void showmouse();
int mouseDisplayCounter();

// Centres the window on its screen.
void CenterForm(QWidget* xfrm);

// The window's opacity, 0 (invisible) to 255 (opaque): 0 done, 1 Perc out of
// range (nothing changed).
int MakeTransparent(QWidget* hwnd, int Perc);

// The "screen saver running" flag the lock window sets while it holds the
// screen. On this system it is only kept for the program's own use.
void DisableCtrlAltDelete(bool bDisabled);
bool screenSaverRunning();

// The arguments of a desktop command line: blanks separate, double quotes
// group (and are removed).
QStringList splitCommandLine(const QString& text);

}  // namespace core::Utilities
