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

constexpr int px(int twips) { return twips / 15; }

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
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(0, 0, px(7095), px(855));
  Shape1->setStyleSheet(QStringLiteral("background: white; border: 1px solid grey;"));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(px(240), px(240), px(480), px(480));
  Image1->setPixmap(productIcon());
  Label1 = new QLabel(QStringLiteral("Uninstall Kelmora"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(px(960), px(240), px(5775), px(495));
  Label1->setStyleSheet(QStringLiteral("background: white;"));
  QFont big(QStringLiteral("Arial Black"));
  big.setPointSizeF(11.25);
  Label1->setFont(big);
  Label2 = new QLabel(QStringLiteral("Are you sure you want to remove Kelmora from this computer?"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(px(120), px(1080), px(5775), px(375));
  Label2->setAlignment(Qt::AlignCenter);
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  Command1 = new QPushButton(QStringLiteral("Yes - Uninstall"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(px(840), px(1680), px(1695), px(375));
  Command2 = new QPushButton(QStringLiteral("NO"), this);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setGeometry(px(3480), px(1680), px(1695), px(375));
  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setAccessibleName(QStringLiteral("Installing user"));
  Text1->setGeometry(px(120), px(1800), px(615), px(285));
  Text1->hide();
  Shape1->lower();
  endNow = [](int code) { QCoreApplication::exit(code); };

  connect(Command1, &QPushButton::clicked, this,
          [this] { core::handled(QStringLiteral("Form2.Command1_Click"), [this] { Command1_Click(); }); });
  connect(Command2, &QPushButton::clicked, this,
          [this] { core::handled(QStringLiteral("Form2.Command2_Click"), [this] { Command2_Click(); }); });
  core::Language::Load_from_Lang_File(this);
  core::Utilities::CenterForm(this);
}

void UninstallWindow::Command2_Click() { ForceQuit(); }

void UninstallWindow::Command1_Click() {
  auto& dialogs = platform::service<platform::Dialogs>();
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
    recorded = readInstallMarker();
  } catch (const core::VbError& e) {
    fail(75, QStringLiteral("File Access Error") + QStringLiteral("\n\n") + e.description);
    return;
  }
  if (!recorded) {
    fail(53, QStringLiteral("file not found install.dat"));
    return;
  }
  Text1->setText(installingUserName());
  if (Text1->text() != *recorded) {
    dialogs.message(QStringLiteral("You Cannot Remove This Program To Remove Please Logon As ") + *recorded,
                    QStringLiteral("Access Denied"), platform::Buttons::Ok, platform::Icon::Critical);
    ForceQuit();
    return;
  }
  if (::unlink(QFile::encodeName(installMarkerPath()).constData()) != 0 && errno != ENOENT) {
    fail(75, QStringLiteral("File Access Error"));
    return;
  }
  try {
    removeUserRegistrations();
  } catch (const core::VbError& e) {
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
                      .arg(Text1->text(), folder),
                  kInstallerTitle, platform::Buttons::Ok, platform::Icon::Information);
  ForceQuit();
}

}  // namespace setup
