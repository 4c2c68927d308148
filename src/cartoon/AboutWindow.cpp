// Zantor's about box.
#include "cartoon/AboutWindow.h"

#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include "cartoon/ScriptEditorWindow.h"
#include "cartoon/Layout.h"
#include "controls/ChameleonButton.h"
#include "controls/PropertyBag.h"
#include "platform/Dialogs.h"
#include "platform/EventGuard.h"
#include "platform/ProgramVersion.h"
#include "platform/Service.h"
#include "platform/SysInfoLauncher.h"
#include "platform/WindowKeys.h"

namespace cartoon {

namespace {

QLabel* label(QWidget* parent, const char* name, const QRect& place) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(place);
  return l;
}

// Packs red into the low byte and blue into the third, the reverse of Qt's own QRgb: (236, 233,
// 216) gives 0xD8E9EC.
constexpr int oleRgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Sets the button up by filling a property bag and letting the button read it, so a look shared by
// both buttons of the box is changed here. The parent owns the button.
controls::ChameleonButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
  auto* b = new controls::ChameleonButton(parent, QString::fromLatin1(name));
  b->setObjectName(QString::fromLatin1(name));
  controls::PropertyBag stored;
  stored.write(QStringLiteral("BTYPE"), 3);
  stored.write(QStringLiteral("TX"), caption);
  stored.write(QStringLiteral("ENAB"), true);
  QFont f(QStringLiteral("MS Sans Serif"));
  // The fractional setter is needed, as setPointSize takes whole points only.
  f.setPointSizeF(8.25);
  stored.write(QStringLiteral("FONT"), f);
  stored.write(QStringLiteral("COLTYPE"), 1);
  stored.write(QStringLiteral("FOCUSR"), true);
  stored.write(QStringLiteral("BCOL"), oleRgb(236, 233, 216));
  stored.write(QStringLiteral("BCOLO"), oleRgb(236, 233, 216));
  stored.write(QStringLiteral("FCOL"), 0);
  stored.write(QStringLiteral("FCOLO"), 0);
  stored.write(QStringLiteral("MCOL"), oleRgb(192, 192, 192));
  stored.write(QStringLiteral("MPTR"), 1);
  stored.write(QStringLiteral("UMCOL"), true);
  stored.write(QStringLiteral("SOFT"), false);
  stored.write(QStringLiteral("PICPOS"), 0);
  stored.write(QStringLiteral("NGREY"), false);
  stored.write(QStringLiteral("FX"), 0);
  stored.write(QStringLiteral("HAND"), false);
  stored.write(QStringLiteral("CHECK"), false);
  stored.write(QStringLiteral("VALUE"), false);
  // Hands the bag over in one go; a property written after this line would not reach the button.
  b->readProperties(stored);
  b->setGeometry(place);
  return b;
}

}  // namespace

