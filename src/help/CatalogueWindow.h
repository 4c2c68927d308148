#pragma once
// CatalogueWindow: "Viewing All Defined Voice Commands", the catalogue of every voice
// command (built-in, dictation mode, the user's own), and its printout.
//
// The list is built when the window loads (also when printCatalogue() loads
// it hidden) and kept until the window closes. printCatalogue() prints the
// catalogue,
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

  QListWidget* catalogueList = nullptr;  // object name "List1"
  platform::TaskPane* taskPane = nullptr;  // "vbalExplorerBarCtl3"

  void load();
  // Prints the catalogue. A failure is told to the user and passed on to the
  // caller (label "Form3.printit").
  void printCatalogue();
  void taskItemClicked(const QString& key);

 private:
  void buildPane();
};

// Provides "Form3" to the form registry and its printCatalogue() to the dispatcher's
// "Print" command.
void provideCatalogueForm();

}  // namespace help
