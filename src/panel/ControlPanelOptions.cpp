// The Control Panel's option boxes, the menu choices of the entry pages and
// the change handlers of its text boxes.
#include <QFile>
#include <iterator>

#include "agent/VoiceTable.h"
#include "controls/ChameleonButton.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/SetupWindow.h"
#include "core/TextNumbers.h"
#include "core/RegistryText.h"
#include "panel/MainLink.h"
#include "panel/PanelSettings.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace panel {

namespace {

const QString kRunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// Any nonzero box value is stored as "1", so a value of 2 would also count as on.
QString flag(int value) { return value == 0 ? QStringLiteral("0") : QStringLiteral("1"); }

// A plain option: its key follows its box.
void plain(const char* label, OptionBox* box, const char* key) {
  // The lambda borrows key and box by reference, so it depends on being run before plain returns.
  // The setting is written as soon as the box changes and does not wait for savechange.
  core::handled(QString::fromUtf8(label), [&] { writeSetup(QString::fromUtf8(key), flag(box->Value())); });
}

}  // namespace

// ---- menu choices (programs and keyboard pages) ----

void ControlPanel::programOnMenuYesToggled() {
  // Yes and No are two boxes for one answer, and each handler sets the other box to the opposite.
  // Ticking Yes stores "True" and sets No to 0; should that run the No handler, it finds its box
  // off, stores "True" again and sets Yes to 1, so the pair settles. The answer reaches the
  // settings file only when programsStep appends the record.
  core::handled(QStringLiteral("frmOptions.Check1_Click"), [&] {
    const bool on = programOnMenuYesBox->Value() != 0;
    ProgramOnMenu = on ? QStringLiteral("True") : QStringLiteral("False");
    programOnMenuNoBox->setValue(on ? 0 : 1);
  });
}
void ControlPanel::programOnMenuNoToggled() {
  core::handled(QStringLiteral("frmOptions.Check2_Click"), [&] {
    const bool on = programOnMenuNoBox->Value() != 0;
    // The sense is reversed here: No ticked means "False", No cleared means "True" and ticks Yes.
    // programsStep refuses to save while both boxes are still 0.
    ProgramOnMenu = on ? QStringLiteral("False") : QStringLiteral("True");
    programOnMenuYesBox->setValue(on ? 0 : 1);
  });
}
void ControlPanel::keyOnMenuYesToggled() {
  core::handled(QStringLiteral("frmOptions.Check4_Click"), [&] {
    const bool on = keyOnMenuYesBox->Value() != 0;
    KeyOnMenu = on ? QStringLiteral("True") : QStringLiteral("False");
    keyOnMenuNoBox->setValue(on ? 0 : 1);
  });
}
void ControlPanel::keyOnMenuNoToggled() {
  core::handled(QStringLiteral("frmOptions.Check3_Click"), [&] {
    const bool on = keyOnMenuNoBox->Value() != 0;
    KeyOnMenu = on ? QStringLiteral("False") : QStringLiteral("True");
    keyOnMenuYesBox->setValue(on ? 0 : 1);
  });
}

// ---- options ----

void ControlPanel::playGreetingToggled() { plain("frmOptions.Check5_Click", playGreetingBox, "PlayGreeting"); }
void ControlPanel::showOptionsAtStartToggled() { plain("frmOptions.Check6_Click", showOptionsAtStartBox, "Showoptions"); }
void ControlPanel::hideBalloonToggled() { plain("frmOptions.Check9_Click", hideBalloonBox, "hideballon"); }
void ControlPanel::ignoreSpecialCharactersToggled() { plain("frmOptions.Check11_Click", ignoreSpecialCharactersBox, "ignorechr"); }
void ControlPanel::checkMailAtStartupToggled() { plain("frmOptions.Check12_Click", checkMailAtStartupBox, "checkmails"); }
void ControlPanel::shutdownCommandToggled() { plain("frmOptions.Check13_Click", shutdownCommandBox, "enableshutdown"); }
void ControlPanel::hideMainMenuToggled() { plain("frmOptions.Check14_Click", hideMainMenuBox, "mainmin"); }
void ControlPanel::disableHelpPromptsToggled() { plain("frmOptions.Check18_Click", disableHelpPromptsBox, "Helpprompts"); }

