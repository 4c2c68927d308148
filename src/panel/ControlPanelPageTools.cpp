// The Control Panel's page tools: the spoken-reply preview and its reset,
// the cartoon script browser and "Create Cartoon Script", the cartoon web
// links, "Start New Recording" (the mouse recorder), and the programs page's
// "Browse" and drop box.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "agent/SpeechText.h"
#include "character/MainWindow.h"
#include "controls/ChameleonButton.h"
#include "controls/XpButton.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "panel/CartoonEditorLaunch.h"
#include "panel/MainLink.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace panel {

// ---- spoken replies ----

void ControlPanel::resetRetorioSettings() {
  // retorioStep restores the same values after a save, apart from the tone, which it leaves alone;
  // a changed default has to be changed in both.
  core::handled(QStringLiteral("frmOptions.Command11_Click"), [&] {
    retorioPhraseBox->clear();
    retorioReplyBox->clear();
    retorioOnMenuBox->setCurrentText(QStringLiteral("No"));
    retorioAnimationBox->setCurrentText(QStringLiteral("RestPose"));
    retorioToneBox->setCurrentText(QStringLiteral("Normal"));
    retorioVolumeSlider->setValue(65535);
    retorioPitchSlider->setValue(50);
    retorioSpeedSlider->setValue(156);
  });
}

void ControlPanel::previewRetorio() {
  core::handled(QStringLiteral("frmOptions.Command29_Click"), [&] {
    auto c = mainLink().character();
    if (!c) return;
    if (retorioAnimationBox->currentText().isEmpty()) {
      c->play(QStringLiteral("Think"));
      c->speak(QStringLiteral("You Must select a animation to play."));
      return;
    }
    if (!c->visible()) c->show();
    // Stops what the character is doing, so that a second click starts the new preview instead of
    // waiting behind the last one.
    c->stop();
    c->play(retorioAnimationBox->currentText());
    const QString reply = retorioReplyBox->toPlainText();
    if (reply.isEmpty()) return;
    const QString tone = retorioToneBox->currentText();
    // Only these three tones are spoken. With an empty or other tone the animation has already
    // been started, and the preview ends there.
    if (tone != QLatin1String("Normal") && tone != QLatin1String("Monotone") && tone != QLatin1String("Whisper"))
      return;
    // The arguments go volume, speed, pitch, then tone, whereas the record in retorioStep holds
    // volume, pitch, speed. With the defaults they are 65535, 156, 50 and Normal.
    c->speak(agent::speechTagPrefix(QString::number(retorioVolumeSlider->value()), QString::number(retorioSpeedSlider->value()),
                                    QString::number(retorioPitchSlider->value()), tone) +
             reply);
  });
}

// ---- cartoon scripts ----

void ControlPanel::browseCartoonScripts() {
  core::handled(QStringLiteral("frmOptions.chameleonButton14_Click"), [&] {
    // fileDialog is shared with browseForProgram, which sets no folder of its own and so starts
    // from the one left here.
    fileDialog.InitDir = platform::programFolder() + QStringLiteral("/scripts");
    fileDialog.FileName = QStringLiteral("*.ztk");
    const QString chosen = platform::service<platform::Dialogs>().openFile(
        QStringLiteral("Open File"), fileDialog.InitDir, QStringLiteral("Script Files (*.ztk)"));
    // With no file chosen the box keeps its earlier text. Setting the text also works while
    // cartoonFileBox is disabled, as cartoonStep leaves it after a save.
    if (!chosen.isEmpty()) {
      fileDialog.FileName = chosen;
      cartoonFileBox->setText(chosen);
    }
    update();
  });
}

void ControlPanel::createCartoonScript() {
  core::handled(QStringLiteral("frmOptions.chameleonButton15_Click"), [&] {
    // The editor is started before the panel is minimized; if starting it throws, the panel stays
    // as it is.
    startCartoonEditor(QStringLiteral("frmOptions.chameleonButton15_Click"));
    showMinimized();
  });
}

void ControlPanel::uploadCartoonScript() {
  core::handled(QStringLiteral("frmOptions.Label17_Click"), [&] {
    // Upload and download open the same page. Events are processed afterwards so that the panel
    // can repaint before the handler returns.
    platform::service<platform::Launcher>().openDocument(character::MainWindow::webSite());
    QCoreApplication::processEvents();
  });
}

void ControlPanel::downloadCartoonScripts() {
  core::handled(QStringLiteral("frmOptions.Label18_Click"), [&] {
    platform::service<platform::Launcher>().openDocument(character::MainWindow::webSite());
    QCoreApplication::processEvents();
  });
}

// ---- mouse scripts ----

void ControlPanel::startMouseRecording() {
  // The recorder may not be part of this build: the user learns why nothing
  // opens.
  if (!core::formProvided(QStringLiteral("Form15"))) {
    platform::service<platform::Dialogs>().message(QStringLiteral("The mouse recorder is not part of this build."),
                                                   platform::kAppTitle, platform::Buttons::Ok,
                                                   platform::Icon::Exclamation);
    return;
  }
  core::loadForm(QStringLiteral("Form15"));
}

