/*
 * Runs the first-use installation from a small window. install() checks that no marker exists,
 * runs the check of each component, tells the user what is missing, and then writes the marker
 * with the installing user's name. Two flags, passedCheck_ and InstallRecorded, carry the state of
 * the run to closingRule(), which the close event and the destructor both call.
 */
#include "setup/InstallerWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "setup/InstallMarker.h"
#include "setup/Installers.h"
#include "setup/Klinstall.h"

namespace setup {
namespace {

// Twips to pixels at 15 to the pixel: the window's 5010 by 1275 become 334 by 85.
constexpr int px(int twips) { return twips / 15; }

}  // namespace

InstallerWindow::InstallerWindow() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Kelmora\u00AE Speech Engine Installer"));
  // No control box: the installation closes the window itself.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(px(5010), px(1275));
  pleaseWaitLabel = new QLabel(QStringLiteral("Please Wait .........."), this);
  pleaseWaitLabel->setObjectName(QStringLiteral("Label1"));
  QFont bold = pleaseWaitLabel->font();
  bold.setBold(true);
  pleaseWaitLabel->setFont(bold);
  pleaseWaitLabel->setGeometry(8, 6, width() - 16, 18);
  componentsLabel = new QLabel(QStringLiteral("Installing Microsoft's\u00AE Speech Components....."), this);
  componentsLabel->setObjectName(QStringLiteral("Label2"));
  componentsLabel->setGeometry(8, 30, width() - 16, 18);
  clickYesLabel = new QLabel(QStringLiteral("You will need to click YES on all dialog windows to install ......."), this);
  clickYesLabel->setObjectName(QStringLiteral("Label3"));
  clickYesLabel->setGeometry(8, 54, width() - 16, 18);
  core::Language::Load_from_Lang_File(this);
  core::Utilities::CenterForm(this);
}

InstallerWindow::~InstallerWindow() { closingRule(); }

bool InstallerWindow::install(bool reinstall) {
  // Tracks the step reached, so that the catch block can report where an exception came from. Keep
  // it in step when steps are added.
  int line = 0;
  try {
    line = 1;
    InstallRecorded = false;
    // Deleting the marker lets a reinstall pass the check below; if the deletion fails, that check
    // ends the run with false.
    if (reinstall && core::Utilities::FileExists(installMarkerPath())) QFile::remove(installMarkerPath());
    line = 2;
    QCoreApplication::processEvents();
    line = 3;
    if (core::Utilities::FileExists(installMarkerPath())) return false;
    // Set only after the check, so closingRule() does not delete a marker that was there before
    // this run.
    passedCheck_ = true;
    line = 4;
    auto& dialogs = platform::service<platform::Dialogs>();
    // The components are checked quietly; only one that is really missing
    // is told, with the Debian package that brings it.
    const auto& table = componentInstallers();
    for (size_t i = 0; i < table.size(); ++i) {
      // Component i reports as step 10 + i, so the nine entries take 10 to 18 and stay below step
      // 20.
      line = 10 + static_cast<int>(i);
      // A missing component is told but does not stop the run: the others are still checked and
      // the marker is still written.
      if (const std::optional<QString> missing = missingComponent(table[i]))
        dialogs.message(*missing, kInstallerTitle, platform::Buttons::Ok, platform::Icon::Critical);
    }
    line = 20;
    const QString name = installingUserName();
    line = 21;
    const QString failure = writeInstallMarker(name);
    if (!failure.isEmpty()) {
      dialogs.message(QStringLiteral("The installation could not be recorded in %1:\n%2\n\nkelmori will run this "
                                     "installation again at its next start.")
                          .arg(installMarkerPath(), failure),
                      kInstallerTitle, platform::Buttons::Ok, platform::Icon::Critical);
      // Leaves through the catch block, which reports step 21 and returns false with
      // InstallRecorded still unset.
      core::raise(75, QStringLiteral("Path/File access error: %1: %2").arg(installMarkerPath(), failure));
    }
    InstallRecorded = true;
    return true;
  } catch (...) {
    core::reportIn(QStringLiteral("Form1.Form_Load"), {}, line);
    return false;
  }
}

// A run that got past the check but did not record the installation leaves
// no marker behind.
void InstallerWindow::closingRule() {
  if (passedCheck_ && !InstallRecorded && core::Utilities::FileExists(installMarkerPath()))
    QFile::remove(installMarkerPath());
  // Clearing the flag makes a second call do nothing, as when the destructor follows the close
  // event.
  passedCheck_ = false;
}

void InstallerWindow::closeEvent(QCloseEvent* e) {
  closingRule();
  QWidget::closeEvent(e);
}

}  // namespace setup
