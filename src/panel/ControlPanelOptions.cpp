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
#include "core/VbConvert.h"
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

QString flag(int value) { return value == 0 ? QStringLiteral("0") : QStringLiteral("1"); }

// A plain option: its key follows its box.
void plain(const char* label, OptionBox* box, const char* key) {
  core::handled(QString::fromUtf8(label), [&] { writeSetup(QString::fromUtf8(key), flag(box->Value())); });
}

}  // namespace

// ---- menu choices (programs and keyboard pages) ----

void ControlPanel::programOnMenuYesToggled() {
  core::handled(QStringLiteral("frmOptions.Check1_Click"), [&] {
    const bool on = programOnMenuYesBox->Value() != 0;
    ProgramOnMenu = on ? QStringLiteral("True") : QStringLiteral("False");
    programOnMenuNoBox->setValue(on ? 0 : 1);
  });
}
void ControlPanel::programOnMenuNoToggled() {
  core::handled(QStringLiteral("frmOptions.Check2_Click"), [&] {
    const bool on = programOnMenuNoBox->Value() != 0;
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

void ControlPanel::Check5_Click() { plain("frmOptions.Check5_Click", Check5, "PlayGreeting"); }
void ControlPanel::Check6_Click() { plain("frmOptions.Check6_Click", Check6, "Showoptions"); }
void ControlPanel::Check9_Click() { plain("frmOptions.Check9_Click", Check9, "hideballon"); }
void ControlPanel::Check11_Click() { plain("frmOptions.Check11_Click", Check11, "ignorechr"); }
void ControlPanel::Check12_Click() { plain("frmOptions.Check12_Click", Check12, "checkmails"); }
void ControlPanel::Check13_Click() { plain("frmOptions.Check13_Click", Check13, "enableshutdown"); }
void ControlPanel::Check14_Click() { plain("frmOptions.Check14_Click", Check14, "mainmin"); }
void ControlPanel::Check18_Click() { plain("frmOptions.Check18_Click", Check18, "Helpprompts"); }

void ControlPanel::Check7_Click() {
  core::handled(QStringLiteral("frmOptions.Check7_Click"), [&] {
    MailSettingsChanged = true;
    if (Check7->Value() != 0) {
      writeSetup(QStringLiteral("Load on winstart"), QStringLiteral("1"));
      // The running program, quoted when its path holds blanks.
      QString program = platform::siblingProgram(QStringLiteral("kelmori.exe"));
      if (program.contains(QLatin1Char(' '))) program = QLatin1Char('"') + program + QLatin1Char('"');
      core::RegistryText::SaveRegString(platform::HKEY_CURRENT_USER, kRunKey, QStringLiteral("kelmori"), program);
    } else {
      writeSetup(QStringLiteral("Load on winstart"), QStringLiteral("0"));
      if (!core::RegistryText::GetRegString(platform::HKEY_CURRENT_USER, kRunKey, QStringLiteral("kelmori")).isEmpty())
        core::RegistryText::DeleteRegValue(platform::HKEY_CURRENT_USER, kRunKey, QStringLiteral("kelmori"));
    }
  });
}

void ControlPanel::Check8_Click() {
  core::handled(QStringLiteral("frmOptions.Check8_Click"), [&] {
    const bool on = Check8->Value() != 0;
    writeSetup(QStringLiteral("checkpop"), flag(Check8->Value()));
    for (QWidget* w : std::initializer_list<QWidget*>{Label6, Text8, Label9, Text9, Label8, Text19, Label10, Text20,
                                                      UpDown1, Label37, Check12})
      w->setEnabled(on);
  });
}

void ControlPanel::Check10_Click() {
  core::handled(QStringLiteral("frmOptions.Check10_Click"), [&] {
    const int v = Check10->Value();
    if (v == 0) {
      LockPasswordsChanged = false;
      Label43->setEnabled(false);
      Label44->setEnabled(false);
      Text7->clear();
      Text21->clear();
      Text7->setEnabled(false);
      Text21->setEnabled(false);
      writeSetup(QStringLiteral("syspassenabled"), QStringLiteral("0"));
      writeSetup(QStringLiteral("systextpass"), QStringLiteral(" "));
      writeSetup(QStringLiteral("sysvoicepass"), QStringLiteral(" "));
    } else if (v == 1) {
      LockPasswordsChanged = true;
      for (QWidget* w : std::initializer_list<QWidget*>{Label43, Label44, Text7, Text21}) w->setEnabled(true);
    }
  });
}

void ControlPanel::Check19_Click() {
  core::handled(QStringLiteral("frmOptions.Check19_Click"), [&] {
    const int v = Check19->Value();
    if (v == 0) {
      PanelPasswordChanged = false;
      Label22->setEnabled(false);
      Text31->clear();
      Text31->setEnabled(false);
      writeSetup(QStringLiteral("sysklpassenabled"), QStringLiteral("0"));
      writeSetup(QStringLiteral("sysklpass"), QStringLiteral(" "));
    } else if (v == 1) {
      PanelPasswordChanged = true;
      Label22->setEnabled(true);
      Text31->setEnabled(true);
    }
  });
}

void ControlPanel::Check15_Click() {
  core::handled(QStringLiteral("frmOptions.Check15_Click"), [&] {
    auto& link = mainLink();
    auto& app = core::appState();
    if (Check15->Value() != 0) {
      link.showListeningIcons(true);
      writeSetup(QStringLiteral("listenalways"), QStringLiteral("1"));
      writeSetup(QStringLiteral("hideballon"), QStringLiteral("0"));
      app.ContinuousListening = true;
      link.setListenTimer(true);
      Check9->setValue(0);
      Check9->setEnabled(false);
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
      Check9->setEnabled(true);
      if (core::appState().MainWindowLoaded) {
        if (auto c = link.character()) {
          c->commands().remove(QStringLiteral("startlisten"));
          c->commands().remove(QStringLiteral("stoplisten"));
        }
      }
    }
  });
}

void ControlPanel::Check16_Click() {
  core::handled(QStringLiteral("frmOptions.Check16_Click"), [&] {
    const QString mainFile = platform::programFile(QStringLiteral("kelmori.ini"));
    if (Check16->Value() == 0) {
      writeKey(QStringLiteral("Setup"), QStringLiteral("multiuser"), QStringLiteral("0"), mainFile);
      return;
    }
    // What multi-user mode starts with is made before the switch is stored:
    // a switch stored without the user's files would fail every later start.
    const QString user = core::Utilities::UserName();
    const QString folder = platform::programFolder();
    const QString userFile = core::userSettingsFile(folder, user);
    const bool made = !core::Utilities::FileExists(userFile);
    if (made) {
      try {
        core::makeUserFiles(folder, user);
      } catch (...) {
        Check16->setValue(0);
        platform::service<platform::Dialogs>().message(
            QStringLiteral("Multi user mode could not be set up: your own settings could not be made in the "
                           "folder \"users\" of kelmora's folder. Kelmora stays in single user mode."),
            QStringLiteral("Multi User Mode"), platform::Buttons::Ok, platform::Icon::Exclamation);
        throw;
      }
    }
    writeKey(QStringLiteral("Setup"), QStringLiteral("multiuser"), QStringLiteral("1"), userFile);
    writeKey(QStringLiteral("Setup"), QStringLiteral("multiuser"), QStringLiteral("1"), mainFile);
    dictationFileBox->setText(user + QStringLiteral("dictation.dat"));
    if (!made) return;
    if (auto c = mainLink().character()) {
      if (!c->visible()) c->show();
      c->stopAll(QStringLiteral("Speak"));
      c->stopAll(QStringLiteral("Play"));
      c->speak(QStringLiteral("Multi user mode will take effect after you restart kelmora."));
    }
  });
}

void ControlPanel::Check17_Click() {
  core::handled(QStringLiteral("frmOptions.Check17_Click"), [&] {
    const bool on = Check17->Value() != 0;
    writeSetup(QStringLiteral("personality"), flag(Check17->Value()));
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
  if (!cartoonTitleBox->text().isEmpty()) cartoonPhraseBox->setEnabled(true);
}

void ControlPanel::Text7_Change() {
  text7Edited_ = true;
  LockPasswordsChanged = true;
}
void ControlPanel::Text21_Change() {
  text21Edited_ = true;
  LockPasswordsChanged = true;
}
void ControlPanel::Text31_Change() {
  text31Edited_ = true;
  PanelPasswordChanged = true;
}
void ControlPanel::Text8_Change() { MailSettingsChanged = true; }
void ControlPanel::Text9_Change() { MailSettingsChanged = true; }
void ControlPanel::Text19_Change() {
  text19Edited_ = true;
  MailSettingsChanged = true;
}
void ControlPanel::Text20_Change() {
  core::handled(QStringLiteral("frmOptions.Text20_Change"), [&] {
    if (Text20->text() == QLatin1String("0")) Text20->setText(QStringLiteral("1"));
    MailSettingsChanged = true;
  });
}

void ControlPanel::Slider4_Change() {
  core::handled(QStringLiteral("frmOptions.Slider4_Change"), [&] {
    writeSetup(QStringLiteral("listeninterval"), QString::number(Slider4->value()));
    mainLink().setListenInterval(core::CLng(readSetup(QStringLiteral("listeninterval"))));
  });
}

}  // namespace panel
