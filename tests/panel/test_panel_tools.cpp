// The Control Panel's page tools: the spoken-reply preview and reset, the
// cartoon script browser, "Create Cartoon Script", the cartoon links, the
// mouse recorder button, and the programs page's Browse and drop box.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "commands/CommandStore.h"
#include "platform/Launcher.h"
#include "support/PanelFixture.h"

using namespace paneltest;
using testing_support::writeAll;

namespace {

class PanelTools : public PanelFixture {
 protected:
  PanelTools() { writeIni(fullSettings()); }
  panel::ControlPanel& ready() {
    auto& p = panel();
    host->runQueue();
    host->clearLog();
    spoken();
    return p;
  }
  // The character's "Speak" lines of the log, with their settings.
  QStringList speakLines() const {
    QStringList out;
    for (const QString& l : host->log())
      if (l.contains(QStringLiteral("\tSpeak\t"))) out << l;
    return out;
  }
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  platform::ScopedService<platform::Launcher> launcherGuard{launcher};
};

struct PreviewCase {
  const char* name;
  const char* animation;
  const char* reply;
  const char* tone;
  const char* played;  // the animation played
  const char* said;    // a substring of the Speak line, or "" for none
};

const PreviewCase kPreviews[] = {
    {"WhisperedReply", "Wave", "Hello", "Whisper", "Wave", "Hello\tvol=65535 spd=156 pit=50 chr=Whisper"},
    {"MonotoneReply", "Wave", "Hi there", "Monotone", "Wave", "Hi there\tvol=65535 spd=156 pit=50 chr=Monotone"},
    {"EmptyReplyPlaysOnly", "Wave", "", "Normal", "Wave", ""},
    {"UnknownToneSaysNothing", "Wave", "Hello", "Loud", "Wave", ""},
    {"NoAnimationAsksForOne", "", "Hello", "Normal", "Think", "You Must select a animation to play."},
};

TEST_F(PanelTools, ReplyPreviewUsesThePagesVoiceSettings) {
  auto& p = ready();
  for (const PreviewCase& c : kPreviews) {
    SCOPED_TRACE(c.name);
    host->clearLog();
    const qsizetype playedBefore = host->played().size();
    p.retorioAnimationBox->setCurrentText(QString::fromUtf8(c.animation));
    p.retorioReplyBox->setPlainText(QString::fromUtf8(c.reply));
    p.retorioToneBox->setCurrentText(QString::fromUtf8(c.tone));
    p.retorioPreviewButton->click();
    host->runQueue();
    EXPECT_EQ(host->played().mid(playedBefore), QStringList{QString::fromUtf8(c.played)});
    const QStringList said = speakLines();
    if (*c.said) {
      ASSERT_EQ(said.size(), 1);
      EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.said))) << said[0].toStdString();
    } else {
      EXPECT_TRUE(said.isEmpty());
    }
  }
  // The reset brings the page back to its design values; nothing is stored.
  const QByteArray before = testing_support::readAll(ini());
  p.retorioPhraseBox->setText(QStringLiteral("[how do you do]"));
  p.retorioVolumeSlider->setValue(100);
  p.retorioPitchSlider->setValue(300);
  p.retorioSpeedSlider->setValue(60);
  p.retorioOnMenuBox->setCurrentText(QStringLiteral("Yes"));
  p.retorioDefaultsButton->click();
  EXPECT_TRUE(p.retorioPhraseBox->text().isEmpty());
  EXPECT_TRUE(p.retorioReplyBox->toPlainText().isEmpty());
  EXPECT_EQ(p.retorioVolumeSlider->value(), 65535);
  EXPECT_EQ(p.retorioPitchSlider->value(), 50);
  EXPECT_EQ(p.retorioSpeedSlider->value(), 156);
  EXPECT_EQ(p.retorioToneBox->currentText(), QStringLiteral("Normal"));
  EXPECT_EQ(p.retorioOnMenuBox->currentText(), QStringLiteral("No"));
  EXPECT_EQ(p.retorioAnimationBox->currentText(), QStringLiteral("RestPose"));
  EXPECT_EQ(testing_support::readAll(ini()), before);
  EXPECT_EQ(p.retoriosList->count(), 1);
}

TEST_F(PanelTools, BrowsingFillsThePathBoxesAndCancelKeepsThem) {
  auto& p = ready();
  const QString script = folder.file(QStringLiteral("scripts/show.ztk"));
  p.cartoonFileBox->setText(QStringLiteral("kept.ztk"));
  dialogs->cancel();
  p.browseCartoonScripts();
  EXPECT_EQ(p.cartoonFileBox->text(), QStringLiteral("kept.ztk"));
  dialogs->type(script);
  p.browseCartoonScripts();
  EXPECT_EQ(p.cartoonFileBox->text(), script);
  EXPECT_EQ(p.fileDialog.InitDir, folder.file(QStringLiteral("scripts")));

  // Programs page: a typed path stays on Cancel; a chosen file replaces it
  // and the command fields open.
  p.programPathBox->setText(QStringLiteral("typed"));
  dialogs->cancel();
  p.browseForProgram();
  EXPECT_EQ(p.programPathBox->text(), QStringLiteral("typed"));
  p.clearall();
  EXPECT_FALSE(p.programPhraseBox->isEnabled());
  dialogs->type(QStringLiteral("/usr/bin/env"));
  p.browseForProgram();
  EXPECT_EQ(p.programPathBox->text(), QStringLiteral("/usr/bin/env"));
  EXPECT_TRUE(p.programPhraseBox->isEnabled());
  EXPECT_TRUE(p.programNameBox->isEnabled());
}

