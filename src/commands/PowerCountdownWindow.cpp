// The shutdown countdown window. The count runs on Timer1; at 0, or at once
// on YES, the action named by Text1 is asked of the power service, and the
// window closes once the request was made (a refused request was told to
// the user by then). YES and NO both stop the count, so an action is never
// asked for twice by one window.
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
    : Label2(label(this, "Label2", QStringLiteral("WARNING!!!WARNING!!!WARNING!!!WARNING!"), "red", true)),
      Label3(label(this, "Label3", QStringLiteral("Your system will shut-off automaticly in 15 seconds!!!"), "white",
                   false)),
      Label4(label(this, "Label4", QStringLiteral("Click YES to Shutdown now or NO to cancel..."), "white", false)),
      Label1(label(this, "Label1", QString(), "red", true)),
      Image1(new QToolButton(this)),
      Image2(new QToolButton(this)),
      Text1(new QLineEdit(this)),
      Timer1(new QTimer(this)) {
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
  Label2->setGeometry(px(60), px(60), textWidth, px(255));
  Label3->setGeometry(px(60), px(330), textWidth, px(255));
  Label4->setGeometry(px(60), px(600), textWidth, px(255));
  Label1->setGeometry(px(60), px(900), textWidth, px(300));
  Label1->setAlignment(Qt::AlignCenter);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setText(QStringLiteral("YES"));
  Image1->setGeometry(px(5445) - px(900), px(60), px(780), px(540));
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setText(QStringLiteral("NO"));
  Image2->setGeometry(px(5445) - px(900), px(660), px(780), px(540));
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setAccessibleName(QStringLiteral("Shutdown action"));
  Text1->hide();
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);

  connect(Timer1, &QTimer::timeout, this, core::guardedSlot(QStringLiteral("Dialog.Timer1_Timer"), this, &PowerCountdownWindow::Timer1_Timer));
  connect(Image1, &QToolButton::clicked, this, core::guardedSlot(QStringLiteral("Dialog.Image1_Click"), this, &PowerCountdownWindow::Image1_Click));
  connect(Image2, &QToolButton::clicked, this, core::guardedSlot(QStringLiteral("Dialog.Image2_Click"), this, &PowerCountdownWindow::Image2_Click));
  Form_Load();
}

void PowerCountdownWindow::Form_Load() {
  core::handled(QStringLiteral("Dialog.Form_Load"), [this] {
    core::Language::Load_from_Lang_File(this);
    core::Utilities::CenterForm(this);
    Timer1->start();
    Label1->setText(QStringLiteral("15"));
  });
}

void PowerCountdownWindow::Timer1_Timer() {
  if (!Timer1->isActive()) return;  // a tick already queued when YES or NO stopped the count
  static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+)"));
  const QRegularExpressionMatch m = leading.match(Label1->text());
  const int left = (m.hasMatch() ? m.captured(1).toInt() : 0) - 1;
  Label1->setText(QString::number(qMax(left, 0)) + QStringLiteral("  Seconds to Cancel System Shutdown."));
  if (left > 0) return;
  takeActionAndClose();
}

void PowerCountdownWindow::Image1_Click() { takeActionAndClose(); }

void PowerCountdownWindow::takeActionAndClose() {
  Timer1->stop();
  QPointer<PowerCountdownWindow> self(this);
  const QString action = Text1->text();
  // The request (and the message box of a refused one) first; nothing is
  // left to count down afterwards.
  dec::takeAction(action);
  if (self) self->close();
}

void PowerCountdownWindow::Image2_Click() {
  Timer1->stop();
  close();
}

}  // namespace commands
