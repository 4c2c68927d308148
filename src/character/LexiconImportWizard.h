#pragma once
// LexiconImportWizard, "Kelmora - Lexicon Add-On": the dictionary import wizard. The user
// picks a dictation dictionary (".lex": one word per line with its
// pronunciation) and imports it: the words join the user dictionary in the
// program folder (agent::Lexicon), reach a running dictation recogniser at
// once, and the counts of loaded, skipped and faulty lines are shown. A
// third button opens the page with more dictionaries.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace controls {
class XpButton;
}

namespace character {

class LexiconImportWizard : public QWidget {
  Q_OBJECT
 public:
  LexiconImportWizard();

  // Each widget keeps its object name (language files, tests), in quotes.
  QLabel* heading = nullptr;                 // "Label2"
  QLabel* explanation = nullptr;             // "Label1"
  QLabel* chosenNotice = nullptr;            // "Label3": shown once a file is chosen
  controls::XpButton* locateButton = nullptr;    // "XpBs1": "Locate dictionary on hard drive"
  controls::XpButton* downloadButton = nullptr;  // "XpBs4": "Download additional dictionarys"
  controls::XpButton* importButton = nullptr;    // "XpBs2": "Begin importing selected dictionary"
  controls::XpButton* cancelButton = nullptr;    // "XpBs3": "Cancel"
  QLineEdit* chosenFileBox = nullptr;        // "Text2": the chosen file's path (hidden)

  // The file dialog for a ".lex" file; a chosen file shows the import button.
  void locateDictionary();
  // Imports the chosen file into the user dictionary and shows the counts.
  void importDictionary();
  void cancelClicked();
  // The web page with more dictionaries.
  void openDownloadPage();

  // "Loaded Words 120; Skipped Words 3; Errors  0".
  static QString countsText(int loaded, int skipped, int errors);

 private:
  void load();
};

void provideLexiconForm();

}  // namespace character