// Dropping files on the drop box, the way a file manager does.
TEST_F(PanelTools, DroppedFolderFillsThePathAndLocksTheDropBoxUntilClear) {
  auto& p = ready();
  const QString dropped = folder.file(QStringLiteral("scripts"));
  auto drop = [&](QMimeData* data) {
    QWidget* target = p.dropList->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropEvent(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    EXPECT_EQ(dropEvent.dropAction(), Qt::IgnoreAction);  // nothing moved or copied
    return true;
  };
  QMimeData text;
  text.setText(QStringLiteral("just words"));
  EXPECT_FALSE(drop(&text));
  EXPECT_TRUE(p.programPathBox->text().isEmpty());

  p.programNameBox->setText(QStringLiteral("kept name"));
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(folder.file(QStringLiteral("kelmori.ini")))});
  EXPECT_TRUE(drop(&files));
  EXPECT_EQ(p.programPathBox->text(), dropped);
  ASSERT_EQ(p.dropList->count(), 1);
  EXPECT_EQ(p.dropList->item(0)->text(), dropped);
  EXPECT_FALSE(p.dropList->isEnabled());
  EXPECT_TRUE(p.programPhraseBox->isEnabled());
  EXPECT_EQ(p.programNameBox->text(), QStringLiteral("kept name"));
  // A disabled drop box takes no further drop; "Clear" makes it ready again.
  EXPECT_FALSE(drop(&files));
  p.clearEntries();
  EXPECT_TRUE(p.dropList->isEnabled());
  EXPECT_EQ(p.dropList->count(), 0);
  EXPECT_TRUE(drop(&files));
}

// An Internet shortcut is refused as a program, also when its path holds a
// blank and is quoted before the check.
TEST_F(PanelTools, InternetShortcutIsRefusedWhateverItsPath) {
  auto& p = ready();
  setKey(QStringLiteral("Helpprompts"), QStringLiteral("0"));
  for (const QString& name : {QStringLiteral("news.url"), QStringLiteral("my links/News.URL")}) {
    SCOPED_TRACE(name.toStdString());
    const QString path = folder.file(name);
    writeAll(path, "[InternetShortcut]\r\nURL=http://news.example.org/\r\n");
    p.programPathBox->setText(path);
    p.programPhraseBox->setText(QStringLiteral("[read news]"));
    p.programNameBox->setText(QStringLiteral("News"));
    p.save();
    host->runQueue();
    EXPECT_EQ(commands::CommandStore(ini()).count(commands::Section::Programs), 2);
    EXPECT_TRUE(spoken().join(u'\n').contains(QStringLiteral("I an unable to process this U R L link")));
  }
}

TEST_F(PanelTools, CartoonEditorLinksAndMouseRecorder) {
  auto& p = ready();
  link->setListenTimer(true);
  link->setChatterTimer(true);
  core::appState().ContinuousListening = true;
  p.show();
  p.createCartoonScript();
  host->runQueue();
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("program"));
  EXPECT_TRUE(launcher->calls[0].program.endsWith(QStringLiteral("Zantor")));
  EXPECT_TRUE(launcher->calls[0].arguments.isEmpty());
  EXPECT_TRUE(p.isMinimized());
  EXPECT_FALSE(link->character()->visible());
  EXPECT_FALSE(core::appState().ContinuousListening);
  EXPECT_FALSE(link->listenTimer);
  EXPECT_FALSE(link->chatterTimer);
  EXPECT_TRUE(spoken().join(u'\n').contains(QStringLiteral("While you are making a cartoon script")));
  // The cartoons' voices are no commands when listening is back.
  EXPECT_TRUE(host->log().join(u'\n').contains(QStringLiteral("\tForgetHeard")));

  // Both links open the product's home page.
  p.uploadCartoonScript();
  p.downloadCartoonScripts();
  ASSERT_EQ(launcher->calls.size(), 3u);
  EXPECT_EQ(launcher->calls[1].kind, QStringLiteral("document"));
  EXPECT_EQ(launcher->calls[1].program, launcher->calls[2].program);

  // The mouse recorder opens by name; without one the user is told.
  if (!core::formProvided(QStringLiteral("Form15"))) {
    p.startMouseRecording();
    EXPECT_EQ(dialogs->messages().back(), QStringLiteral("The mouse recorder is not part of this build."));
  }
  core::provideForm(QStringLiteral("Form15"), [] {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("Form15"));
    return w;
  });
  p.startMouseRecording();
  EXPECT_NE(core::loadedForm(QStringLiteral("Form15")), nullptr);
}

}  // namespace
