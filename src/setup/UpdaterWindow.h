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
  explicit UpdaterWindow(std::unique_ptr<platform::Downloader> downloader = platform::Downloader::createReal());
  ~UpdaterWindow() override;

  // The largest package accepted, in bytes: a longer download is refused
  // before more is written.
  qint64 PackageMax = qint64(512) * 1024 * 1024;

  QLabel* Picture1;
  QGroupBox* Frame1;
  QLabel* Label1;
  QLabel* Label2;
  QProgressBar* ProgressBar1;
  QLabel* picJinDu;
  std::array<QPixmap, 3> Image1;
  QPushButton* Command2;
  QPushButton* cmdCancel;
  QPushButton* Command1;
  QTimer* tmrImage;
  std::unique_ptr<platform::Downloader> aDownloadFile1;

  // The state word: "GetNewVersionInfo", "GetingNewVersion", "BeginUpdate" or
  // "Updating".
  QString state() const { return aDownloadFile1->Tag; }

  void Command1_Click();
  void Command2_Click();
  void cmdCancel_Click();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Form_Load();
  QString AppFolder() const;
  void ShowBusy(bool on);
  void CheckNewVersion();
  void aDownloadFile1_DownloadComplete(bool DownloadSuccess);
  void aDownloadFile1_DownloadProgress(qint64 CurDownloadedBytes);
  void aDownloadFile1_DownloadStateChange(int CurState, const QString& StateStr);
  void tmrImage_Timer();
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
