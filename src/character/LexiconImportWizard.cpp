// The dictionary import wizard: teaches the dictation recogniser new words.
#include "character/LexiconImportWizard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "agent/Lexicon.h"
#include "character/MainWindow.h"
#include "character/DictationListener.h"
#include "character/DictationWindow.h"
#include "controls/XpBs.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "platform/WindowKeys.h"

namespace character {
namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, const QString& style) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  l->setStyleSheet(style);
  return l;
}

controls::XpBs* button(QWidget* parent, const char* name, const QString& caption, controls::OleColor back) {
  auto* b = new controls::XpBs(parent, QString::fromLatin1(name));
  b->setCaption(caption);
  b->setBackColor(back);
  b->setForeColor(controls::rgb(255, 255, 255));
  b->setAccessibleName(caption);
  b->setMinimumSize(260, 28);
  return b;
}

QString count(int n) { return (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n); }

}  // namespace

QString LexiconImportWizard::countsText(int loaded, int skipped, int errors) {
  return QStringLiteral("Loaded Words") + count(loaded) + QStringLiteral("; Skipped Words") + count(skipped) +
         QStringLiteral("; Errors ") + count(errors);
}

LexiconImportWizard::LexiconImportWizard() {
  setObjectName(QStringLiteral("Form17"));
  setWindowTitle(QStringLiteral("Kelmora - Lexicon Add-On"));
  platform::closeOnEscape(this);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  Label2 = label(this, "Label2", QStringLiteral("Welcome To The Dictionary Import Wizard"),
                 QStringLiteral("color: #c0c0c0; font-family: Tahoma; font-size: 11.25pt; font-weight: bold;"));
  Label2->setAlignment(Qt::AlignCenter);
  Label1 = label(this, "Label1",
                 QStringLiteral("Kelmora allows you to import pre-defined dictation dictionaries into the speech "
                                "engine. You can visit our web page to download more dictionaries."),
                 QStringLiteral("color: white;"));
  Label3 = label(this, "Label3",
                 QStringLiteral("A Dictionary has been selected! Click green button to begin processing."),
                 QStringLiteral("color: yellow;"));
  Label3->setVisible(false);
  XpBs1 = button(this, "XpBs1", QStringLiteral("Locate dictionary on hard drive"), controls::rgb(0, 0, 255));
  XpBs4 = button(this, "XpBs4", QStringLiteral("Download additional dictionarys"), controls::rgb(0, 0, 128));
  XpBs2 = button(this, "XpBs2", QStringLiteral("Begin importing selected dictionary"), controls::rgb(0, 128, 0));
  XpBs2->setVisible(false);
  XpBs3 = button(this, "XpBs3", QStringLiteral("Cancel"), controls::rgb(128, 0, 0));
  Text2 = new QLineEdit(this);
  Text2->setObjectName(QStringLiteral("Text2"));
  Text2->setAccessibleName(QStringLiteral("Selected dictionary"));
  Text2->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label2);
  layout->addWidget(Label1);
  layout->addWidget(Label3);
  for (QWidget* w : std::initializer_list<QWidget*>{XpBs1, XpBs2, XpBs4, XpBs3}) layout->addWidget(w);
  setTabOrder(XpBs1, XpBs2);
  setTabOrder(XpBs2, XpBs4);
  setTabOrder(XpBs4, XpBs3);

  connect(XpBs1, &controls::XpBs::Click, this, [this] { XpBs1_Click(); });
  connect(XpBs2, &controls::XpBs::Click, this, [this] { XpBs2_Click(); });
  connect(XpBs3, &controls::XpBs::Click, this, [this] { XpBs3_Click(); });
  connect(XpBs4, &controls::XpBs::Click, this, [this] { XpBs4_Click(); });
  Form_Load();
}

void LexiconImportWizard::Form_Load() {
  core::handled(QStringLiteral("Form17.Form_Load"), [this] { core::Language::Load_from_Lang_File(this); });
}

void LexiconImportWizard::XpBs1_Click() {
  core::handled(QStringLiteral("Form17.XpBs1_Click"), [this] {
    QPointer<LexiconImportWizard> self(this);
    const QString chosen = platform::service<platform::Dialogs>().openFile(
        QStringLiteral("Open"), platform::programFolder(), QStringLiteral("Dictionaries (*.lex)"));
    if (!self) return;
    // Cancelled, or a file whose name is the filter itself.
    if (chosen.isEmpty() || QFileInfo(chosen).fileName() == u"*.lex") return;
    Text2->setText(chosen);
    XpBs2->setVisible(true);
    XpBs1->setVisible(false);
    Label3->setVisible(true);
    repaint();
  });
}

void LexiconImportWizard::XpBs2_Click() {
  core::handled(QStringLiteral("Form17.XpBs2_Click"), [this] {
    QPointer<LexiconImportWizard> self(this);
    agent::LexiconWords added;
    agent::LexiconImport counts;
    try {
      counts = agent::Lexicon::importFile(Text2->text(), agent::Lexicon::userDictionaryPath(platform::programFolder()),
                                          &added);
    } catch (const std::exception& e) {
      // Refused: the user is told, the window stays as it is.
      const QString why = QString::fromStdString(e.what());
      platform::service<platform::Dialogs>().message(QStringLiteral("The dictionary was not imported: %1.").arg(why),
                                                     platform::kAppTitle, platform::Buttons::Ok,
                                                     platform::Icon::Exclamation);
      core::raise(75, QStringLiteral("Path/File access error: %1").arg(why));
    }
    // A running dictation recogniser knows the words at once.
    if (auto* dictation = dynamic_cast<DictationWindow*>(core::loadedForm(QStringLiteral("frmMain"))))
      dictation->spchRecognizer->addWords(added);
    platform::service<platform::Dialogs>().message(countsText(counts.loaded, counts.skipped, counts.errors),
                                                   platform::kAppTitle, platform::Buttons::Ok,
                                                   platform::Icon::None);
    if (self) close();
  });
}

void LexiconImportWizard::XpBs3_Click() {
  core::handled(QStringLiteral("Form17.XpBs3_Click"), [this] { close(); });
}

void LexiconImportWizard::XpBs4_Click() {
  core::handled(QStringLiteral("Form17.XpBs4_Click"), [] {
    platform::service<platform::Launcher>().openDocument(MainWindow::webSite() +
                                                         QStringLiteral("/modules.php?name=Downloads"));
  });
}

void provideLexiconForm() {
  core::provideForm(QStringLiteral("Form17"), [] { return new LexiconImportWizard; });
}

}  // namespace character