// ---- programs page: browse and drop ----

void ControlPanel::browseForProgram() {
  core::handled(QStringLiteral("frmOptions.chameleonButton1_Click"), [&] {
    fileDialog.FileName = QStringLiteral("*.*");
    const QString chosen =
        platform::service<platform::Dialogs>().openFile(QStringLiteral("Open File"), fileDialog.InitDir, QStringLiteral("*.*"));
    if (!chosen.isEmpty()) {
      fileDialog.FileName = chosen;
      programPathBox->setText(chosen);
    }
    update();
  });
}

void ControlPanel::takeDroppedFiles(const QStringList& paths) {
  // The second argument is a function that supplies the handler's arguments as one text, for
  // example C:/a.exe;C:/b.exe.
  core::handled(QStringLiteral("frmOptions.List1_OLEDragDrop(Data,Effect,Button,Shift,x,y)"),
                [&] { return core::Args::single(paths.join(QLatin1Char(';'))); }, [&] {
    // Only local files and folders are taken; the page holds one path, the
    // first one dropped.
    if (paths.isEmpty()) return;
    // An empty list has already returned, which matters because dropEvent emits one when nothing
    // local was dropped; the box and the list then keep their content.
    programPathBox->clear();
    dropList->clear();
    dropList->addItem(paths.first());
    programPathBox->setText(paths.first());
    // One path at a time: a disabled list refuses further drags until it is enabled again, as
    // programsStep does after saving.
    dropList->setEnabled(false);
    // The same widgets as in programPathChanged. After a save programsStep disables them again,
    // except dropFrame.
    for (QWidget* w :
         std::initializer_list<QWidget*>{programOnMenuYesBox, programOnMenuNoBox, programPhraseBox, programPhraseExample, programPhraseLabel, programOnMenuLabel, programNameBox, programNameLabel, dropFrame})
      w->setEnabled(true);
  });
}

// The drop box takes local files and folders (their paths, not resolved);
// the dragged file is neither moved nor copied.
bool DropList::acceptsDrop(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  // One local entry is enough. A drag holding a web address and C:/a.exe is accepted, and
  // dropEvent later keeps only C:/a.exe.
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) return true;
  return false;
}

void DropList::dragEnterEvent(QDragEnterEvent* event) {
  if (isEnabled() && acceptsDrop(event->mimeData())) {
    // The link action is set explicitly, since the source may propose a move and the box only
    // wants the path.
    event->setDropAction(Qt::LinkAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DropList::dragMoveEvent(QDragMoveEvent* event) {
  // Same test as on entry, so the cursor does not promise a drop that dragEnterEvent would refuse.
  if (isEnabled() && acceptsDrop(event->mimeData())) {
    event->setDropAction(Qt::LinkAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DropList::dropEvent(QDropEvent* event) {
  QStringList paths;
  if (event->mimeData())
    for (const QUrl& u : event->mimeData()->urls())
      if (u.isLocalFile()) paths << u.toLocalFile();
  // IgnoreAction tells the source that no move took place, so it has no reason to delete its file;
  // accept still marks the drop as handled.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  // Emitted last, once the event is settled; connectPageTools leads it to takeDroppedFiles.
  emit filesDropped(paths);
}

// Needs the page's widgets to exist and should run once per panel: connect adds a further
// connection on each call, so a second run would handle each click twice.
void ControlPanel::connectPageTools() {
  connect(retorioDefaultsButton, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command11_Click"), [this] { resetRetorioSettings(); }));
  connect(retorioPreviewButton, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command29_Click"), [this] { previewRetorio(); }));
  connect(browseScriptsButton, &controls::ChameleonButton::Click, this,
          core::guardedSlot(QStringLiteral("frmOptions.chameleonButton14_Click"), this,
                            &ControlPanel::browseCartoonScripts));
  connect(createScriptButton, &controls::ChameleonButton::Click, this,
          core::guardedSlot(QStringLiteral("frmOptions.chameleonButton15_Click"), this,
                            &ControlPanel::createCartoonScript));
  connect(browseProgramButton, &controls::ChameleonButton::Click, this,
          core::guardedSlot(QStringLiteral("frmOptions.chameleonButton1_Click"), this,
                            &ControlPanel::browseForProgram));
  // The two links click on the mouse's release (eventFilter).
  uploadScriptLink->installEventFilter(this);
  downloadScriptsLink->installEventFilter(this);
  connect(startRecordingButton, &controls::XpButton::Click, this,
          core::guardedSlot(QStringLiteral("frmOptions.XpBs2_Click"), this, &ControlPanel::startMouseRecording));
  connect(dropList, &DropList::filesDropped, this,
          core::guardedSlot(QStringLiteral("frmOptions.List1_OLEDragDrop(Data,Effect,Button,Shift,x,y)"), this,
                            &ControlPanel::takeDroppedFiles));
}

}  // namespace panel
