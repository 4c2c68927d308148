// The Control Panel's save: the new commands of the six entry pages, the
// mail account, the user's name and greeting, the passwords, and the
// registration of every voice command.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include "commands/CommandStore.h"
#include "commands/VoicePhraseText.h"
#include "controls/XpButton.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "core/PasswordScrambler.h"
#include "core/PleaseWaitWindow.h"
#include "panel/MailSecret.h"
#include "panel/MainLink.h"
#include "panel/PanelSettings.h"
#include "panel/ControlPanel.h"
#include "platform/IniFile.h"
#include "platform/PasswordHash.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace panel {

namespace {

using commands::Section;

void yieldEvents() { QCoreApplication::processEvents(); }

// Waits, with the window's timers and painting going on, until every
// settings-file write made behind is on disk (what the user types or clicks
// waits in the queue until then). A write that failed is reported.
void waitForSettingsOnDisk() {
  if (platform::IniFile::writesPending()) {
    QEventLoop loop;
    platform::IniFile::whenWritten([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  try {
    platform::IniFile::waitForWrites();
  } catch (const platform::IniError& e) {
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromUtf8(e.what())));
  }
}

bool storedPresent(const QString& key) {
  const QString v = readSetup(key);
  return v != platform::IniFile::NotFound && !v.trimmed().isEmpty();
}

QString normalise(QLineEdit* box) {
  box->setText(commands::normaliseVoicePhrase(box->text()));
  return box->text();
}

}  // namespace

void ControlPanel::say(const QString& text) {
  auto c = mainLink().character();
  if (!c) return;
  if (!c->visible()) c->show();
  c->speak(text);
}

void ControlPanel::confirm(const QString& text) {
  if (disableHelpPromptsBox->Value() == 0) say(text);
}

void ControlPanel::listenReset() {
  auto c = mainLink().character();
  if (c && c->listen(true)) c->listen(false);
}

bool ControlPanel::appendRecord(int section, const QStringList& values) {
  const Section s = static_cast<Section>(section);
  for (const QString& v : values) {
    if (hasLineBreak(v)) {
      say(QStringLiteral(" I can not save this entry, because it holds a line break. Please keep each field on one "
                         "line."));
      return false;
    }
  }
  try {
    commands::CommandStore(settingsPath()).append(s, values);
  } catch (const commands::StoreError& e) {
    if (e.kind() == commands::StoreError::Kind::NotANumber) core::raise(13, QStringLiteral("Type mismatch"));
    if (e.kind() == commands::StoreError::Kind::OutOfRange) core::raise(6, QStringLiteral("Overflow"));
    core::raise(5, QString::fromUtf8(e.what()));
  } catch (const platform::IniError& e) {
    core::raise(75, QStringLiteral("Path/File access error: %1").arg(QString::fromUtf8(e.what())));
  }
  return true;
}

// ---- entry steps ----

void ControlPanel::programsStep() {
  if (programPathBox->text().isEmpty()) return;
  if (programPhraseBox->text().isEmpty()) {
    say(QStringLiteral(" Hey! You have to enter a voice command for this program first. before I can save it!"));
    return;
  }
  if (programOnMenuYesBox->Value() == 0 && programOnMenuNoBox->Value() == 0) {
    say(QStringLiteral(" You have to select yes or no for show program on menu."));
    return;
  }
  if (programNameBox->text().isEmpty()) {
    say(QStringLiteral(" You forgot to enter a program name!"));
    return;
  }
  // There is no short form of a path here: the location stays as typed. A
  // file whose path holds blanks is quoted, so that it starts as one program
  // followed by its arguments.
  const QString location = quotedProgramPath(programPathBox->text());
  if (location != programPathBox->text()) programPathBox->setText(location);
  yieldEvents();
  // An Internet shortcut is refused whatever the path holds: the check is
  // made on the path itself, never on its quoted form.
  QString bare = location.trimmed();
  if (bare.size() >= 2 && bare.startsWith(QLatin1Char('"')) && bare.endsWith(QLatin1Char('"')))
    bare = bare.mid(1, bare.size() - 2).trimmed();
  if (bare.right(3).toLower() == QLatin1String("url")) {
    say(QStringLiteral(" I an unable to process this U R L link in the add programs voice control panel, please put "
                       "the complete U R L location in the add websites tab."));
    clearall();
    return;
  }
  QString exe = location;
  if (!programArgumentsBox->text().isEmpty()) exe += QLatin1Char(' ') + programArgumentsBox->text();
  const QString voice = normalise(programPhraseBox);
  if (!appendRecord(int(Section::Programs), {programNameBox->text(), exe, voice, ProgramOnMenu})) return;
  confirm(QStringLiteral(" I have saved a new program! thanks!"));
  dropList->setEnabled(true);
  dropList->clear();
  programPathBox->clear();
  programPhraseBox->clear();
  programNameBox->clear();
  programArgumentsBox->clear();
  for (QWidget* w : std::initializer_list<QWidget*>{programOnMenuYesBox, programOnMenuNoBox, programPhraseBox, programPhraseExample, programPhraseLabel, programOnMenuLabel, programNameBox, programNameLabel})
    w->setEnabled(false);
  dropFrame->setEnabled(true);
}

void ControlPanel::keysStep() {
  if (keyNameBox->text().isEmpty()) return;
  if (keyPhraseBox->text().isEmpty()) {
    say(QStringLiteral(" key entry unsuccessful!"));
    return;
  }
  if (keysToSendBox->text().isEmpty()) {
    say(QStringLiteral(" hey! you must type a key to send with this command"));
    return;
  }
  const QString voice = normalise(keyPhraseBox);
  if (!appendRecord(int(Section::SendKeys), {keyNameBox->text(), keysToSendBox->text(), voice, KeyOnMenu})) return;
  confirm(QStringLiteral(" I have saved a new key command! thanks!"));
  keyNameBox->clear();
  keysToSendBox->clear();
  keyPhraseBox->clear();
}

void ControlPanel::webStep() {
  listenReset();
  if (sitePhraseBox->text().isEmpty()) return;
  if (siteNameBox->text().isEmpty()) {
    say(QStringLiteral(" Web entry unsuccessful!"));
    return;
  }
  if (siteAddressBox->text().isEmpty() || siteAddressBox->text() == QLatin1String("http://")) {
    say(QStringLiteral(" sorry! , You Must first enter a web site URL for this command. before I can add it!"));
    return;
  }
  if (siteAddressBox->text().startsWith(QLatin1String("www"))) siteAddressBox->setText(QStringLiteral("http://") + siteAddressBox->text());
  const QString voice = normalise(sitePhraseBox);
  if (!appendRecord(int(Section::WebSites), {siteNameBox->text(), siteAddressBox->text(), voice})) return;
  confirm(QStringLiteral(" I have saved a new web command! thanks!"));
  sitePhraseBox->clear();
  siteAddressBox->clear();
  siteNameBox->clear();
}

void ControlPanel::contactsStep() {
  if (contactPhraseBox->text().isEmpty()) return;
  if (contactNameBox->text().isEmpty()) {
    say(QStringLiteral(" You must enter a name for this Database entry, or I can not save it!"));
    return;
  }
  const QString voice = normalise(contactPhraseBox);
  const QHash<QString, QString> byField{
      {QStringLiteral("phone"), contactPhoneBox->text()},    {QStringLiteral("name"), contactNameBox->text()},
      {QStringLiteral("VoiceCommand"), voice},      {QStringLiteral("address"), contactAddress1Box->text()},
      {QStringLiteral("address2"), contactAddress2Box->text()}, {QStringLiteral("city"), contactCityBox->text()},
      {QStringLiteral("state"), contactStateBox->text()},    {QStringLiteral("postcode"), contactPostCodeBox->text()},
      {QStringLiteral("email"), contactEmailBox->text()},
  };
  QStringList values;
  for (const QString& f : commands::layout(Section::DataBase).fields) values << byField.value(f);
  if (!appendRecord(int(Section::DataBase), values)) return;
  confirm(QStringLiteral(" DataBase entry was successful!"));
  for (QLineEdit* t : {contactPhoneBox, contactNameBox, contactPhraseBox, contactAddress1Box, contactAddress2Box, contactCityBox, contactStateBox, contactPostCodeBox, contactEmailBox}) t->clear();
}

void ControlPanel::retorioStep() {
  if (retorioPhraseBox->text().isEmpty()) return;
  if (retorioReplyBox->toPlainText().isEmpty()) {
    say(QStringLiteral(" You must enter Text for me to speak for this command."));
    return;
  }
  if (retorioAnimationBox->currentText().isEmpty()) {
    say(QStringLiteral(" You must enter a animation for me to play for this command."));
    return;
  }
  if (retorioOnMenuBox->currentText() == QLatin1String("Yes")) retorioOnMenuBox->setCurrentText(QStringLiteral("True"));
  if (retorioOnMenuBox->currentText() == QLatin1String("No")) retorioOnMenuBox->setCurrentText(QStringLiteral("False"));
  const QString voice = normalise(retorioPhraseBox);
  if (!appendRecord(int(Section::Retorio),
                    {voice, lineBreaksToBlanks(retorioReplyBox->toPlainText()), retorioOnMenuBox->currentText(), retorioAnimationBox->currentText(),
                     QString::number(retorioVolumeSlider->value()), QString::number(retorioPitchSlider->value()),
                     QString::number(retorioSpeedSlider->value())}))
    return;
  confirm(QStringLiteral(" Retorio entry was successful!"));
  retorioPhraseBox->clear();
  retorioReplyBox->clear();
  retorioOnMenuBox->setCurrentText(QStringLiteral("No"));
  retorioAnimationBox->setCurrentText(QStringLiteral("RestPose"));
  retorioVolumeSlider->setValue(65535);
  retorioPitchSlider->setValue(50);
  retorioSpeedSlider->setValue(156);
}

void ControlPanel::cartoonStep() {
  if (cartoonTitleBox->text().isEmpty()) return;
  if (cartoonPhraseBox->text().isEmpty()) {
    say(QStringLiteral(" You must enter a voice command for this cartoon script."));
    return;
  }
  if (cartoonFileBox->text().isEmpty()) {
    say(QStringLiteral(" You must first find a cartoon script for me to play for this new command. Click Browse from "
                       "the cartoon scripts voice control panel tab."));
    return;
  }
  const QString voice = normalise(cartoonPhraseBox);
  // A script that no longer exists has no location to store.
  if (!QFileInfo::exists(platform::localPath(cartoonFileBox->text()))) cartoonFileBox->clear();
  if (!appendRecord(int(Section::CartoonScripts), {cartoonTitleBox->text(), voice, cartoonFileBox->text()})) return;
  confirm(QStringLiteral(" Your New Cartoon Script Was Added To My Voice Commands!. Thanks!"));
  cartoonTitleBox->clear();
  cartoonPhraseBox->clear();
  cartoonFileBox->clear();
  cartoonPhraseBox->setEnabled(false);
  cartoonFileBox->setEnabled(false);
}

// ---- mail account and passwords ----

void ControlPanel::mailStep() {
  if (!MailSettingsChanged || checkMailBox->Value() == 0) return;
  if (popServerBox->text().isEmpty()) {
    say(QStringLiteral(" You must enter a pop server."));
    return;
  }
  if (mailUserBox->text().isEmpty()) {
    say(QStringLiteral(" hey! you must enter a user name on the email tab."));
    return;
  }
  const bool typed = mailPasswordTyped_ && !mailPasswordBox->text().isEmpty();
  if (!typed && (mailPasswordTyped_ || storedMailPassword().isEmpty())) {
    say(QStringLiteral(" you must enter a password on the email tab."));
    return;
  }
  if (mailIntervalBox->text().isEmpty()) {
    say(QStringLiteral(" you must enter a time value to check mail."));
    return;
  }
  writeSetup(QStringLiteral("popserver"), popServerBox->text());
  writeSetup(QStringLiteral("popuser"), mailUserBox->text());
  if (typed) {
    writeSecretSetup(QStringLiteral("poppassword"), mailPasswordKeyValue(mailPasswordBox->text()));
  }
  writeSetup(QStringLiteral("checkmin"), mailIntervalBox->text());
  confirm(QStringLiteral(" E mail update was successful."));
  MailSettingsChanged = false;
}

bool ControlPanel::panelPasswordStep() {
  if (!PanelPasswordChanged) return true;
  const bool typed = panelPasswordTyped_ && !panelPasswordBox->text().isEmpty();
  if (!typed && (panelPasswordTyped_ || !storedPresent(QStringLiteral("sysklpass")))) {
    passwordFailure();
    return false;
  }
  if (typed) {
    const QString hash = platform::hashPassword(panelPasswordBox->text());
    writeSecretSetup(QStringLiteral("sysklpass"), hash);
  }
  writeSetup(QStringLiteral("sysklpassenabled"), QStringLiteral("1"));
  PanelPasswordChanged = false;
  return true;
}

void ControlPanel::lockPasswordStep() {
  if (!LockPasswordsChanged) return;
  const bool typed7 = lockTextPasswordTyped_ && !lockTextPasswordBox->text().isEmpty();
  const bool typed21 = lockVoicePasswordTyped_ && !lockVoicePasswordBox->text().isEmpty();
  const bool have7 = typed7 || (!lockTextPasswordTyped_ && storedPresent(QStringLiteral("systextpass")));
  const bool have21 = typed21 || (!lockVoicePasswordTyped_ && storedPresent(QStringLiteral("sysvoicepass")));
  if (!have7 || !have21) {
    passwordFailure();
    return;
  }
  // Both passwords go in one write, with the switch, so that the lock never
  // finds one without the other.
  std::vector<platform::IniFile::Change> changes;
  const QString setup = QStringLiteral("Setup");
  changes.push_back({setup, QStringLiteral("syspassenabled"), QStringLiteral("1")});
  if (typed7) changes.push_back({setup, QStringLiteral("systextpass"), platform::hashPassword(lockTextPasswordBox->text())});
  if (typed21)
    changes.push_back({setup, QStringLiteral("sysvoicepass"), core::PasswordScrambler::EnigmaEncrypt(lockVoicePasswordBox->text())});
  applySecret(changes);
  LockPasswordsChanged = false;
}

void ControlPanel::passwordFailure() {
  PanelPasswordChanged = false;
  LockPasswordsChanged = false;
  voiceLockBox->setValue(0);
  protectPanelBox->setValue(0);
  say(QStringLiteral(" I tried to add a System Password and I failed, I think you made a mistake. Make sure you have "
                     "both the text password box and the voice password box populated."));
  lockTextPasswordBox->clear();
  lockVoicePasswordBox->clear();
  panelPasswordBox->clear();
}

// ---- the save ----

void ControlPanel::savechange() {
  QPointer<ControlPanel> self(this);
  mousewait();
  struct Normal {
    QPointer<ControlPanel> p;
    ~Normal() {
      if (p) p->mousenormal();
    }
  } normal{self};
  if (auto c = mainLink().character(); c && !c->visible()) c->show();
  // Each step runs on the window as it is after the pause before it; a
  // window closed meanwhile ends the save.
  auto step = [&](void (ControlPanel::*s)()) {
    if (!self) return false;
    (self->*s)();
    yieldEvents();
    return bool(self);
  };
  if (!step(&ControlPanel::programsStep)) return;
  if (!step(&ControlPanel::keysStep)) return;
  if (!step(&ControlPanel::webStep)) return;
  if (!step(&ControlPanel::contactsStep)) return;
  listenReset();
  if (!step(&ControlPanel::mailStep)) return;
  if (!step(&ControlPanel::retorioStep)) return;
  if (!step(&ControlPanel::cartoonStep)) return;
  listenReset();
  // The name is stored after one blank; the box shows it as stored, so its
  // own leading blanks are not stored again (they would grow with each save).
  QString name = userNameBox->text();
  while (name.startsWith(QLatin1Char(' '))) name.remove(0, 1);
  writeSetup(QStringLiteral("Name"), QStringLiteral(" ") + name);
  writeSetup(QStringLiteral("Greeting"), greetingBox->text());
  // The registration empties the character's command set itself, once the
  // new set is ready. Should it fail half way, the character gets its whole
  // old set back rather than keeping a part of the new one.
  {
    auto c = mainLink().character();
    std::vector<agent::AgentCommand> old;
    if (c) old = c->commands().all();
    try {
      mainLink().AddCommands();
    } catch (...) {
      if (c) {
        try {
          c->commands().removeAll();
          for (const agent::AgentCommand& a : old) c->commands().add(a.name, a.caption, a.voice, a.enabled, a.visible);
        } catch (...) {
          // The registration's own error is the one reported.
        }
      }
      throw;
    }
  }
  if (!self) return;
  if (!panelPasswordStep()) return;
  lockPasswordStep();
}

void ControlPanel::runSave(bool pleaseWait) {
  if (saveRunning_) {
    // Asked for again while a save runs (its pauses let the window's events
    // through): it runs once this one is through, on the window as it is
    // then, never inside it.
    saveAgain_ = saveAgain_.value_or(false) || pleaseWait;
    return;
  }
  QPointer<ControlPanel> self(this);
  saveRunning_ = true;
  saveButton->setEnabled(false);
  struct Done {
    QPointer<ControlPanel> p;
    ~Done() {
      if (!p) return;
      p->saveRunning_ = false;
      p->saveButton->setEnabled(true);
      // A save asked for meanwhile (also after this one failed).
      if (!p->saveAgain_) return;
      const bool again = *std::exchange(p->saveAgain_, std::nullopt);
      QTimer::singleShot(0, p, [self = p, again] {
        if (!self) return;
        if (again) self->save();
        else self->saveThisCommand();
      });
    }
  } done{self};
  if (voiceLockBox->Value() != 1) LockPasswordsChanged = false;
  if (protectPanelBox->Value() != 1) PanelPasswordChanged = false;
  std::optional<core::PleaseWait> wait;
  if (pleaseWait) {
    listenReset();
    wait.emplace();
    if (auto* w = core::PleaseWaitWindow::current()) {
      w->messageLabels[1]->setText(QStringLiteral("This may take a moment...Saving Options"));
      w->repaint();
    }
  }
  {
    // The settings file is replaced on a writer thread meanwhile (at 10,000
    // commands each replace held the window about 50 ms); every read sees
    // each write at once.
    platform::IniFile::WriteBehind behind;
    savechange();
    if (!self) return;
    addthelist();
    yieldEvents();
  }
  // The save is through only once all of it is on disk.
  waitForSettingsOnDisk();
}

void ControlPanel::save() {
  core::handled(QStringLiteral("frmOptions.XpBs1_Click"), [&] {
    if (!saveRunning_) BackupDone = false;
    runSave(true);  // after the running one, if any
  });
}

void ControlPanel::saveThisCommand() {
  core::handled(QStringLiteral("frmOptions.Command6_Click"), [&] { runSave(false); });
}

}  // namespace panel
