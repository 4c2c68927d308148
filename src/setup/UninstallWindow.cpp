/*
 * Asks whether to remove the program for the current user and carries it out. The buttons lead to
 * uninstall() or keepInstalled(). uninstall() first checks the program folder, the marker and the
 * user's name, and changes nothing until all three have passed; then it deletes the marker and
 * removes the user's registrations. Errors end the event loop through endNow with a code other
 * than 0, while a refusal by name, a "no" and a finished removal go through ForceQuit(). The
 * program's own files are left to the package manager.
 */
#include "setup/UninstallWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <cerrno>
#include <unistd.h>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "setup/InstallMarker.h"
#include "setup/Klinstall.h"
#include "setup/UserRegistrations.h"
#include "platform/WindowKeys.h"

namespace setup {
namespace {

// 15 twips make a pixel, so the window's 6045 by 2220 become 403 by 148.
constexpr int px(int twips) { return twips / 15; }

// Draws the icon in code, so no picture file is needed. The circle of 28 pixels starts at 2, which
// leaves a clear edge of 2 pixels on each side.
QPixmap productIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(32, 96, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 28, 28);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(18);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("K"));
  return pm;
}

// An error of the uninstall, by number.
struct Failure {
  int number;
  QString text;
};

}  // namespace

UninstallWindow::UninstallWindow() {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Uninstall Kelmora"));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(px(6045), px(2220));
  headerBand = new QFrame(this);
  headerBand->setObjectName(QStringLiteral("Shape1"));
  // The band is 473 pixels wide, more than the window's 403, so its right border falls outside the
  // view.
  headerBand->setGeometry(0, 0, px(7095), px(855));
  headerBand->setStyleSheet(QStringLiteral("background: white; border: 1px solid grey;"));
  productPicture = new QLabel(this);
  productPicture->setObjectName(QStringLiteral("Image1"));
  // 480 twips are 32 pixels, the size productIcon() draws, so the picture fits without scaling.
  productPicture->setGeometry(px(240), px(240), px(480), px(480));
  productPicture->setPixmap(productIcon());
  titleLabel = new QLabel(QStringLiteral("Uninstall Kelmora"), this);
  titleLabel->setObjectName(QStringLiteral("Label1"));
  titleLabel->setGeometry(px(960), px(240), px(5775), px(495));
  titleLabel->setStyleSheet(QStringLiteral("background: white;"));
  QFont big(QStringLiteral("Arial Black"));
  big.setPointSizeF(11.25);
  titleLabel->setFont(big);
  questionLabel = new QLabel(QStringLiteral("Are you sure you want to remove Kelmora from this computer?"), this);
  questionLabel->setObjectName(QStringLiteral("Label2"));
  questionLabel->setGeometry(px(120), px(1080), px(5775), px(375));
  questionLabel->setAlignment(Qt::AlignCenter);
  QFont bold = questionLabel->font();
  bold.setBold(true);
  questionLabel->setFont(bold);
  uninstallButton = new QPushButton(QStringLiteral("Yes - Uninstall"), this);
  uninstallButton->setObjectName(QStringLiteral("Command1"));
  uninstallButton->setGeometry(px(840), px(1680), px(1695), px(375));
  keepButton = new QPushButton(QStringLiteral("NO"), this);
  keepButton->setObjectName(QStringLiteral("Command2"));
  keepButton->setGeometry(px(3480), px(1680), px(1695), px(375));
  installingUserBox = new QLineEdit(this);
  installingUserBox->setObjectName(QStringLiteral("Text1"));
  installingUserBox->setAccessibleName(QStringLiteral("Installing user"));
  installingUserBox->setGeometry(px(120), px(1800), px(615), px(285));
  // Not meant for the user: the box only holds the current name, which uninstall() compares and
  // later puts in its closing message.
  installingUserBox->hide();
  // Puts the white band behind its siblings, so that the picture and the title show on top of it.
  headerBand->lower();
  // The code given here becomes the result of the running event loop.
  endNow = [](int code) { QCoreApplication::exit(code); };

  connect(uninstallButton, &QPushButton::clicked, this,
          [this] { core::handled(QStringLiteral("Form2.Command1_Click"), [this] { uninstall(); }); });
  connect(keepButton, &QPushButton::clicked, this,
          [this] { core::handled(QStringLiteral("Form2.Command2_Click"), [this] { keepInstalled(); }); });
  core::Language::Load_from_Lang_File(this);
  core::Utilities::CenterForm(this);
}

