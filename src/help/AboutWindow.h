#pragma once
// kelmori's about box "About Kelmora": the version and description, and a
// task pane with the donation, affiliate, partnership and support links, the
// system-information program and a close item. Opened by the voice command
// "about" and the main window's "About Kelmora" item, by name ("frmAbout").
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

namespace platform {
class TaskPane;
}

namespace help {

class AboutWindow : public QWidget {
  Q_OBJECT
 public:
  AboutWindow();

  platform::TaskPane* taskPane = nullptr;  // object name "vbalExplorerBarCtl30"
  QLabel* bannerLabel = nullptr;           // "Picture1"
  QFrame* infoFrame = nullptr;             // "Frame1"
  QLabel* iconLabel = nullptr;             // "picIcon"
  QLabel* versionLabel = nullptr;          // "lblVersion"
  QLabel* descriptionLabel = nullptr;      // "lblDescription"
  QLabel* noticeIconLabel = nullptr;       // "Image1"
  QLabel* authorLabel = nullptr;           // "lblAuthor"
  QLabel* copyrightLabel = nullptr;        // "lblRights1"
  QLabel* rightsReservedLabel = nullptr;   // "lblRights2"
  QLabel* noticeLabel = nullptr;           // "lblNotice"

  // Dispatches a task-pane item by its key (exact case); other keys do
  // nothing.
  void taskItemClicked(const QString& key);

  // Starts the system-information program, or tells the user it is
  // unavailable. A program that is set and found but does not start is an
  // error passed on to the caller.
  static void startSystemInfo();

 private:
  void load();
  void buildTaskPane();
  void openLink(const QString& key);
};

// The program's file description, as the about box shows it.
inline const QString kKelmoriDescription = QStringLiteral("Kelmora voice-command desktop assistant");

// The address a link item opens, from the settings ("config.ini" [Main]
// DonatePage and InfoMail; the product's web site for the affiliate and
// support pages). Empty for a key that is no link.
QString aboutLinkAddress(const QString& key);

// Only web (http, https) and e-mail (mailto) addresses are opened from the
// about box: the address, or an empty text for anything else.
QString aboutLinkToOpen(const QString& address);

// Provides "frmAbout" to the form registry.
void provideAboutForm();

}  // namespace help
