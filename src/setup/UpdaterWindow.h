#pragma once
// The version updater's window: it checks the update server for a newer
// kelmori, asks the user, downloads the package, checks it against the
// publisher's signature and starts it. The window is the whole program
// `update`: closing it ends the program.
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <QTemporaryDir>
#include <memory>

#include "platform/Downloader.h"
#include "setup/UpdateFiles.h"

namespace setup {

// The updater's title, which its message boxes carry.
inline const QString kUpdaterTitle = QStringLiteral("Kelmora - Version Updater");

class UpdaterWindow : public QWidget {
  Q_OBJECT
 public:
  explicit UpdaterWindow(std::unique_ptr<platform::Downloader> downloaderToUse = platform::Downloader::createReal());
  ~UpdaterWindow() override;

  // The largest package accepted, in bytes: a longer download is refused
  // before more is written.
  qint64 PackageMax = qint64(512) * 1024 * 1024;

  // The controls, each with its given object name (kept as data).
  QLabel* bannerPicture;         // "Picture1": the banner down the left side
  QGroupBox* updateGroup;        // "Frame1": "Online Update:"
  QLabel* checkingLabel;         // "Label1": "Checking for new version:"
  QLabel* downloadingLabel;      // "Label2": "Downloading update package:"
  QProgressBar* progressBar;     // "ProgressBar1"
  QLabel* busyIndicator;         // "picJinDu": the busy animation
  std::array<QPixmap, 3> busyFrames;  // its frames
  QPushButton* configButton;     // "Command2": "Config"
  QPushButton* cancelButton;     // "cmdCancel": "Cancel"
  QPushButton* stateButton;      // "Command1": "Start", "Abort" or "Update"
  QTimer* busyTimer;             // "tmrImage": turns the busy animation
  std::unique_ptr<platform::Downloader> downloader;

  // The state word: "GetNewVersionInfo", "GetingNewVersion", "BeginUpdate" or
  // "Updating".
  QString state() const { return downloader->Tag; }

  // The state button: Start checks for a new version, Update downloads it,
  // Abort stops either.
  void startOrAbort();
  // Config: the desktop's network settings (or where the proxy comes from).
  void showNetworkSettings();
  void cancel();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void load();
  QString AppFolder() const;
  void ShowBusy(bool on);
  void CheckNewVersion();
  void downloadFinished(bool succeeded);
  void downloadProgressed(qint64 bytesReceived);
  void downloadStateChanged(int code, const QString& text);
  void showNextBusyFrame();
  void setState(const QString& word);
  void resetToStart();
  void startPackage();
  void message(const QString& text, int icon);
  // The path of a download not checked yet: in a private temporary folder
  // (".update-unchecked-*" in the program folder, removed with the window and
  // at the next start after a kill), never beside the program's own files;
  // discardUnverified removes them all.
  QString unverified(const QString& name);
  void discardUnverified();

  UpdateSettings settings_;
  QString installed_;
  QString newVersion_;
  QString description_;
  QString packageUrl_;
  QString packageDigest_;
  bool fetchingSignature_ = false;
  std::unique_ptr<QTemporaryDir> unverified_;
  int frame_ = 0;
};

}  // namespace setup