void ControlPanel::runAtStartupToggled() {
  core::handled(QStringLiteral("frmOptions.Check7_Click"), [&] {
    MailSettingsChanged = true;
    if (runAtStartupBox->Value() != 0) {
      writeSetup(QStringLiteral("Load on winstart"), QStringLiteral("1"));
      // The running program, quoted when its path holds blanks.
      QString program = platform::siblingProgram(QStringLiteral("kelmori.exe"));
      // Without quotes Windows could end the program name at the first blank: C:\My
      // Apps\kelmori.exe might be tried as C:\My with the rest as arguments.
      if (program.contains(QLatin1Char(' '))) program = QLatin1Char('"') + program + QLatin1Char('"');
      core::RegistryText::SaveRegString(platform::HKEY_CURRENT_USER, kRunKey, QStringLiteral("kelmori"), program);
    } else {
      writeSetup(QStringLiteral("Load on winstart"), QStringLiteral("0"));
      // An empty answer is taken as no entry, so the delete is skipped when there is nothing to
      // remove.
      if (!core::RegistryText::GetRegString(platform::HKEY_CURRENT_USER, kRunKey, QStringLiteral("kelmori")).isEmpty())
        core::RegistryText::DeleteRegValue(platform::HKEY_CURRENT_USER, kRunKey, QStringLiteral("kelmori"));
    }
  });
}

void ControlPanel::checkMailToggled() {
  core::handled(QStringLiteral("frmOptions.Check8_Click"), [&] {
    const bool on = checkMailBox->Value() != 0;
    // The switch is stored at once, while server, user, password and interval wait for mailStep,
    // which does nothing while this box is 0.
    writeSetup(QStringLiteral("checkpop"), flag(checkMailBox->Value()));
    for (QWidget* w : std::initializer_list<QWidget*>{popServerLabel, popServerBox, mailUserLabel, mailUserBox, mailPasswordLabel, mailPasswordBox, mailIntervalLabel, mailIntervalBox,
                                                      mailIntervalSpin, mailMinutesLabel, checkMailAtStartupBox})
      w->setEnabled(on);
  });
}

void ControlPanel::voiceLockToggled() {
  core::handled(QStringLiteral("frmOptions.Check10_Click"), [&] {
    // Switching off is written to the settings at once. Switching on only opens the boxes and
    // leaves the rest to lockPasswordStep, which writes syspassenabled "1" in the same change as
    // the typed passwords, so the lock is not turned on here before its passwords are known.
    // Values other than 0 and 1 do nothing.
    const int v = voiceLockBox->Value();
    if (v == 0) {
      LockPasswordsChanged = false;
      lockTextPasswordLabel->setEnabled(false);
      lockVoicePasswordLabel->setEnabled(false);
      lockTextPasswordBox->clear();
      lockVoicePasswordBox->clear();
      lockTextPasswordBox->setEnabled(false);
      lockVoicePasswordBox->setEnabled(false);
      writeSetup(QStringLiteral("syspassenabled"), QStringLiteral("0"));
      // A single blank stands for no password: storedPresent trims what it reads, so " " counts as
      // absent and both passwords must be typed anew when the box is ticked again.
      writeSetup(QStringLiteral("systextpass"), QStringLiteral(" "));
      writeSetup(QStringLiteral("sysvoicepass"), QStringLiteral(" "));
    } else if (v == 1) {
      LockPasswordsChanged = true;
      for (QWidget* w : std::initializer_list<QWidget*>{lockTextPasswordLabel, lockVoicePasswordLabel, lockTextPasswordBox, lockVoicePasswordBox}) w->setEnabled(true);
    }
  });
}