void UninstallWindow::keepInstalled() { ForceQuit(); }

void UninstallWindow::uninstall() {
  auto& dialogs = platform::service<platform::Dialogs>();
  // Tells the error and asks the event loop to end: code 2 for error 53 (no marker), 1 for any
  // other number. It does not leave uninstall(), so each caller has to return after it.
  auto fail = [&](int number, const QString& text) {
    dialogs.message(text, kInstallerTitle, platform::Buttons::Ok, platform::Icon::None);
    endNow(number == 53 ? 2 : 1);
  };
  // Only a real program folder is touched.
  const QString folder = platform::programFolder();
  if (const QString refusal = programFolderRefusal(folder); !refusal.isEmpty()) {
    fail(75, QStringLiteral("File Access Error") + QStringLiteral("\n\n") + refusal + QStringLiteral(" Nothing was removed."));
    return;
  }
  std::optional<QString> recorded;
  try {
    // Throws when the marker exists but cannot be opened or is not a plain file; a missing marker
    // comes back as an empty optional and is handled below.
    recorded = readInstallMarker();
  } catch (const core::TrailError& e) {
    fail(75, QStringLiteral("File Access Error") + QStringLiteral("\n\n") + e.description);
    return;
  }
  if (!recorded) {
    fail(53, QStringLiteral("file not found install.dat"));
    return;
  }
  installingUserBox->setText(installingUserName());
  // The names must match exactly, case included: a marker with "anna" refuses "Anna". An empty
  // login name counts as "DEFAULT" here just as it did when the marker was written.
  if (installingUserBox->text() != *recorded) {
    dialogs.message(QStringLiteral("You Cannot Remove This Program To Remove Please Logon As ") + *recorded,
                    QStringLiteral("Access Denied"), platform::Buttons::Ok, platform::Icon::Critical);
    ForceQuit();
    return;
  }
  // A marker that has vanished since it was read is accepted, as it is gone either way. Any other
  // failure stops here, before the registrations are touched.
  if (::unlink(QFile::encodeName(installMarkerPath()).constData()) != 0 && errno != ENOENT) {
    fail(75, QStringLiteral("File Access Error"));
    return;
  }
  try {
    removeUserRegistrations();
  } catch (const core::TrailError& e) {
    // Error 76 does not stop the removal, which goes on to the closing message. Error 75 is shown
    // with its description, any other with its number alone.
    if (e.number != 76) {
      fail(e.number, e.number == 75 ? QStringLiteral("File Access Error") + QStringLiteral("\n\n") + e.description
                                    : QString::number(e.number));
      return;
    }
  }
  // The program itself belongs to the computer's package manager.
  dialogs.message(QStringLiteral("Kelmora has been removed for %1: its autostart entry, desktop actions, cartoon "
                                 "file type and registry entries are gone. Your settings, scripts and mouse "
                                 "recordings in %2 stay.\n\nTo remove the program from this computer, remove the "
                                 "kelmori package with your package manager (for example: sudo apt remove kelmori).")
                      .arg(installingUserBox->text(), folder),
                  kInstallerTitle, platform::Buttons::Ok, platform::Icon::Information);
  // Also closes the hidden installer window. As install() was not run on that one, its closing
  // rule does nothing.
  ForceQuit();
}

}  // namespace setup
