#pragma once
// The address book's voice commands: "CL" + name calls the contact, "EM" +
// name opens a new mail to the contact (a missing mail program is told),
// "SW" + name shows the contact's
// record in ContactWindow and reads it aloud.
#include <QString>

#include "commands/CommandTables.h"

namespace character {
class MainWindow;
}

namespace commands {

// Asks the dialer for the number and returns at once; once the desktop has
// answered, a refusal (no "tel:" handler, or one that failed) is shown in a
// message box ("Error connecting to number: ...").
void ChooseNumber(const QString& strNumber, const QString& strAppName, const QString& strName);
// The message ChooseNumber shows for a refusal.
QString dialErrorMessage(int result);

// The contact action for record `record` of "DataBase".
void runContactAction(character::MainWindow& w, CommandLookup::ContactAction action, int record);

// "mailto:" followed by the address, percent-encoded except "@+-._~".
QString mailtoAddress(const QString& email);

// Makes ContactWindow part of the form registry and connects the contact commands.
void installContactCommands();

}  // namespace commands
