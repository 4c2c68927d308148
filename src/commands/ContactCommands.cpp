// The contact commands and dialing.
#include "commands/ContactCommands.h"

#include <QUrl>

#include "agent/SpeechText.h"
#include "character/MainWindow.h"
#include "commands/CommandStore.h"
#include "commands/Dispatcher.h"
#include "commands/ContactWindow.h"
#include "core/AppState.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "platform/Dialer.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Service.h"

namespace commands {
namespace {

// Turns the dialer's answer into the numbers that dialErrorMessage understands; 0 is the only one
// that means success. The return after the switch covers a value outside the listed ones and
// treats it as a plain refusal.
int resultCode(platform::DialResult r) {
  switch (r) {
    case platform::DialResult::Accepted: return 0;
    case platform::DialResult::NoApplication: return -2;
    case platform::DialResult::QueueFull: return -3;
    case platform::DialResult::Refused: return -1;
  }
  return -1;
}

// The number and name come from the tables the caller holds. An entry without a phone number is
// answered by voice, and the dialer is not asked.
void call(character::MainWindow& w, const CommandTables& t, int i) {
  const QString phone = t.text(Section::DataBase, QStringLiteral("phone"), i);
  if (phone.isEmpty()) {
    mainCharacter(w).speak(QStringLiteral("This database entry does not have a phone number"));
    return;
  }
  ChooseNumber(phone, QStringLiteral("PhoneDialer"), t.text(Section::DataBase, QStringLiteral("name"), i));
}

// The outcome arrives through a callback that can run after this function has returned, so the
// address is captured by value; a reference to the local text would dangle.
void mail(character::MainWindow& w, const CommandTables& t, int i) {
  const QString email = t.text(Section::DataBase, QStringLiteral("email"), i);
  if (email.isEmpty()) {
    mainCharacter(w).speak(QStringLiteral("This database entry does not have a e mail address."));
    return;
  }
  // Done only when a mail program took the address; otherwise the user is
  // told, once the desktop has answered.
  platform::service<platform::Launcher>().openAddress(mailtoAddress(email), [email](const platform::AddressOutcome& o) {
    core::guardEvent(QStringLiteral("ContactCommands.mailOpened"), [&] {
      if (o.accepted()) return;
      platform::service<platform::Dialogs>().message(QStringLiteral("Cannot open a new mail to %1: %2").arg(email, o.detail));
    });
  });
  yieldOnce();
}

// Speaks first, then fills the window, and loads it last, so the boxes already hold the record
// when loadForm is called. When the form cannot be obtained, the spoken announcement is all that
// happens.
void show(character::MainWindow& w, int i) {
  agent::Character& c = mainCharacter(w);
  showWhenHidden(c);
  c.speak(QStringLiteral("Database entry found."));
  // The tables keep only phone, name, email and voice command of a contact. The street, city,
  // state and postcode have to come from the settings file, so all nine boxes are read from there
  // under the same record number.
  const CommandStore store(core::appState().SettingsPath2);
  auto* f = core::formAs<ContactWindow>(QStringLiteral("Form4"));
  if (!f) return;
  const std::pair<const char*, QLineEdit*> boxes[] = {
      {"VoiceCommand", f->voiceCommandBox}, {"name", f->nameBox},         {"address", f->address1Box},
      {"address2", f->address2Box},         {"city", f->cityBox},         {"state", f->stateBox},
      {"postcode", f->postalCodeBox},       {"phone", f->phoneBox},       {"email", f->emailBox}};
  for (const auto& [key, box] : boxes) box->setText(store.read(Section::DataBase, QString::fromLatin1(key), i));
  c.play(QStringLiteral("read"));
  // Reads the boxes in window order, leaving out the voice command, which is shown but not spoken.
  // The texts are the user's own data, so each one goes through escapeSpeechText before it reaches
  // the speech engine.
  for (QLineEdit* box : {f->nameBox, f->address1Box, f->address2Box, f->cityBox, f->stateBox, f->postalCodeBox,
                         f->phoneBox, f->emailBox})
    c.speak(agent::escapeSpeechText(box->text()) + u' ');
  c.play(QStringLiteral("restpose"));
  core::loadForm(QStringLiteral("Form4"));
}

}  // namespace

// Only -2 and -3 add a detail. For -1 the message is just the opening words, and 0 is not
// expected, since ChooseNumber returns before asking for a text.
QString dialErrorMessage(int result) {
  QString m = QStringLiteral("Error connecting to number: ");
  if (result == -2) m += QStringLiteral(" 'PhoneDailer not installed?");
  else if (result == -3) m += QStringLiteral("Error : ") + QString::number(result) + u'.';
  return m;
}

// The callback captures nothing, so it does not depend on the caller's strings or window still
// existing when the answer comes.
void ChooseNumber(const QString& strNumber, const QString& strAppName, const QString& strName) {
  // The answer comes once the desktop has one (a handler took the number,
  // or there is none): the message then.
  platform::service<platform::Dialer>().dial(
      strNumber, strAppName, strName, [](platform::DialResult r, const QString&) {
        core::guardEvent(QStringLiteral("Form1.ChooseNumber(strNumber,strAppName,strName)"), [&] {
          const int result = resultCode(r);
          if (result == 0) return;
          platform::service<platform::Dialogs>().message(dialErrorMessage(result), platform::kAppTitle,
                                                         platform::Buttons::Ok, platform::Icon::None);
        });
      });
}

// "@" and "+" stay readable, while characters with a meaning in a mailto link are encoded: "a?b"
// becomes "a%3Fb", so the question mark cannot start a list of header fields.
QString mailtoAddress(const QString& email) {
  return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(email, "@+"));
}

void runContactAction(character::MainWindow& w, CommandLookup::ContactAction action, int record) {
  // This local pointer keeps the set of tables alive for the whole action, even if a registration
  // replaces the window's set meanwhile. Without any tables the command does nothing. The record
  // number must come from a lookup in a matching set.
  std::shared_ptr<const CommandTables> tables = w.commandTables();
  if (!tables) return;
  switch (action) {
    case CommandLookup::ContactAction::Call: call(w, *tables, record); break;
    case CommandLookup::ContactAction::Mail: mail(w, *tables, record); break;
    case CommandLookup::ContactAction::Show: show(w, record); break;
  }
}

// Has to run before the first "SW" command, because show asks the registry for "Form4" and gets
// its window from the factory given here.
void installContactCommands() {
  core::provideForm(QStringLiteral("Form4"), [] { return new ContactWindow; });
  engineServices().contact = &runContactAction;
}

}  // namespace commands
