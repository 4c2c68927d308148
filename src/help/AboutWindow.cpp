// kelmori's about box: version, description, links and system information.
#include "help/AboutWindow.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QUrl>

#include "character/MainWindow.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/WebAddress.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/ProgramVersion.h"
#include "platform/Service.h"
#include "platform/SysInfoLauncher.h"
#include "platform/SystemInfo.h"
#include "platform/TaskPane.h"
#include "platform/WindowKeys.h"

namespace help {

namespace {

// Design sizes are in twips, 15 to a pixel.
QRect twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

// The parent owns the label, so nothing here deletes it. Text may stay empty because load() writes
// the wording later and the picture labels get a pixmap instead.
QLabel* label(QWidget* parent, const char* name, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A missing key and a value of blanks alone both give the fallback, so clearing a setting in the
// file restores the built-in value. A value that is found comes back trimmed.
QString mainSetting(const QString& key, const QString& fallback) {
  const std::optional<QString> v =
      platform::IniFile(platform::programFile(QStringLiteral("config.ini"))).value(QStringLiteral("Main"), key);
  return v && !v->trimmed().isEmpty() ? v->trimmed() : fallback;
}

// The program's banner and icon, drawn.
QPixmap banner(QSize size) {
  // A new pixmap holds undefined pixels; the gradient below fills the whole rectangle, so no
  // separate clearing is needed.
  QPixmap p(size);
  QPainter g(&p);
  QLinearGradient shade(0, 0, size.width(), 0);
  shade.setColorAt(0, QColor(0, 0, 128));
  shade.setColorAt(1, QColor(90, 140, 230));
  g.fillRect(p.rect(), shade);
  QFont f = g.font();
  f.setBold(true);
  // Text height follows the banner: a height of 66 pixels gives letters of 33.
  f.setPixelSize(size.height() / 2);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(p.rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Kelmora\u00AE"));
  return p;
}

// Draws a speech bubble scaled to the side. For 32 the ellipse is 28 by 24 pixels starting at (2,
// 2), the tail's tip lies at (6.4, 30) and the letter is 16 pixels high. The 2-pixel inset keeps
// the 2-pixel outline from being cut off at the edges.
QPixmap speechIcon(int side) {
  QPixmap p(side, side);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(47, 158, 68));
  g.setPen(QPen(QColor(0, 0, 128), 2));
  g.drawEllipse(QRectF(2, 2, side - 4, side * 0.75));
  QPolygonF tail;
  // The tail starts at 0.7 and 0.74 of the side, above the ellipse's lowest point, so the two
  // shapes overlap without a gap.
  tail << QPointF(side * 0.3, side * 0.7) << QPointF(side * 0.2, side - 2) << QPointF(side * 0.5, side * 0.74);
  g.drawPolygon(tail);
  g.setPen(Qt::white);
  QFont f = g.font();
  f.setBold(true);
  f.setPixelSize(side / 2);
  g.setFont(f);
  g.drawText(QRectF(2, 2, side - 4, side * 0.75), Qt::AlignCenter, QStringLiteral("K"));
  return p;
}

}  // namespace

// An address must pass two checks: webAddressToOpen must return something, and its scheme must be
// one of the three listed. The scheme is read from that result, not from the input, so the text
// checked is the text opened.
QString aboutLinkToOpen(const QString& address) {
  const QString safe = core::webAddressToOpen(address);
  if (safe.isEmpty()) return {};
  const QString scheme = QUrl(safe).scheme().toLower();
  if (scheme != u"http" && scheme != u"https" && scheme != u"mailto") return {};
  return safe;
}

// Keys match in exact case. DONATE and PARTNER can be changed in the settings; AFF and SUPPORT are
// built from the web site address alone.
QString aboutLinkAddress(const QString& key) {
  if (key == u"DONATE")
    return mainSetting(QStringLiteral("DonatePage"),
                       character::MainWindow::webSite() + QStringLiteral("/modules.php?name=Donations"));
  if (key == u"AFF") return character::MainWindow::webSite() + QStringLiteral("/modules.php?name=Affiliates");
  // The scheme is added here, so InfoMail holds just the bare address.
  if (key == u"PARTNER") return QStringLiteral("mailto:") + mainSetting(QStringLiteral("InfoMail"), QStringLiteral("info@kelmora.com"));
  if (key == u"SUPPORT") return character::MainWindow::webSite() + QStringLiteral("/modules.php?name=Supportsys");
  return {};
}

// Creates every widget first and calls load() last, because load() writes to the labels and fills
// the task pane. Positions are twips divided by 15, so the window is 641 by 321 pixels.
AboutWindow::AboutWindow() {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About Kelmora"));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(9615 / 15, 4815 / 15);

  taskPane = new platform::TaskPane(this);
  taskPane->setObjectName(QStringLiteral("vbalExplorerBarCtl30"));
  taskPane->setAccessibleName(QStringLiteral("About Kelmora tasks"));
  // height() is already the final 321 here because setFixedSize ran first; the pane is 241 pixels
  // wide.
  taskPane->setGeometry(0, 0, 3615 / 15, height());
  connect(taskPane, &platform::TaskPane::itemClick, this,
          [this](const QString& key) { taskItemClicked(key); });

  bannerLabel = label(this, "Picture1");
  // The banner spans from x = 288 to the right edge: 641 - 288 = 353 pixels wide and 66 high.
  bannerLabel->setPixmap(banner(QSize(width() - 4320 / 15, 1000 / 15)));
  bannerLabel->setGeometry(QRect(QPoint(4320 / 15, 0), bannerLabel->pixmap().size()));
  bannerLabel->setAccessibleName(QStringLiteral("Kelmora"));

  infoFrame = new QFrame(this);
  infoFrame->setObjectName(QStringLiteral("Frame1"));
  infoFrame->setFrameShape(QFrame::StyledPanel);
  // This rectangle is relative to the window, but the labels below are children of the frame, so
  // theirs count from the frame's corner.
  infoFrame->setGeometry(twips(3840, 1080, 5655, 3615));
  iconLabel = label(infoFrame, "picIcon");
  iconLabel->setGeometry(twips(360, 240, 480, 480));
  iconLabel->setPixmap(speechIcon(32));
  authorLabel = label(infoFrame, "lblAuthor");
  authorLabel->setGeometry(twips(960, 360, 4500, 480));
  versionLabel = label(infoFrame, "lblVersion");
  versionLabel->setGeometry(twips(960, 1320, 3885, 225));
  // Changing a copy of the label's own font keeps its family and size.
  QFont bold = versionLabel->font();
  bold.setBold(true);
  versionLabel->setFont(bold);
  descriptionLabel = label(infoFrame, "lblDescription");
  descriptionLabel->setGeometry(twips(240, 1680, 5325, 330));
  copyrightLabel = label(infoFrame, "lblRights1");
  copyrightLabel->setGeometry(twips(240, 2160, 5325, 240));
  rightsReservedLabel = label(infoFrame, "lblRights2");
  rightsReservedLabel->setGeometry(twips(240, 2400, 5325, 240));
  noticeIconLabel = label(infoFrame, "Image1");
  noticeIconLabel->setGeometry(twips(480, 2880, 480, 480));
  noticeIconLabel->setPixmap(speechIcon(24));
  noticeLabel = label(infoFrame, "lblNotice");
  noticeLabel->setGeometry(twips(1080, 2880, 4400, 600));
  noticeLabel->setWordWrap(true);
  load();
}

// Runs once, from the constructor.
void AboutWindow::load() {
  core::handled(QStringLiteral("frmAbout.Form_Load"), [this] {
    // A true result ends the load here: the texts, the centring and the pane's items below are all
    // skipped. Otherwise the texts set below replace whatever these labels held.
    if (core::Language::Load_from_Lang_File(this)) return;
    versionLabel->setText(platform::versionText());
    authorLabel->setText(
        QStringLiteral("Kelmora\u00AE voice-command desktop assistant,\nwith the Zantora cartoon player."));
    copyrightLabel->setText(QStringLiteral("Copyright \u00A9 the Kelmora developers."));
    rightsReservedLabel->setText(QStringLiteral("All rights reserved."));
    noticeLabel->setText(QStringLiteral("This program may be copied and given away freely, whole and unchanged."));
    descriptionLabel->setText(kKelmoriDescription);
    core::Utilities::CenterForm(this);
    buildTaskPane();
  });
}

// Redrawing is off while the pane is filled and must be switched on again at the end. The bar is
// added before the items because each addItem names it by its key.
void AboutWindow::buildTaskPane() {
  platform::TaskPane* p = taskPane;
  p->setRedraw(false);
  p->setItemImageList(platform::ImageList::appItemIcons());
  p->setTitleImageList(platform::ImageList::appTitleIcons());
  p->addBar(QStringLiteral("ABOUT"), QStringLiteral("About Kelmora"), {}, 8, true);
  using Item = platform::TaskPane::Item;
  const Item items[] = {
      {QStringLiteral("DONATE"), QStringLiteral("Donate To Kelmora"), 32, {}, false},
      {QStringLiteral("AFF"), QStringLiteral("Become an Affiliate"), 11, {}, false},
      {QStringLiteral("PARTNER"), QStringLiteral("Partner With Us"), 11, {}, false},
      {QStringLiteral("SUPPORT"), QStringLiteral("Open Support Ticket"), 15, {}, false},
      {QStringLiteral("SYSINFO"), QStringLiteral("System Information"), 43, {}, false},
      {QStringLiteral("EXIT2MAINAB"), QStringLiteral("Close This Window"), 20, {}, false},
  };
  // Items are added in array order. A new key also needs a branch in taskItemClicked().
  for (const Item& i : items) p->addItem(QStringLiteral("ABOUT"), i);
  p->setRedraw(true);
}

void AboutWindow::taskItemClicked(const QString& key) {
  core::handled(
      QStringLiteral("frmAbout.vbalExplorerBarCtl30_ItemClick(itm)"), [&] { return core::Args{key}; },
      [&] {
        // These keys are also listed in aboutLinkAddress(). One added only there would do nothing
        // when clicked; one added only here would get an empty address and show the refusal
        // message.
        if (key == u"DONATE" || key == u"AFF" || key == u"PARTNER" || key == u"SUPPORT") {
          openLink(key);
        } else if (key == u"SYSINFO") {
          startSystemInfo();
        } else if (key == u"EXIT2MAINAB") {
          close();
        }
      });
}

// Turns the key into an address, then filters it. The message quotes the unfiltered address so the
// user can find the faulty setting, while the launcher gets only the filtered one.
void AboutWindow::openLink(const QString& key) {
  const QString address = aboutLinkAddress(key);
  const QString safe = aboutLinkToOpen(address);
  if (safe.isEmpty()) {
    // A setting that is no web or e-mail address is never handed to the
    // desktop's opener.
    platform::service<platform::Dialogs>().message(
        QStringLiteral("This link cannot be opened: \"%1\" is not a web or e-mail address. Check the settings "
                       "file config.ini.")
            .arg(address),
        platform::kAppTitle, platform::Buttons::Ok, platform::Icon::Exclamation);
    return;
  }
  platform::service<platform::Launcher>().openDocument(safe);
  // Waiting events run here, possibly including another click on this window, so no member is used
  // afterwards.
  QCoreApplication::processEvents();
}

void AboutWindow::startSystemInfo() {
  core::guarded(QStringLiteral("frmAbout.StartSysInfo"), [] { return core::Args{}; }, [] {
    const platform::SysInfoResult r = platform::StartSysInfo(platform::kAppTitle);
    // Only a failed start becomes an error, carrying the reason in its text; other outcomes end
    // quietly here. From a pane click, the error passes to the handler in taskItemClicked().
    if (r.outcome == platform::SysInfoOutcome::StartFailed)
      core::raise(53, QStringLiteral("The system information program did not start: %1").arg(r.error));
  });
}

// Registers a maker, so no window is built until the form is asked for by name. Each run of the
// maker gives a new window without a parent, so no parent will delete it.
void provideAboutForm() {
  core::provideForm(QStringLiteral("frmAbout"), [] { return new AboutWindow; });
}

}  // namespace help
