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
class XpBs;
}

namespace character {

class LexiconImportWizard : public QWidget {
  Q_OBJECT
 public:
  LexiconImportWizard();

  QLabel* Label2 = nullptr;  // heading
  QLabel* Label1 = nullptr;  // explanation
  QLabel* Label3 = nullptr;  // shown once a file is chosen
  controls::XpBs* XpBs1 = nullptr;  // "Locate dictionary on hard drive"
  controls::XpBs* XpBs4 = nullptr;  // "Download additional dictionarys"
  controls::XpBs* XpBs2 = nullptr;  // "Begin importing selected dictionary"
  controls::XpBs* XpBs3 = nullptr;  // "Cancel"
  QLineEdit* Text2 = nullptr;       // the chosen file's path (hidden)

  void XpBs1_Click();
  void XpBs2_Click();
  void XpBs3_Click();
  void XpBs4_Click();

  // "Loaded Words 120; Skipped Words 3; Errors  0".
  static QString countsText(int loaded, int skipped, int errors);

 private:
  void Form_Load();
};

void provideLexiconForm();

}  // namespace character
