/*
 * Runs the update as a state machine driven by one button and by the downloader's signals. A check
 * downloads version.ini and then its signature into a private folder, verifies them in memory and
 * saves only the verified bytes in the program folder. If the version is newer and the user
 * agrees, the package is downloaded, compared with the signed digest, moved into place and
 * started. The state word lives in the downloader's Tag and decides what a button press or a
 * finished download means, so it must be set before a download begins.
 */
#include "setup/UpdaterWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/Utilities.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "setup/UpdateSignature.h"

namespace setup {
namespace {

// There are 1440 twips to an inch, so 15 make one pixel at 96 dots per inch. The division drops
// any remainder: px(6675) is 445.
constexpr int px(int twips) { return twips / 15; }

// A check goes from kIdle to kChecking and, when there is an offer, to kReady. The package
// download is kUpdating; an abort or failed download there returns to kReady, since the offer
// still stands.
const QString kIdle = QStringLiteral("GetNewVersionInfo");
const QString kChecking = QStringLiteral("GetingNewVersion");
const QString kReady = QStringLiteral("BeginUpdate");
const QString kUpdating = QStringLiteral("Updating");

// The version file is a few lines; its signature one. Each may take a
// minute, the package an hour.
constexpr qint64 kVersionFileMax = 64 * 1024;
// A 64-byte signature takes 88 base64 characters, so this leaves ample room for blanks and line
// ends.
constexpr qint64 kSignatureMax = 1024;
constexpr int kVersionFileSeconds = 60;
constexpr int kPackageSeconds = 3600;
// The private folder of the downloads not checked yet.
const QString kUnverifiedPrefix = QStringLiteral(".update-unchecked-");

QPixmap banner(QSize size) {
  QPixmap pm(size);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(32, 72, 160));
  g.setColorAt(1, QColor(120, 180, 240));
  p.fillRect(pm.rect(), g);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(16);
  p.setFont(f);
  // Moving the origin near the bottom and turning by -90 degrees makes the text run upwards. For
  // the 120 by 219 banner the text starts at (68, 203).
  p.translate(size.width() / 2 + 8, size.height() - 16);
  p.rotate(-90);
  p.drawText(0, 0, QStringLiteral("Kelmora Update"));
  return pm;
}

// One frame of the busy animation: three dots, the lit one by number.
QPixmap busyFrame(int lit) {
  QPixmap pm(px(315), px(210));
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(i == lit ? QColor(32, 96, 200) : QColor(190, 200, 215));
    p.setPen(Qt::NoPen);
    // The centres lie at 3.5, 10.5 and 17.5, so dots of radius 3 span 0.5 to 20.5 and fit the
    // frame's 21 pixels.
    p.drawEllipse(QPointF(3.5 + i * 7, pm.height() / 2.0), 3, 3);
  }
  return pm;
}

platform::Icon iconOf(int icon) { return static_cast<platform::Icon>(icon); }

}  // namespace

