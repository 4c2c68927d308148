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

constexpr int px(int twips) { return twips / 15; }

const QString kIdle = QStringLiteral("GetNewVersionInfo");
const QString kChecking = QStringLiteral("GetingNewVersion");
const QString kReady = QStringLiteral("BeginUpdate");
const QString kUpdating = QStringLiteral("Updating");

// The version file is a few lines; its signature one. Each may take a
// minute, the package an hour.
constexpr qint64 kVersionFileMax = 64 * 1024;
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
    p.drawEllipse(QPointF(3.5 + i * 7, pm.height() / 2.0), 3, 3);
  }
  return pm;
}

platform::Icon iconOf(int icon) { return static_cast<platform::Icon>(icon); }

}  // namespace

UpdaterWindow::UpdaterWindow(std::unique_ptr<platform::Downloader> downloader) : aDownloadFile1(std::move(downloader)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(kUpdaterTitle);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(px(6675), px(3285));

  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(px(15), 0, px(1800), px(3285));
  Picture1->setPixmap(banner(Picture1->size()));

  Frame1 = new QGroupBox(QStringLiteral("Online Update:"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(px(1920), px(240), px(4530), px(2490));
  Label1 = new QLabel(QStringLiteral("Checking for new version:"), Frame1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(px(270), px(630), px(2325) + 20, px(225) + 2);
  Label2 = new QLabel(QStringLiteral("Downloading update package:"), Frame1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(px(270), px(1200), px(2760) + 20, px(225) + 2);
  ProgressBar1 = new QProgressBar(Frame1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(px(285), px(1665), px(4080), px(345));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  picJinDu = new QLabel(Frame1);
  picJinDu->setObjectName(QStringLiteral("picJinDu"));
  picJinDu->setGeometry(px(3030), px(645), px(315), px(210));
  picJinDu->hide();
  for (int i = 0; i < 3; ++i) Image1[static_cast<size_t>(i)] = busyFrame(i);
  picJinDu->setPixmap(Image1[0]);

  Command2 = new QPushButton(QStringLiteral("Config"), this);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setGeometry(px(1950), px(2805), px(1320), px(375));
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setGeometry(px(3660), px(2805), px(1320), px(375));
  Command1 = new QPushButton(QStringLiteral("Start"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(px(5115), px(2805), px(1320), px(375));
  Command1->setDefault(true);
  Command1->setAutoDefault(true);
  Command1->setFocus();

  tmrImage = new QTimer(this);
  tmrImage->setObjectName(QStringLiteral("tmrImage"));
  tmrImage->setInterval(250);

  connect(Command1, &QPushButton::clicked, this, [this] { core::handled(QStringLiteral("frmMain.Command1_Click"), [this] { Command1_Click(); }); });
  connect(Command2, &QPushButton::clicked, this, [this] { core::handled(QStringLiteral("frmMain.Command2_Click"), [this] { Command2_Click(); }); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { core::handled(QStringLiteral("frmMain.cmdCancel_Click"), [this] { cmdCancel_Click(); }); });
  connect(tmrImage, &QTimer::timeout, this, [this] { core::handled(QStringLiteral("frmMain.tmrImage_Timer"), [this] { tmrImage_Timer(); }); });
  connect(aDownloadFile1.get(), &platform::Downloader::DownloadComplete, this, [this](bool ok) {
    core::handled(QStringLiteral("frmMain.aDownloadFile1_DownloadComplete(DownloadSuccess)"),
                  [ok] { return core::Args{ok}; }, [this, ok] { aDownloadFile1_DownloadComplete(ok); });
  });
  connect(aDownloadFile1.get(), &platform::Downloader::DownloadProgress, this, [this](qint64 n) {
    core::handled(QStringLiteral("frmMain.aDownloadFile1_DownloadProgress(CurDownloadedBytes)"),
                  [n] { return core::Args{static_cast<long long>(n)}; }, [this, n] { aDownloadFile1_DownloadProgress(n); });
  });
  connect(aDownloadFile1.get(), &platform::Downloader::DownloadStateChange, this, [this](int code, const QString& text) {
    core::handled(QStringLiteral("frmMain.aDownloadFile1_DownloadStateChange(CurState,StateStr)"),
                  [code, text] { return core::Args{code, text}; },
                  [this, code, text] { aDownloadFile1_DownloadStateChange(code, text); });
  });

  core::handled(QStringLiteral("frmMain.Form_Load"), [this] { Form_Load(); });
  core::Utilities::CenterForm(this);
}

void UpdaterWindow::Form_Load() {
  core::Language::Load_from_Lang_File(this);
  // What an updater that was ended in the middle of a download left.
  for (const QString& stale : QDir(AppFolder()).entryList({kUnverifiedPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
    QDir(AppFolder() + u'/' + stale).removeRecursively();
  settings_ = readUpdateSettings(AppFolder());
  setState(kIdle);
}

QString UpdaterWindow::AppFolder() const { return platform::programFolder(); }

UpdaterWindow::~UpdaterWindow() = default;

QString UpdaterWindow::unverified(const QString& name) {
  // In the program folder, so that the checked package is moved into place
  // at once (never copied across file systems).
  if (!unverified_ || !unverified_->isValid())
    unverified_ = std::make_unique<QTemporaryDir>(AppFolder() + u'/' + kUnverifiedPrefix + QStringLiteral("XXXXXX"));
  if (!unverified_->isValid()) core::raise(75, QStringLiteral("Cannot make a folder for the download: ") + unverified_->errorString());
  return unverified_->filePath(name);
}

void UpdaterWindow::discardUnverified() { unverified_.reset(); }

void UpdaterWindow::setState(const QString& word) { aDownloadFile1->Tag = word; }

void UpdaterWindow::ShowBusy(bool on) {
  if (on) {
    Command1->setText(QStringLiteral("Abort"));
    tmrImage->start();
    picJinDu->show();
  } else {
    tmrImage->stop();
    picJinDu->hide();
  }
}

void UpdaterWindow::message(const QString& text, int icon) {
  platform::service<platform::Dialogs>().message(text, kUpdaterTitle, platform::Buttons::Ok, iconOf(icon));
}

void UpdaterWindow::resetToStart() {
  ShowBusy(false);
  Command1->setText(QStringLiteral("Start"));
  setState(kIdle);
}

void UpdaterWindow::Command1_Click() {
  settings_ = readUpdateSettings(AppFolder());
  installed_ = installedVersion(settings_);
  const QString word = state();
  if (word == kIdle) {
    setState(kChecking);
    picJinDu->move(picJinDu->x(), px(645));
    ShowBusy(true);
    ProgressBar1->setValue(0);
    fetchingSignature_ = false;
    discardUnverified();
    aDownloadFile1->CAFile = settings_.caFile;
    aDownloadFile1->LocalFile = unverified(QStringLiteral("version.ini"));
    aDownloadFile1->URL = settings_.server + QStringLiteral("/update/version.ini");
    aDownloadFile1->DownType = 0;
    aDownloadFile1->MaxLength = kVersionFileMax;
    aDownloadFile1->MaxSeconds = kVersionFileSeconds;
    aDownloadFile1->BeginDownload();
  } else if (word == kReady) {
    setState(kUpdating);
    picJinDu->move(picJinDu->x(), px(1200));
    ShowBusy(true);
    ProgressBar1->setValue(0);
    // The package waits outside the program folder until its digest checks.
    aDownloadFile1->LocalFile = unverified(QStringLiteral("updatefile"));
    aDownloadFile1->BeginDownload();
  } else if (word == kUpdating) {
    Command1->setText(QStringLiteral("Update"));
    ShowBusy(false);
    setState(kReady);
    aDownloadFile1->CancelDownload();
  } else if (word == kChecking) {
    Command1->setText(QStringLiteral("Start"));
    ShowBusy(false);
    setState(kIdle);
    aDownloadFile1->CancelDownload();
  }
}

void UpdaterWindow::aDownloadFile1_DownloadComplete(bool DownloadSuccess) {
  const QString word = state();
  if (DownloadSuccess) {
    if (word == kChecking && !fetchingSignature_) {
      // The version file is here; its signature comes next.
      fetchingSignature_ = true;
      aDownloadFile1->LocalFile = unverified(QStringLiteral("version.ini.sig"));
      aDownloadFile1->URL = settings_.server + QStringLiteral("/update/version.ini.sig");
      aDownloadFile1->DownType = 0;
      aDownloadFile1->MaxLength = kSignatureMax;
      aDownloadFile1->MaxSeconds = kVersionFileSeconds;
      aDownloadFile1->BeginDownload();
      return;
    }
    if (word == kChecking) {
      CheckNewVersion();
      return;
    }
    startPackage();
    return;
  }
  const QString reason = aDownloadFile1->errorText();
  // Whatever came before the failure is not kept.
  discardUnverified();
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
    Command1->setText(QStringLiteral("Update"));
    ShowBusy(false);
    setState(kReady);
  }
}

void UpdaterWindow::CheckNewVersion() {
  // Both files are small (their downloads are capped).
  QFile vf(unverified(QStringLiteral("version.ini")));
  QFile sf(unverified(QStringLiteral("version.ini.sig")));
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
    if (!verified.open(QIODevice::WriteOnly) || verified.write(versionBytes) != versionBytes.size() || !verified.commit())
      refusal = QStringLiteral("Cannot save %1: %2").arg(versionFile, verified.errorString());
  }
  if (refusal.isEmpty()) {
    info = readVersionFile(versionFile);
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
    aDownloadFile1->URL = packageUrl_;
    aDownloadFile1->DownType = 1;
    aDownloadFile1->MaxLength = PackageMax;
    aDownloadFile1->MaxSeconds = kPackageSeconds;
    setState(kReady);
    const int answer = platform::service<platform::Dialogs>().message(
        QStringLiteral("The new version is ") + newVersion_ + QStringLiteral(", \r\n") + description_ +
            QStringLiteral("\r\n\r\nDo you want to update to the new version?"),
        kUpdaterTitle, platform::Buttons::YesNo, platform::Icon::Question);
    if (answer == platform::AnswerYes) {
      Command1_Click();
    } else {
      Command1->setText(QStringLiteral("Update"));
      ShowBusy(false);
    }
    return;
  }
  message(QStringLiteral("There is no new version on server!"), int(platform::Icon::Information));
  resetToStart();
}

void UpdaterWindow::startPackage() {
  const QString downloaded = aDownloadFile1->LocalFile;
  // Computed as the package arrived: the window never reads it again.
  const QString digest = aDownloadFile1->sha256();
  const QString package = AppFolder() + QStringLiteral("/updatefile");
  const bool matches = !digest.isEmpty() && digest == packageDigest_;
  // Only the checked package reaches the program folder.
  QFile::remove(package);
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
  QFile::setPermissions(package, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const platform::LaunchResult started =
      platform::service<platform::Launcher>().startProgram(package, {}, AppFolder());
  if (!started) {
    message(QStringLiteral("Can't download the new Version") + QStringLiteral("\n\nThe package could not be started: ") +
                started.error,
            int(platform::Icon::Critical));
    Command1->setText(QStringLiteral("Update"));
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

void UpdaterWindow::aDownloadFile1_DownloadProgress(qint64 CurDownloadedBytes) {
  // More bytes than announced: the bar grows with them.
  if (CurDownloadedBytes > ProgressBar1->maximum())
    ProgressBar1->setMaximum(static_cast<int>(std::min<qint64>(CurDownloadedBytes, INT_MAX)));
  ProgressBar1->setValue(static_cast<int>(std::min<qint64>(CurDownloadedBytes, INT_MAX)));
}

void UpdaterWindow::aDownloadFile1_DownloadStateChange(int CurState, const QString&) {
  if (CurState == platform::Downloader::StatusCodeBeginDownloadData && aDownloadFile1->FileLength > 0)
    ProgressBar1->setMaximum(static_cast<int>(std::min<qint64>(aDownloadFile1->FileLength, INT_MAX)));
}

void UpdaterWindow::tmrImage_Timer() {
  frame_ += 1;
  if (frame_ > 2) frame_ = 0;
  picJinDu->setPixmap(Image1[static_cast<size_t>(frame_)]);
}

void UpdaterWindow::Command2_Click() {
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

void UpdaterWindow::cmdCancel_Click() { close(); }

void UpdaterWindow::keyPressEvent(QKeyEvent* e) {
  // Esc presses "Config", the window's cancel button.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    Command2->click();
    return;
  }
  // Enter presses the state button, the window's default.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    Command1->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace setup
