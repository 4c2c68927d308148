// The shutdown countdown window. The count runs on countdownTimer; at 0, or at
// once on YES, the action named by actionBox is asked of the power service,
// and the window closes once the system answered (a refused request was told
// to the user by then); the window's thread never waits for that answer. YES
// and NO both stop the count, and one window asks for its action only once.
#include "commands/PowerCountdownWindow.h"

#include <QPointer>
#include <QRegularExpression>

#include "commands/PowerActions.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/Utilities.h"

namespace commands {
namespace {
// Design sizes are in twips, 15 to a pixel.
constexpr int px(int twips) { return twips / 15; }

QLabel* label(QWidget* parent, const char* name, const QString& text, const char* colour, bool bold) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f = l->font();
  f.setBold(bold);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QString::fromLatin1(colour)));
  return l;
}
}  // namespace

PowerCountdownWindow::PowerCountdownWindow()
    : warningLabel(label(this, "Label2", QStringLiteral("WARNING!!!WARNING!!!WARNING!!!WARNING!"), "red", true)),
      noticeLabel(label(this, "Label3", QStringLiteral("Your system will shut-off automaticly in 15 seconds!!!"),
                        "white", false)),
      instructionLabel(label(this, "Label4", QStringLiteral("Click YES to Shutdown now or NO to cancel..."), "white",
                             false)),
      countdownLabel(label(this, "Label1", QString(), "red", true)),
      yesButton(new QToolButton(this)),
      noButton(new QToolButton(this)),
      actionBox(new QLineEdit(this)),
      countdownTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("Dialog"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::Tool);
  setWindowTitle(QStringLiteral("Automatic Shutdown Warning!!"));
  setFixedSize(px(5445), px(1380));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x42, 0x9C, 0xDA));  // &H00DA9C42& is blue-green-red
  setPalette(pal);

  const int textWidth = px(5445) - px(1000);
  warningLabel->setGeometry(px(60), px(60), textWidth, px(255));
  noticeLabel->setGeometry(px(60), px(330), textWidth, px(255));
  instructionLabel->setGeometry(px(60), px(600), textWidth, px(255));
  countdownLabel->setGeometry(px(60), px(900), textWidth, px(300));
  countdownLabel->setAlignment(Qt::AlignCenter);
  yesButton->setObjectName(QStringLiteral("Image1"));
  yesButton->setText(QStringLiteral("YES"));
  yesButton->setGeometry(px(5445) - px(900), px(60), px(780), px(540));
  noButton->setObjectName(QStringLiteral("Image2"));
  noButton->setText(QStringLiteral("NO"));
  noButton->setGeometry(px(5445) - px(900), px(660), px(780), px(540));
  actionBox->setObjectName(QStringLiteral("Text1"));
  actionBox->setAccessibleName(QStringLiteral("Shutdown action"));
  actionBox->hide();
  countdownTimer->setObjectName(QStringLiteral("Timer1"));
  countdownTimer->setInterval(1000);

  connect(countdownTimer, &QTimer::timeout, this, core::guardedSlot(QStringLiteral("Dialog.Timer1_Timer"), this, &PowerCountdownWindow::countDown));
  connect(yesButton, &QToolButton::clicked, this, core::guardedSlot(QStringLiteral("Dialog.Image1_Click"), this, &PowerCountdownWindow::actNow));
  connect(noButton, &QToolButton::clicked, this, core::guardedSlot(QStringLiteral("Dialog.Image2_Click"), this, &PowerCountdownWindow::cancel));
  load();
}

void PowerCountdownWindow::load() {
  core::handled(QStringLiteral("Dialog.Form_Load"), [this] {
    core::Language::Load_from_Lang_File(this);
    core::Utilities::CenterForm(this);
    countdownTimer->start();
    countdownLabel->setText(QStringLiteral("15"));
  });
}

void PowerCountdownWindow::countDown() {
  if (!countdownTimer->isActive()) return;  // a tick already queued when YES or NO stopped the count
  static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+)"));
  const QRegularExpressionMatch m = leading.match(countdownLabel->text());
  const int left = (m.hasMatch() ? m.captured(1).toInt() : 0) - 1;
  countdownLabel->setText(QString::number(qMax(left, 0)) + QStringLiteral("  Seconds to Cancel System Shutdown."));
  if (left > 0) return;
  takeActionAndClose();
}

void PowerCountdownWindow::actNow() { takeActionAndClose(); }

void PowerCountdownWindow::takeActionAndClose() {
  countdownTimer->stop();
  if (actionAsked_) return;  // YES again while the answer is awaited
  actionAsked_ = true;
  // The window stays (its count stopped) until the system answered, and a
  // refused request was told by then; nothing is left to count down after.
  QPointer<PowerCountdownWindow> self(this);
  if (!dec::takeAction(actionBox->text(), [self](bool) {
        if (self) self->close();
      }))
    close();
}

void PowerCountdownWindow::cancel() {
  countdownTimer->stop();
  close();
}

}  // namespace commands