// Takes ownership of the downloader, which must not be null: its signals are connected here and
// load() stores the first state word in it.
UpdaterWindow::UpdaterWindow(std::unique_ptr<platform::Downloader> downloaderToUse)
    : downloader(std::move(downloaderToUse)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(kUpdaterTitle);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(px(6675), px(3285));

  bannerPicture = new QLabel(this);
  bannerPicture->setObjectName(QStringLiteral("Picture1"));
  bannerPicture->setGeometry(px(15), 0, px(1800), px(3285));
  bannerPicture->setPixmap(banner(bannerPicture->size()));

  updateGroup = new QGroupBox(QStringLiteral("Online Update:"), this);
  updateGroup->setObjectName(QStringLiteral("Frame1"));
  updateGroup->setGeometry(px(1920), px(240), px(4530), px(2490));
  checkingLabel = new QLabel(QStringLiteral("Checking for new version:"), updateGroup);
  checkingLabel->setObjectName(QStringLiteral("Label1"));
  checkingLabel->setGeometry(px(270), px(630), px(2325) + 20, px(225) + 2);
  downloadingLabel = new QLabel(QStringLiteral("Downloading update package:"), updateGroup);
  downloadingLabel->setObjectName(QStringLiteral("Label2"));
  downloadingLabel->setGeometry(px(270), px(1200), px(2760) + 20, px(225) + 2);
  progressBar = new QProgressBar(updateGroup);
  progressBar->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar->setGeometry(px(285), px(1665), px(4080), px(345));
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressBar->setTextVisible(false);
  busyIndicator = new QLabel(updateGroup);
  busyIndicator->setObjectName(QStringLiteral("picJinDu"));
  busyIndicator->setGeometry(px(3030), px(645), px(315), px(210));
  busyIndicator->hide();
  for (int i = 0; i < 3; ++i) busyFrames[static_cast<size_t>(i)] = busyFrame(i);
  busyIndicator->setPixmap(busyFrames[0]);

  configButton = new QPushButton(QStringLiteral("Config"), this);
  configButton->setObjectName(QStringLiteral("Command2"));
  configButton->setGeometry(px(1950), px(2805), px(1320), px(375));
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setObjectName(QStringLiteral("cmdCancel"));
  cancelButton->setGeometry(px(3660), px(2805), px(1320), px(375));
  stateButton = new QPushButton(QStringLiteral("Start"), this);
  stateButton->setObjectName(QStringLiteral("Command1"));
  stateButton->setGeometry(px(5115), px(2805), px(1320), px(375));
  stateButton->setDefault(true);
  stateButton->setAutoDefault(true);
  stateButton->setFocus();

  busyTimer = new QTimer(this);
  busyTimer->setObjectName(QStringLiteral("tmrImage"));
  busyTimer->setInterval(250);

  // The window is the context object of these connections, so Qt drops them when it is destroyed.
  connect(stateButton, &QPushButton::clicked, this, [this] { core::handled(QStringLiteral("frmMain.Command1_Click"), [this] { startOrAbort(); }); });
  connect(configButton, &QPushButton::clicked, this, [this] { core::handled(QStringLiteral("frmMain.Command2_Click"), [this] { showNetworkSettings(); }); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { core::handled(QStringLiteral("frmMain.cmdCancel_Click"), [this] { cancel(); }); });
  connect(busyTimer, &QTimer::timeout, this, [this] { core::handled(QStringLiteral("frmMain.tmrImage_Timer"), [this] { showNextBusyFrame(); }); });
  connect(downloader.get(), &platform::Downloader::DownloadComplete, this, [this](bool ok) {
    core::handled(QStringLiteral("frmMain.aDownloadFile1_DownloadComplete(DownloadSuccess)"),
                  [ok] { return core::Args{ok}; }, [this, ok] { downloadFinished(ok); });
  });
  connect(downloader.get(), &platform::Downloader::DownloadProgress, this, [this](qint64 n) {
    core::handled(QStringLiteral("frmMain.aDownloadFile1_DownloadProgress(CurDownloadedBytes)"),
                  [n] { return core::Args{static_cast<long long>(n)}; }, [this, n] { downloadProgressed(n); });
  });
  connect(downloader.get(), &platform::Downloader::DownloadStateChange, this, [this](int code, const QString& text) {
    core::handled(QStringLiteral("frmMain.aDownloadFile1_DownloadStateChange(CurState,StateStr)"),
                  [code, text] { return core::Args{code, text}; },
                  [this, code, text] { downloadStateChanged(code, text); });
  });

  // Comes after the controls and connections are made, because load() hands the finished window to
  // the language loader and sets the state.
  core::handled(QStringLiteral("frmMain.Form_Load"), [this] { load(); });
  core::Utilities::CenterForm(this);
}

void UpdaterWindow::load() {
  core::Language::Load_from_Lang_File(this);
  // What an updater that was ended in the middle of a download left.
  for (const QString& stale : QDir(AppFolder()).entryList({kUnverifiedPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
    QDir(AppFolder() + u'/' + stale).removeRecursively();
  settings_ = readUpdateSettings(AppFolder());
  setState(kIdle);
}

QString UpdaterWindow::AppFolder() const { return platform::programFolder(); }

UpdaterWindow::~UpdaterWindow() = default;

// Creates the folder on first use and then returns paths in the same one, so version.ini and its
// signature lie side by side until discardUnverified. The next call after that starts a fresh
// folder with another random name.
QString UpdaterWindow::unverified(const QString& name) {
  // In the program folder, so that the checked package is moved into place
  // at once (never copied across file systems).
  if (!unverified_ || !unverified_->isValid())
    unverified_ = std::make_unique<QTemporaryDir>(AppFolder() + u'/' + kUnverifiedPrefix + QStringLiteral("XXXXXX"));
  if (!unverified_->isValid()) core::raise(75, QStringLiteral("Cannot make a folder for the download: ") + unverified_->errorString());
  return unverified_->filePath(name);
}

// Destroying the QTemporaryDir deletes the folder with its contents, so paths handed out earlier
// are no longer usable.
void UpdaterWindow::discardUnverified() { unverified_.reset(); }

void UpdaterWindow::setState(const QString& word) { downloader->Tag = word; }

// Turning it on also makes the button read "Abort", but turning it off leaves that text. The
// caller must set "Start" or "Update" to suit the state it moves to.
void UpdaterWindow::ShowBusy(bool on) {
  if (on) {
    stateButton->setText(QStringLiteral("Abort"));
    busyTimer->start();
    busyIndicator->show();
  } else {
    busyTimer->stop();
    busyIndicator->hide();
  }
}

void UpdaterWindow::message(const QString& text, int icon) {
  platform::service<platform::Dialogs>().message(text, kUpdaterTitle, platform::Buttons::Ok, iconOf(icon));
}

void UpdaterWindow::resetToStart() {
  ShowBusy(false);
  stateButton->setText(QStringLiteral("Start"));
  setState(kIdle);
}

// Acts on the state word: kIdle starts a check, kReady starts the package download, and the two
// busy states abort. CheckNewVersion also calls it directly after a "Yes", having set kReady, so
// that answer takes the same path as pressing "Update".
void UpdaterWindow::startOrAbort() {
  // Read again at each press, so a changed config.ini takes effect without a restart.
  settings_ = readUpdateSettings(AppFolder());
  installed_ = installedVersion(settings_);
  const QString word = state();
  if (word == kIdle) {
    setState(kChecking);
    busyIndicator->move(busyIndicator->x(), px(645));
    ShowBusy(true);
    progressBar->setValue(0);
    // Must be cleared before the download starts: a value left true by an earlier check would make
    // the finished version.ini pass for the signature.
    fetchingSignature_ = false;
    discardUnverified();
    // Set only here; the signature and package downloads that follow leave it as it is.
    downloader->CAFile = settings_.caFile;
    downloader->LocalFile = unverified(QStringLiteral("version.ini"));
    downloader->URL = settings_.server + QStringLiteral("/update/version.ini");
    downloader->DownType = 0;
    downloader->MaxLength = kVersionFileMax;
    downloader->MaxSeconds = kVersionFileSeconds;
    downloader->BeginDownload();
  } else if (word == kReady) {
    // Only the target path is set in this branch. The URL, type and limits of the package were put
    // into the downloader by CheckNewVersion and still apply when a download is retried.
    setState(kUpdating);
    busyIndicator->move(busyIndicator->x(), px(1200));
    ShowBusy(true);
    progressBar->setValue(0);
    // The package waits outside the program folder until its digest checks.
    downloader->LocalFile = unverified(QStringLiteral("updatefile"));
    downloader->BeginDownload();
  } else if (word == kUpdating) {
    stateButton->setText(QStringLiteral("Update"));
    ShowBusy(false);
    // The new state is set before the cancel, so a completion signal raised during it would
    // already find kReady. The offer and its digest are kept, and "Update" can try again without a
    // new check.
    setState(kReady);
    downloader->CancelDownload();
  } else if (word == kChecking) {
    stateButton->setText(QStringLiteral("Start"));
    ShowBusy(false);
    setState(kIdle);
    downloader->CancelDownload();
  }
}

// A complete update passes here three times with success: for version.ini, for its signature and
// for the package. The first two share the word kChecking and are told apart by
// fetchingSignature_; the package arrives under kUpdating.
void UpdaterWindow::downloadFinished(bool succeeded) {
  const QString word = state();
  if (succeeded) {
    if (word == kChecking && !fetchingSignature_) {
      // The version file is here; its signature comes next.
      fetchingSignature_ = true;
      downloader->LocalFile = unverified(QStringLiteral("version.ini.sig"));
      downloader->URL = settings_.server + QStringLiteral("/update/version.ini.sig");
      downloader->DownType = 0;
      downloader->MaxLength = kSignatureMax;
      downloader->MaxSeconds = kVersionFileSeconds;
      downloader->BeginDownload();
      return;
    }
    if (word == kChecking) {
      CheckNewVersion();
      return;
    }
    startPackage();
    return;
  }
  const QString reason = downloader->errorText();
  // Whatever came before the failure is not kept.
  discardUnverified();
  // kIdle belongs with kChecking because aborting a check sets that word before the download is
  // cancelled.
  if (word == kChecking || word == kIdle) {
    if (word == kChecking && fetchingSignature_)
      message(QStringLiteral("Can't get updating message") + QStringLiteral("\n\nThe server's version information is not signed: ") +
                  reason,
              int(platform::Icon::Critical));
    else
      message(QStringLiteral("Can't get updating message") + (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason),
              int(platform::Icon::Critical));
    resetToStart();
  } else {
    message(QStringLiteral("Can't download the new Version") + (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason),
            int(platform::Icon::Critical));
    stateButton->setText(QStringLiteral("Update"));
    ShowBusy(false);
    // The offer was verified already, so the state returns to kReady and the next press downloads
    // the package again from its start.
    setState(kReady);
  }
}

// Verifies the two downloaded files and turns the result into an offer, a refusal or "no new
// version". The bytes are read once and the same array is checked and then saved, so what is
// parsed later is what the signature covered.
void UpdaterWindow::CheckNewVersion() {
  // Both files are small (their downloads are capped).
  QFile vf(unverified(QStringLiteral("version.ini")));
  QFile sf(unverified(QStringLiteral("version.ini.sig")));
  // A file that cannot be opened yields empty bytes. An empty signature decodes to nothing, fails
  // the length test and ends in a refusal.
  const QByteArray versionBytes = vf.open(QIODevice::ReadOnly) ? vf.readAll() : QByteArray();
  const QByteArray signature = sf.open(QIODevice::ReadOnly) ? sf.readAll() : QByteArray();
  vf.close();
  sf.close();
  discardUnverified();
  QString refusal = checkSignature(versionBytes, signature, settings_.publicKey);
  VersionInfo info;
  const QString versionFile = AppFolder() + QStringLiteral("/version.ini");
  if (refusal.isEmpty()) {
    // Only the checked version file reaches the program folder.
    QSaveFile verified(versionFile);
    // QSaveFile writes to a temporary file and replaces version.ini only at commit, so a failed
    // write leaves the former file intact.
    if (!verified.open(QIODevice::WriteOnly) || verified.write(versionBytes) != versionBytes.size() || !verified.commit())
      refusal = QStringLiteral("Cannot save %1: %2").arg(versionFile, verified.errorString());
  }
  if (refusal.isEmpty()) {
    info = readVersionFile(versionFile);
    // A digest is demanded only when there is something to offer. A server naming the installed
    // version without a digest still leads to "There is no new version".
    if (isNewerVersion(info.Version, installed_) && !info.URL.isEmpty() && !isSha256Text(info.SHA256))
      refusal = QStringLiteral("The update information names no digest of the package");
  }
  if (!refusal.isEmpty()) {
    // Nothing unsigned is offered or kept.
    message(QStringLiteral("The update information from the server failed kelmori's signature check, so no update "
                           "was offered.\n\n") +
                refusal,
            int(platform::Icon::Critical));
    resetToStart();
    return;
  }
  newVersion_ = info.Version;
  description_ = info.Description;
  packageUrl_ = info.URL;
  packageDigest_ = info.SHA256.toLower();
  if (isNewerVersion(newVersion_, installed_) && !packageUrl_.isEmpty()) {
    // Prepared before the question is asked, so that after a "No" the "Update" button can start
    // this download later.
    downloader->URL = packageUrl_;
    downloader->DownType = 1;
    downloader->MaxLength = PackageMax;
    downloader->MaxSeconds = kPackageSeconds;
    // Must come before startOrAbort, which would take the word kChecking as a request to abort.
    setState(kReady);
    const int answer = platform::service<platform::Dialogs>().message(
        QStringLiteral("The new version is ") + newVersion_ + QStringLiteral(", \r\n") + description_ +
            QStringLiteral("\r\n\r\nDo you want to update to the new version?"),
        kUpdaterTitle, platform::Buttons::YesNo, platform::Icon::Question);
    if (answer == platform::AnswerYes) {
      startOrAbort();
    } else {
      stateButton->setText(QStringLiteral("Update"));
      ShowBusy(false);
    }
    return;
  }
  message(QStringLiteral("There is no new version on server!"), int(platform::Icon::Information));
  resetToStart();
}

// Compares the package's digest with the signed one, moves it into place and starts it. A mismatch
// or failed move goes back to "Start" and needs a new check; a failed start goes back to "Update",
// because the offer itself proved good.
void UpdaterWindow::startPackage() {
  const QString downloaded = downloader->LocalFile;
  // Computed as the package arrived: the window never reads it again.
  const QString digest = downloader->sha256();
  const QString package = AppFolder() + QStringLiteral("/updatefile");
  // An empty digest counts as a mismatch, so a package without a computed digest is not moved or
  // started.
  const bool matches = !digest.isEmpty() && digest == packageDigest_;
  // Only the checked package reaches the program folder.
  QFile::remove(package);
  // QFile::rename does not overwrite, which is why an earlier package is removed first. The move
  // must also precede discardUnverified, which deletes the folder holding the download. On a
  // mismatch no move is tried.
  const bool placed = matches && QFile::rename(downloaded, package);
  discardUnverified();
  if (!placed) {
    QFile::remove(package);
    message(QStringLiteral("Can't download the new Version") +
                (matches ? QStringLiteral("\n\nThe package could not be saved as ") + package
                         : QStringLiteral("\n\nThe downloaded package does not match the signed update information; it was "
                                          "deleted and not opened.")),
            int(platform::Icon::Critical));
    resetToStart();
    return;
  }
  // The file needs the execute permission to be started as a program; the other rights are limited
  // to its owner.
  QFile::setPermissions(package, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const platform::LaunchResult started =
      platform::service<platform::Launcher>().startProgram(package, {}, AppFolder());
  if (!started) {
    message(QStringLiteral("Can't download the new Version") + QStringLiteral("\n\nThe package could not be started: ") +
                started.error,
            int(platform::Icon::Critical));
    stateButton->setText(QStringLiteral("Update"));
    ShowBusy(false);
    setState(kReady);
    return;
  }
  // The same update is not offered again.
  clsINI().WriteIni(QStringLiteral("Main"), QStringLiteral("LastVersion"), newVersion_, settings_.configFile);
  ShowBusy(false);
  message(QStringLiteral("Update Successfully!"), int(platform::Icon::Information));
  close();
}

// The bar counts bytes, and its maximum follows when the length was not announced: with a maximum
// of 100, 5000 received bytes raise it to 5000 and show a full bar. QProgressBar takes int, so
// both values are capped at INT_MAX.
void UpdaterWindow::downloadProgressed(qint64 bytesReceived) {
  // More bytes than announced: the bar grows with them.
  if (bytesReceived > progressBar->maximum())
    progressBar->setMaximum(static_cast<int>(std::min<qint64>(bytesReceived, INT_MAX)));
  progressBar->setValue(static_cast<int>(std::min<qint64>(bytesReceived, INT_MAX)));
}

// Sets the bar's scale once data begins to arrive. When the length is unknown (zero or less) the
// maximum stays, and downloadProgressed raises it as needed.
void UpdaterWindow::downloadStateChanged(int code, const QString&) {
  if (code == platform::Downloader::StatusCodeBeginDownloadData && downloader->FileLength > 0)
    progressBar->setMaximum(static_cast<int>(std::min<qint64>(downloader->FileLength, INT_MAX)));
}

// The frames run 0, 1, 2, 0 at 250 ms each, so a full turn takes 750 ms. The first tick shows
// frame 1, since frame_ starts at 0.
void UpdaterWindow::showNextBusyFrame() {
  frame_ += 1;
  if (frame_ > 2) frame_ = 0;
  busyIndicator->setPixmap(busyFrames[static_cast<size_t>(frame_)]);
}

// Tries the tools in order and stops at the first that starts. One that is absent or fails to
// start leads to the next, and the message about the proxy appears only when none could be
// started.
void UpdaterWindow::showNetworkSettings() {
  // The desktop's network settings when it has a program for them; the
  // downloads follow the proxy in https_proxy.
  for (const char* tool : {"nm-connection-editor", "gnome-control-center"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (path.isEmpty()) continue;
    const QStringList args = QString::fromLatin1(tool) == QLatin1String("gnome-control-center")
                                 ? QStringList{QStringLiteral("network")}
                                 : QStringList{};
    if (platform::service<platform::Launcher>().startProgram(path, args)) return;
  }
  const QString proxy = QProcessEnvironment::systemEnvironment().value(QStringLiteral("https_proxy"));
  message(QStringLiteral("kelmori connects to the update server directly or through the proxy named in the "
                         "https_proxy environment variable (now: %1).")
              .arg(proxy.isEmpty() ? QStringLiteral("none") : proxy),
          int(platform::Icon::Information));
}

void UpdaterWindow::cancel() { close(); }

// Receives keys that the focused control did not use. Both shortcuts go through click(), so they
// run the same handlers as the mouse and do nothing while the button is disabled.
void UpdaterWindow::keyPressEvent(QKeyEvent* e) {
  // Esc presses "Config", the window's cancel button.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    configButton->click();
    return;
  }
  // Enter presses the state button, the window's default.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    stateButton->click();
    return;
  }
  // Other keys, and Esc or Enter with Ctrl, Shift or Alt held, keep Qt's normal handling.
  QWidget::keyPressEvent(e);
}

}  // namespace setup
