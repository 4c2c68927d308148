/*
 * Turns the name of a recognised command into an action. Once installDispatcher has stored
 * dispatch in the main window's services, a name goes from dispatch to dispatchName, which looks
 * it up in the window's current command tables and branches to runRecord, runBuiltIn or
 * runContact. Work that belongs to other windows goes through the optional hooks in the single
 * engineServices object, which must be set before such a command arrives. Several of the small
 * functions at the top also serve macro steps.
 */
#include "commands/Dispatcher.h"
#include "agent/SpeechText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include "character/MainWindow.h"
#include "character/HidingAction.h"
#include "commands/BuiltinCommands.h"
#include "commands/MacroScript.h"
#include "core/AppState.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/KeySender.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/MouseDevice.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace commands {

// The object is created on the first call and shared by all callers. Its hooks start out empty, so
// a caller tests a hook before calling it; an empty std::function would throw
// std::bad_function_call.
EngineServices& engineServices() {
  static EngineServices s;
  return s;
}

agent::Character& mainCharacter(character::MainWindow& w) {
  if (!w.AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  return *w.AgentCharacter;
}

void endListening(agent::Character& c) {
  if (c.listen(true)) c.listen(false);
}

void showWhenHidden(agent::Character& c) {
  if (!c.visible()) c.show();
}

void stopCharacter(agent::Character& c) {
  c.stopAll(QStringLiteral("Speak"));
  c.stopAll(QStringLiteral("Play"));
  endListening(c);
}

// A count of zero or less clicks nothing. When the device fails partway, the clicks already made
// stand and the rest are dropped.
void clickMouse(platform::MouseDevice::Button b, int times) {
  try {
    auto& mouse = platform::service<platform::MouseDevice>();
    for (int i = 0; i < times; ++i) platform::clickButton(mouse, b);
  } catch (const platform::MouseDeviceError& e) {
    core::raise(5, QString::fromUtf8(e.what()));
  }
}

void playMouseScript(const QString& stored) {
  const QString path = usableStoredPath(stored);
  // The test uses the converted path, the same one handed to the hook. A missing file ends the
  // call here, before the recorder window is hidden and before an unset hook could raise error
  // 438.
  if (!core::Utilities::FileExists(path)) return;
  core::hideForm(QStringLiteral("Form15"));
  if (!engineServices().playmouse)
    core::raise(438, QStringLiteral("Object doesn't support this property or method: Form15.playmouse"));
  engineServices().playmouse(path);
}

void yieldOnce() { QCoreApplication::processEvents(); }

QString speechTags(const QString& volume, const QString& speed, const QString& pitch, const QString& tone) {
  return agent::speechTagPrefix(volume, speed, pitch, tone);
}

QString refusedAddressMessage(const QString& stored) {
  return QStringLiteral("The web address \"%1\" was not opened: only http, https, ftp and mailto addresses can be "
                        "opened by a web command.")
      .arg(stored);
}

bool openWebAddress(const QString& stored) {
  const QString address = webAddressToOpen(stored);
  if (address.isEmpty()) {
    platform::service<platform::Dialogs>().message(refusedAddressMessage(stored), platform::kAppTitle,
                                                   platform::Buttons::Ok, platform::Icon::Exclamation);
    return false;
  }
  // The opener's result is not used (a failure to open shows in the
  // desktop's own way and in the launch log).
  platform::service<platform::Launcher>().openDocument(address);
  return true;
}

// A backslash anywhere or a drive letter at the start marks a path for conversion: "C:x.mrf"
// matches by its drive and "rec\x.mrf" by its backslash, while "/tmp/x.mrf" comes back unchanged.
QString usableStoredPath(const QString& stored) {
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  if (stored.contains(u'\\') || drive.match(stored).hasMatch()) return platform::localPath(stored);
  return stored;
}

namespace {

// The commands of one record of a user kind.
void runRecord(character::MainWindow& w, const CommandTables& tables, Section section, int i) {
  auto field = [&](const char* name) { return tables.text(section, QString::fromLatin1(name), i); };
  switch (section) {
    case Section::Programs: {
      QString program = field("program exe");
      core::Utilities::Shell(program, 1);
      return;
    }
    case Section::SendKeys:
      core::PushKeys(field("KeySend"));
      return;
    case Section::WebSites:
      openWebAddress(field("Webaddress"));
      return;
    case Section::Retorio: {
      agent::Character& c = mainCharacter(w);
      // Stopping comes before the new requests, because stopAll afterwards would cancel the
      // reply's own animation and speech.
      stopCharacter(c);
      c.play(field("ANIMATION"));
      c.speak(speechTags(field("VOLUME"), field("SPEED"), field("PITCH")) + field("ISAY"));
      return;
    }
    case Section::CartoonScripts: {
      QString script = field("CARTOONSCRIPT");
      character::runHidingAction(w, QStringLiteral("Dispatcher.runCartoonScript"),
                                 QStringLiteral("The cartoon script \"%1\"").arg(script), [&] {
                                   core::appState().ContinuousListening = false;
                                   // The character is fetched, stopped and hidden before the
                                   // launch, so a missing character raises error 91 and no script
                                   // is started.
                                   agent::Character& c = mainCharacter(w);
                                   stopCharacter(c);
                                   c.hide();
                                   core::Utilities::Shell(script, 1);
                                 });
      return;
    }
    case Section::MouseScripts: {
      stopCharacter(mainCharacter(w));
      playMouseScript(field("MOUSESCRIPT"));
      return;
    }
    case Section::Macros:
      runMacroScript(w, field("MACROSCRIPT"));
      return;
    // Contacts come out of the lookup as their own kind and go to runContact, so this table needs
    // no action here.
    case Section::DataBase:
      return;
  }
}

void runContact(character::MainWindow& w, CommandLookup::ContactAction action, int record) {
  if (!engineServices().contact)
    core::raise(438, QStringLiteral("Object doesn't support this property or method: the contact commands are not "
                                    "part of this build"));
  engineServices().contact(w, action, record);
}

void dispatchName(character::MainWindow& w, const QString& name) {
  QPointer<character::MainWindow> self(&w);
  // Holding the shared pointer keeps this set of tables alive if a new registration replaces it
  // during the event passes, so the section and record found by the lookup still fit it.
  std::shared_ptr<const CommandTables> tables = w.commandTables();
  if (!tables) tables = std::make_shared<const CommandTables>();
  const CommandLookup hit = lookupCommand(*tables, name);
  // The events the lookup lets run for every non-empty kind it passed.
  for (int pass = 0; pass < hit.eventPassesBefore; ++pass) {
    yieldOnce();
    // The events just run may have destroyed the window, and w would then dangle.
    if (!self) return;
  }
  switch (hit.kind) {
    case CommandLookup::Kind::Record:
      runRecord(w, *tables, hit.section, hit.record);
      // runMacroScript ends with an event pass of its own, so a macro gets no second one here.
      if (hit.section != Section::Macros && self) yieldOnce();
      return;
    case CommandLookup::Kind::BuiltIn:
      // The contact lookup that follows a built-in finds nothing: no built-in
      // name begins with a contact prefix.
      runBuiltIn(w, hit.builtIn);
      return;
    case CommandLookup::Kind::Contact:
      runContact(w, hit.contact, hit.record);
      return;
    case CommandLookup::Kind::None:
      return;
  }
}

}  // namespace

void dispatch(character::MainWindow& w, const agent::UserInput& input) {
  try {
    dispatchName(w, input.name);
  } catch (const agent::AgentError& e) {
    // Only character-layer errors are converted; other exceptions pass through unchanged to the
    // window's handler.
    throw core::TrailError(e.number(), e.description(), QStringLiteral("Agent"));
  }
}

void installDispatcher() { character::MainWindow::services().dispatch = &dispatch; }

}  // namespace commands
