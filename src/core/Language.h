#pragma once
// Language files: "_lang.dat" in the program folder holds, per window, texts
// that replace the window's caption and its controls' captions, texts, list
// items and tooltips; "_msg.dat" and the messages blocks of "_lang.dat" hold
// two numbered message lists. Controls are found by their object names
// (elements of a control array are named like "lblUnloading(2)"). The files
// are UTF-8 (Latin-1 when they are not valid UTF-8). Owner-drawn controls take
// their captions through their "Caption" property. Failures are shown in a
// plain message box and never stop the window that asked; a record that
// cannot be applied is reported and the records after it still apply.
#include <QString>
#include <QStringList>

class QWidget;

namespace core::Language {

// Notes where the language file is and whether it exists; loads the message
// lists when it does. Called once at start.
void LOAD_LANGUAGE_FILE();
// Loads both message lists and warns when their counts differ.
void load_MESSAGE_FILES();
// Applies the window's block (the first one named like the window's object
// name). Always returns false.
bool Load_from_Lang_File(QWidget* window);

QString AddBackslash(const QString& text);
// True when text ends with ending, compared without regard to case.
bool EndsWith(const QString& text, const QString& ending);

QString languageFilePath();
bool languageFilePresent();
const QStringList& baseMessages();
const QStringList& translatedMessages();

}  // namespace core::Language
