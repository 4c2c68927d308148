// The dictionary import wizard: teaches the dictation recogniser new words.
#include "character/LexiconImportWizard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "agent/Lexicon.h"
#include "agent/UserDictionary.h"
#include "character/MainWindow.h"
#include "character/DictationListener.h"
#include "character/DictationWindow.h"
#include "controls/XpButton.h"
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

// The parent owns the label and deletes it. The name becomes the Qt object name, by which the
// widget can be found independently of its member variable.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QString& style) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  l->setStyleSheet(style);
  return l;
}

// The caption is also set as the accessible name, because a custom drawn control does not announce
// its text to assistive tools by itself. White text presumes a dark background colour from the
// caller.
controls::XpButton* button(QWidget* parent, const char* name, const QString& caption, controls::OleColor back) {
  auto* b = new controls::XpButton(parent, QString::fromLatin1(name));
  b->setCaption(caption);
  b->setBackColor(back);
  b->setForeColor(controls::rgb(255, 255, 255));
  b->setAccessibleName(caption);
  b->setMinimumSize(260, 28);
  return b;
}

// Keeps a place for the sign in front of the number: 3 becomes " 3" and -1 stays "-1". Callers
// therefore append the result directly to a word.
QString count(int n) { return (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n); }

}  // namespace

// The last literal already ends in a space and count() adds another, so zero errors read "Errors
// 0" with two spaces, while the other two numbers have one.
QString LexiconImportWizard::countsText(int loaded, int skipped, int errors) {
  return QStringLiteral("Loaded Words") + count(loaded) + QStringLiteral("; Skipped Words") + count(skipped) +
         QStringLiteral("; Errors ") + count(errors);
}

// Builds the window in its first state, with no file chosen. The widgets must all exist before
// load() runs at the end, since it hands the finished window to the language loader.
LexiconImportWizard::LexiconImportWizard() {
  setObjectName(QStringLiteral("Form17"));
  setWindowTitle(QStringLiteral("Kelmora - Lexicon Add-On"));
  platform::closeOnEscape(this);
  setAutoFillBackground(true);
  // Only the window colour turns black. The labels bring their own light text colours in their
  // style sheets and depend on this dark background.
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  heading = label(this, "Label2", QStringLiteral("Welcome To The Dictionary Import Wizard"),
                 QStringLiteral("color: #c0c0c0; font-family: Tahoma; font-size: 11.25pt; font-weight: bold;"));
  heading->setAlignment(Qt::AlignCenter);
  explanation = label(this, "Label1",
                 QStringLiteral("Kelmora allows you to import pre-defined dictation dictionaries into the speech "
                                "engine. You can visit our web page to download more dictionaries."),
                 QStringLiteral("color: white;"));
  chosenNotice = label(this, "Label3",
                 QStringLiteral("A Dictionary has been selected! Click green button to begin processing."),
                 QStringLiteral("color: yellow;"));
  // This notice and the import button start hidden and appear together in locateDictionary(), so
  // an import cannot be clicked before a file is chosen.
  chosenNotice->setVisible(false);
  locateButton = button(this, "XpBs1", QStringLiteral("Locate dictionary on hard drive"), controls::rgb(0, 0, 255));
  downloadButton = button(this, "XpBs4", QStringLiteral("Download additional dictionarys"), controls::rgb(0, 0, 128));
  importButton = button(this, "XpBs2", QStringLiteral("Begin importing selected dictionary"), controls::rgb(0, 128, 0));
  importButton->setVisible(false);
  cancelButton = button(this, "XpBs3", QStringLiteral("Cancel"), controls::rgb(128, 0, 0));
  // Serves as storage, not as an input: locateDictionary() writes the path and importDictionary()
  // reads it back. It is left out of the layout, so it takes no space.
  chosenFileBox = new QLineEdit(this);
  chosenFileBox->setObjectName(QStringLiteral("Text2"));
  chosenFileBox->setAccessibleName(QStringLiteral("Selected dictionary"));
  chosenFileBox->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(explanation);
  layout->addWidget(chosenNotice);
  // Hidden widgets take no room in a layout. The import button follows the locate button directly,
  // so it moves into that place when the two swap visibility.
  for (QWidget* w : std::initializer_list<QWidget*>{locateButton, importButton, downloadButton, cancelButton})
    layout->addWidget(w);
  // The tab chain follows the visual order. Qt skips hidden widgets, so the import button joins
  // the chain only once it is shown.
  setTabOrder(locateButton, importButton);
  setTabOrder(importButton, downloadButton);
  setTabOrder(downloadButton, cancelButton);

  connect(locateButton, &controls::XpButton::Click, this, [this] { locateDictionary(); });
  connect(importButton, &controls::XpButton::Click, this, [this] { importDictionary(); });
  connect(cancelButton, &controls::XpButton::Click, this, [this] { cancelClicked(); });
  connect(downloadButton, &controls::XpButton::Click, this, [this] { openDownloadPage(); });
  load();
}