void ControlPanel::protectPanelToggled() {
  core::handled(QStringLiteral("frmOptions.Check19_Click"), [&] {
    // Same pattern as the voice lock, with one password: off is written now, on is left to
    // panelPasswordStep, which stores a typed sysklpass before it sets sysklpassenabled.
    const int v = protectPanelBox->Value();
    if (v == 0) {
      PanelPasswordChanged = false;
      panelPasswordLabel->setEnabled(false);
      panelPasswordBox->clear();
      panelPasswordBox->setEnabled(false);
      writeSetup(QStringLiteral("sysklpassenabled"), QStringLiteral("0"));
      writeSetup(QStringLiteral("sysklpass"), QStringLiteral(" "));
    } else if (v == 1) {
      PanelPasswordChanged = true;
      panelPasswordLabel->setEnabled(true);
      panelPasswordBox->setEnabled(true);
    }
  });
}

void ControlPanel::continuousListeningToggled() {
  core::handled(QStringLiteral("frmOptions.Check15_Click"), [&] {
    auto& link = mainLink();
    auto& app = core::appState();
    if (continuousListeningBox->Value() != 0) {
      link.showListeningIcons(true);
      writeSetup(QStringLiteral("listenalways"), QStringLiteral("1"));
      // Continuous listening overrides the hide-balloon option: the stored key is set to 0, and
      // the box is cleared and disabled so that the user cannot tick it meanwhile.
      writeSetup(QStringLiteral("hideballon"), QStringLiteral("0"));
      app.ContinuousListening = true;
      link.setListenTimer(true);
      hideBalloonBox->setValue(0);
      hideBalloonBox->setEnabled(false);
      // The two voice commands need a loaded main window and a character. Without them the icons,
      // settings, flag and timer are still changed.
      if (core::appState().MainWindowLoaded) {
        if (auto c = link.character()) {
          c->commands().add(QStringLiteral("startlisten"), QStringLiteral("Start Listen Mode"),
                            QStringLiteral("[start listening...] [start listen mode]"), true, true);
          c->commands().add(QStringLiteral("stoplisten"), QStringLiteral("Stop Listen Mode"),
                            QStringLiteral("[stop listening...] [stop listen mode]"), true, true);
        }
      }
    } else {
      link.showListeningIcons(false);
      writeSetup(QStringLiteral("listenalways"), QStringLiteral("0"));
      app.ContinuousListening = false;
      link.setListenTimer(false);
      // Off on purpose: nothing said until listening is back counts.
      if (auto c = link.character()) c->forgetHeard();
      // The box can be used again but stays clear, because this handler keeps no earlier choice to
      // restore.
      hideBalloonBox->setEnabled(true);
      if (core::appState().MainWindowLoaded) {
        if (auto c = link.character()) {
          // Removal goes by name, so these names must match the ones added in the branch above.
          c->commands().remove(QStringLiteral("startlisten"));
          c->commands().remove(QStringLiteral("stoplisten"));
        }
      }
    }
  });
}

void ControlPanel::multiUserToggled() {
  core::handled(QStringLiteral("frmOptions.Check16_Click"), [&] {
    // Two files carry the switch, the main one and the user's own. Turning it off changes only the
    // main one; the user's file stays as it is.
    const QString mainFile = platform::programFile(QStringLiteral("kelmori.ini"));
    if (multiUserBox->Value() == 0) {
      writeKey(QStringLiteral("Setup"), QStringLiteral("multiuser"), QStringLiteral("0"), mainFile);
      return;
    }
    // What multi-user mode starts with is made before the switch is stored:
    // a switch stored without the user's files would fail every later start.
    const QString user = core::Utilities::UserName();
    const QString folder = platform::programFolder();
    const QString userFile = core::userSettingsFile(folder, user);
    // Remembers whether this click creates the files: existing ones are kept, and the restart
    // notice is spoken only for new ones.
    const bool made = !core::Utilities::FileExists(userFile);
    if (made) {
      try {
        core::makeUserFiles(folder, user);
      } catch (...) {
        // The box goes back to off before the message opens, so the panel shows the mode that
        // still holds. The rethrow leaves before either file gets the switch and hands the error
        // to core::handled.
        multiUserBox->setValue(0);
        platform::service<platform::Dialogs>().message(
            QStringLiteral("Multi user mode could not be set up: your own settings could not be made in the "
                           "folder \"users\" of kelmora's folder. Kelmora stays in single user mode."),
            QStringLiteral("Multi User Mode"), platform::Buttons::Ok, platform::Icon::Exclamation);
        throw;
      }
    }
    // The user's file comes first: if this write throws, the switch in the main file is left as it
    // was.
    writeKey(QStringLiteral("Setup"), QStringLiteral("multiuser"), QStringLiteral("1"), userFile);
    writeKey(QStringLiteral("Setup"), QStringLiteral("multiuser"), QStringLiteral("1"), mainFile);
    // The user name is put directly before the file name: anna gives annadictation.dat.
    dictationFileBox->setText(user + QStringLiteral("dictation.dat"));
    if (!made) return;
    if (auto c = mainLink().character()) {
      if (!c->visible()) c->show();
      // Speech and play requests are stopped first, so the notice is not held up behind them.
      c->stopAll(QStringLiteral("Speak"));
      c->stopAll(QStringLiteral("Play"));
      c->speak(QStringLiteral("Multi user mode will take effect after you restart kelmora."));
    }
  });
}