// Builds the child widgets, connects them and calls load() last, because load() writes into labels
// that must exist by then. The labels and buttons are children of the window and are destroyed
// with it.
AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About ") + kZantorTitle);
  platform::closeOnEscape(this);
  // No border and no title bar of the system's; not in the taskbar.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // Closing the box also deletes it, so it must be created with new, and a pointer to it must not
  // be used after a close.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(436, 275);
  // Pixel position (153, 107). The window flags set above make this a window of its own even with
  // a parent, so the position is on the screen and not inside the parent.
  move(2295 / 15, 1605 / 15);

  // The strip has no text or picture of its own: paintEvent draws the bar that shows through it,
  // and the label is there to catch the mouse for dragging. The event filter is what passes its
  // presses and moves to this window.
  titleStrip = label(this, "Image3", twips(0, 0, 6135, 375));
  titleStrip->setCursor(Qt::SizeAllCursor);
  titleStrip->installEventFilter(this);
  closeBox = label(this, "Image2", twips(6120, 0, 375, 375));
  // The cross is only painted, so without this name a screen reader would have no text for the
  // box.
  closeBox->setAccessibleName(QStringLiteral("Close"));
  closeBox->installEventFilter(this);
  captionLabel = label(this, "Label1", twips(360, 120, 5655, 255));
  QFont title(QStringLiteral("MS Sans Serif"));
  title.setPointSizeF(9.75);
  title.setBold(true);
  captionLabel->setFont(title);
  captionLabel->setStyleSheet(QStringLiteral("color: white;"));
  // The caption lies on top of the title strip. Letting the mouse through means a press on the
  // words still reaches the strip and starts a drag.
  captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  iconPicture = label(this, "picIcon", twips(240, 600, 480, 480));
  titleLabel = label(this, "lblTitle", twips(960, 720, 3885, 240));
  versionLabel = label(this, "lblVersion", twips(960, 1200, 3885, 225));
  descriptionLabel = label(this, "lblDescription", twips(960, 1680, 3885, 930));
  descriptionLabel->setWordWrap(true);
  descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  noticeIcon = label(this, "Image1", twips(240, 3120, 465, 480));
  noticeLabel = label(this, "lblNotice", twips(960, 3000, 3855, 825));
  noticeLabel->setWordWrap(true);
  noticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QLabel* l : {titleLabel, descriptionLabel, noticeLabel}) l->setStyleSheet(QStringLiteral("color: black;"));

  okButton = button(this, "chameleonButton1", QStringLiteral("OK"), twips(5040, 3000, 1335, 375));
  systemInfoButton = button(this, "chameleonButton2", QStringLiteral("System Info"), twips(5040, 3480, 1335, 375));
  connect(okButton, &controls::ChameleonButton::Click, this,
          platform::guardedSlot(QStringLiteral("frmAbout.chameleonButton1_Click"), [this] { close(); }));
  connect(systemInfoButton, &controls::ChameleonButton::Click, this,
          platform::guardedSlot(QStringLiteral("frmAbout.chameleonButton2_Click"), [] { startSystemInfo(); }));
  // The keyboard closes the box too.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { close(); });
  setTabOrder(okButton, systemInfoButton);
  load();
}

// Only replaces texts and pictures, so it can run again without adding widgets.
void AboutWindow::load() {
  captionLabel->setText(QStringLiteral("About ") + kZantorTitle);
  versionLabel->setText(platform::versionText());
  titleLabel->setText(kZantorTitle);
  descriptionLabel->setText(kZantorDescription);
  noticeLabel->setText(QStringLiteral("Zantora comes with Kelmora. It may be copied and given away freely, whole and "
                                    "unchanged."));
  const auto icon = [](int side) {
    QPixmap p(side, side);
    // A new pixmap has undefined contents; clearing it first keeps the corners outside the rounded
    // square transparent.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(0, 0, 128));
    g.setPen(QPen(QColor(255, 255, 0), 2));
    // The inset of 2 leaves room for the outline: at side 32 the square runs from 2 to 30, and the
    // 2-pixel pen reaches from 1 to 31 without being cut off.
    g.drawRoundedRect(QRectF(2, 2, side - 4, side - 4), 4, 4);
    g.setPen(QColor(255, 255, 0));
    QFont f = g.font();
    f.setBold(true);
    f.setPixelSize(side / 2);
    g.setFont(f);
    g.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QStringLiteral("Z"));
    return p;
  };
  iconPicture->setPixmap(icon(32));
  noticeIcon->setPixmap(icon(28));
}