// Runs from the constructor. A language file that fails to load is reported and the window still
// opens with the texts set so far.
void LexiconImportWizard::load() {
  core::handled(QStringLiteral("Form17.Form_Load"), [this] { core::Language::Load_from_Lang_File(this); });
}

void LexiconImportWizard::locateDictionary() {
  core::handled(QStringLiteral("Form17.XpBs1_Click"), [this] {
    // The window can be destroyed while the file dialog is open. The guarded pointer becomes null
    // then, and no member may be touched after that.
    QPointer<LexiconImportWizard> self(this);
    const QString chosen = platform::service<platform::Dialogs>().openFile(
        QStringLiteral("Open"), platform::programFolder(), QStringLiteral("Dictionaries (*.lex)"));
    if (!self) return;
    // Cancelled, or a file whose name is the filter itself.
    if (chosen.isEmpty() || QFileInfo(chosen).fileName() == u"*.lex") return;
    // From here on the window is in its second state: path stored, import offered, locate button
    // gone. Cancelling the dialog returns before this point and leaves the first state unchanged.
    chosenFileBox->setText(chosen);
    importButton->setVisible(true);
    locateButton->setVisible(false);
    chosenNotice->setVisible(true);
    repaint();
  });
}

// Merges the chosen file into the user dictionary on disk first, then tells the running parts of
// the program, then shows the counts and closes. The order matters: nobody hears of words that
// were not stored.
void LexiconImportWizard::importDictionary() {
  core::handled(QStringLiteral("Form17.XpBs2_Click"), [this] {
    QPointer<LexiconImportWizard> self(this);
    // Filled by importFile() through the pointer argument. It feeds the running recogniser and
    // decides below whether a change is published.
    agent::LexiconWords added;
    agent::LexiconImport counts;
    try {
      counts = agent::Lexicon::importFile(chosenFileBox->text(), agent::UserDictionary::userPath(), &added);
    } catch (const std::exception& e) {
      // Refused: the user is told, the window stays as it is.
      const QString why = QString::fromStdString(e.what());
      platform::service<platform::Dialogs>().message(QStringLiteral("The dictionary was not imported: %1.").arg(why),
                                                     platform::kAppTitle, platform::Buttons::Ok,
                                                     platform::Icon::Exclamation);
      // Raising leaves the body, so none of the steps below run after a refusal: no words are
      // handed on, no counts are shown and the window is not closed.
      core::raise(75, QStringLiteral("Path/File access error: %1").arg(why));
    }
    // Both recognisers know the words at once.
    if (auto* dictation = dynamic_cast<DictationWindow*>(core::loadedForm(QStringLiteral("frmMain"))))
      dictation->recognizer->addWords(added);
    // With no new words the dictionary is neither read again nor published. Otherwise the complete
    // file goes out, not just the additions.
    if (!added.empty())
      agent::UserDictionaryNotice::published(agent::UserDictionary::userPath(),
                                             agent::Lexicon::read(agent::UserDictionary::userPath()));
    platform::service<platform::Dialogs>().message(countsText(counts.loaded, counts.skipped, counts.errors),
                                                   platform::kAppTitle, platform::Buttons::Ok,
                                                   platform::Icon::None);
    // The window may have gone while the message was open. The message needs only local counts and
    // a static function, so this is the first use of the window afterwards.
    if (self) close();
  });
}

// Nothing is written before the import button is pressed, so closing needs no undo.
void LexiconImportWizard::cancelClicked() {
  core::handled(QStringLiteral("Form17.XpBs3_Click"), [this] { close(); });
}

// The path begins with a slash, so the base address from webSite() has to end without one. An
// override of that address moves this page too.
void LexiconImportWizard::openDownloadPage() {
  core::handled(QStringLiteral("Form17.XpBs4_Click"), [] {
    platform::service<platform::Launcher>().openDocument(MainWindow::webSite() +
                                                         QStringLiteral("/modules.php?name=Downloads"));
  });
}

// Only registers a factory; the window is built when "Form17" is asked for. The constructor calls
// load() itself, so the factory has no second step, unlike the one for "Form1".
void provideLexiconForm() {
  core::provideForm(QStringLiteral("Form17"), [] { return new LexiconImportWizard; });
}

}  // namespace character
