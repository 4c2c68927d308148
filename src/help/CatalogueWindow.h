#pragma once
// CatalogueWindow: "Viewing All Defined Voice Commands", the catalogue of every voice
// command (built-in, dictation mode, the user's own), and its printout.
//
// The list is built when the window loads (also when printit loads it
// hidden) and kept until the window closes. printit prints the catalogue,
// read afresh, on the default printer.
#include <QListWidget>
#include <QWidget>

namespace platform {
class TaskPane;
}

namespace help {

class CatalogueWindow : public QWidget {
  Q_OBJECT
 public:
  CatalogueWindow();

  QListWidget* List1 = nullptr;
  platform::TaskPane* vbalExplorerBarCtl3 = nullptr;

  void Form_Load();
  // Prints the catalogue. A failure is told to the user and passed on to the
  // caller (label "Form3.printit").
  void printit();
  void vbalExplorerBarCtl3_ItemClick(const QString& key);

 private:
  void buildPane();
};

// Provides "Form3" to the form registry and its printit to the dispatcher's
// "Print" command.
void provideCatalogueForm();

}  // namespace help