void ControlPanel::personalityToggled() {
  core::handled(QStringLiteral("frmOptions.Check17_Click"), [&] {
    const bool on = personalityBox->Value() != 0;
    writeSetup(QStringLiteral("personality"), flag(personalityBox->Value()));
    mainLink().setChatterTimer(on);
  });
}

// ---- change handlers ----

void ControlPanel::programPathChanged() {
  for (QWidget* w :
       std::initializer_list<QWidget*>{programOnMenuYesBox, programOnMenuNoBox, programPhraseBox, programPhraseExample, programPhraseLabel, programOnMenuLabel, programNameBox, programNameLabel, dropFrame})
    w->setEnabled(true);
}

void ControlPanel::cartoonTitleChanged() {
  // Only opens the phrase box; emptying the title does not close it again. cartoonStep disables it
  // after a record is saved.
  if (!cartoonTitleBox->text().isEmpty()) cartoonPhraseBox->setEnabled(true);
}

void ControlPanel::lockTextPasswordChanged() {
  // Tells typed text from an untouched box. lockPasswordStep hashes the box only when this is set
  // and the text is not empty; an untouched box falls back on the stored password, and one typed
  // in and then emptied counts as missing.
  lockTextPasswordTyped_ = true;
  LockPasswordsChanged = true;
}
void ControlPanel::lockVoicePasswordChanged() {
  // The voice password has its own mark, so one of the two can be replaced while the other keeps
  // its stored value.
  lockVoicePasswordTyped_ = true;
  LockPasswordsChanged = true;
}
void ControlPanel::panelPasswordChanged() {
  panelPasswordTyped_ = true;
  PanelPasswordChanged = true;
}
void ControlPanel::popServerChanged() { MailSettingsChanged = true; }
void ControlPanel::mailUserChanged() { MailSettingsChanged = true; }
void ControlPanel::mailPasswordChanged() {
  mailPasswordTyped_ = true;
  MailSettingsChanged = true;
}
void ControlPanel::mailIntervalChanged() {
  core::handled(QStringLiteral("frmOptions.Text20_Change"), [&] {
    // Just the exact text "0" becomes "1". An empty box is let through, as it occurs while a
    // number is being replaced, and mailStep refuses it at the save.
    if (mailIntervalBox->text() == QLatin1String("0")) mailIntervalBox->setText(QStringLiteral("1"));
    MailSettingsChanged = true;
  });
}

void ControlPanel::listenIntervalChanged() {
  core::handled(QStringLiteral("frmOptions.Slider4_Change"), [&] {
    writeSetup(QStringLiteral("listeninterval"), QString::number(listenIntervalSlider->value()));
    // The interval is read back from the settings and converted, so the timer gets the value as
    // stored and not the slider's own number.
    mainLink().setListenInterval(core::CLng(readSetup(QStringLiteral("listeninterval"))));
  });
}

}  // namespace panel