// Draws below the child widgets, so the order matters: the face first, then the bar, border, close
// box and separator over it.
void AboutWindow::paintEvent(QPaintEvent*) {
  // The dialog frame: a title bar with its close box, a face, an etched line.
  QPainter g(this);
  g.fillRect(rect(), QColor(236, 233, 216));
  QLinearGradient bar(0, 0, width(), 0);
  bar.setColorAt(0, QColor(0, 84, 227));
  bar.setColorAt(1, QColor(61, 149, 255));
  // The height of 25 pixels is the strip's 375 twips at 15 to the pixel; change both together, or
  // the painted bar and the area that drags will differ.
  g.fillRect(QRect(0, 0, width(), 25), bar);
  g.setPen(QColor(0, 60, 160));
  // A 1-pixel outline extends one pixel past the rectangle's width and height. Without the -1 the
  // right and bottom edges would fall outside the window.
  g.drawRect(rect().adjusted(0, 0, -1, -1));
  // Taken from the label's geometry, so the drawn box stays where the clicks are caught if the
  // label is moved.
  const QRect close = closeBox->geometry().adjusted(3, 3, -3, -3);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(224, 67, 22));
  g.setPen(QPen(Qt::white, 1));
  g.drawRoundedRect(close, 3, 3);
  g.setPen(QPen(Qt::white, 2));
  g.drawLine(close.topLeft() + QPoint(5, 5), close.bottomRight() - QPoint(5, 5));
  g.drawLine(QPoint(close.right() - 5, close.top() + 5), QPoint(close.left() + 5, close.bottom() - 5));
  // Smoothing would spread the 1-pixel lines below over two rows and blur the etched effect.
  g.setRenderHint(QPainter::Antialiasing, false);
  // Line1(1) grey, then Line1(0) white below it: an etched separator.
  g.setPen(QPen(QColor(128, 128, 128), 1));
  // Runs from x 8 to 424 at y 184; the white line follows at y 185.
  g.drawLine(120 / 15, 2760 / 15, 6360 / 15, 2760 / 15);
  g.setPen(QPen(Qt::white, 1));
  g.drawLine(120 / 15, 2760 / 15 + 1, 6360 / 15, 2760 / 15 + 1);
}

// Keeps the point of the window that was grabbed, which dragTo holds under the pointer until
// endDrag.
void AboutWindow::beginDrag(const QPoint& pointerInWindow) {
  grab_ = pointerInWindow;
  dragging_ = true;
}

void AboutWindow::dragTo(const QPoint& pointerOnScreen) {
  if (!dragging_) return;
  // Works from the grabbed point and not from the last move, so no error adds up. With the window
  // at (153, 107), a press at (200, 115) stores (47, 8); moving the pointer to (210, 120) puts the
  // window at (163, 112).
  move(pointerOnScreen - grab_);
}

void AboutWindow::endDrag() { dragging_ = false; }

// Handles the mouse for the two labels that have the filter installed. The lambda reports through
// eaten: a handled event stops here, and everything else goes on to the base class.
bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
  bool eaten = false;
  platform::guardEvent("frmAbout.eventFilter", [&] {
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return;
    if (watched == titleStrip) {
      if (event->type() == QEvent::MouseButtonPress) {
        // The event's own position is relative to the strip, so the screen position is mapped to
        // the window, as dragTo needs it.
        beginDrag(mapFromGlobal(mouse->globalPosition().toPoint()));
        eaten = true;
      } else if (event->type() == QEvent::MouseMove) {
        dragTo(mouse->globalPosition().toPoint());
        eaten = true;
      } else if (event->type() == QEvent::MouseButtonRelease) {
        endDrag();
        eaten = true;
      }
    } else if (watched == closeBox && event->type() == QEvent::MouseButtonRelease &&
               closeBox->rect().contains(mouse->position().toPoint())) {
      // Closes on release and only with the pointer still over the box, so a press can be taken
      // back by moving off it first. The deletion that follows a close is deferred, so the filter
      // can still return normally.
      close();
      eaten = true;
    }
  });
  return eaten || QWidget::eventFilter(watched, event);
}

// A StartFailed result and any exception end in the same message, so nothing is thrown on to the
// button's slot from the launch. Other outcomes show no message here.
void AboutWindow::startSystemInfo() {
  bool unavailable = false;
  try {
    unavailable = platform::StartSysInfo(kZantorTitle).outcome == platform::SysInfoOutcome::StartFailed;
  } catch (...) {
    unavailable = true;
  }
  if (unavailable)
    platform::service<platform::Dialogs>().message(platform::kSystemInfoUnavailable, kZantorTitle,
                                                   platform::Buttons::Ok, platform::Icon::None);
}

}  // namespace cartoon
