#include "core/SplashWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "core/Language.h"
#include "core/ErrorReport.h"
#include "platform/ProgramVersion.h"

namespace core {
namespace {
// Design sizes are in twips, 15 to a pixel.
constexpr int px(int twips) { return twips / 15; }
}  // namespace

QString versionText() { return platform::versionText(); }

SplashWindow::SplashWindow()
    : Picture1(new QLabel(this)),
      Label1(new QLabel(this)),
      Label2(new QLabel(this)),
      Label3(new QLabel(this)),
      ProgressBar1(new QProgressBar(this)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(px(5655), px(2850));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(px(480), 0, px(4530), px(1035));
  Picture1->setAlignment(Qt::AlignCenter);
  Picture1->setTextFormat(Qt::RichText);
  Picture1->setText(QStringLiteral(
      "<span style='font-family:Georgia,serif; font-size:30pt; font-weight:bold; color:#1a3c8c'>Kelmora</span>"
      "<span style='font-size:12pt; color:#c03030'>&#174;</span>"));

  Label1->setObjectName(QStringLiteral("Label1"));
  // Right-aligned at its design place, wide enough for the font in use.
  Label1->setGeometry(px(3720 + 1455) - 160, px(1320), 160, px(255) + 4);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1->setFont(QFont(QStringLiteral("Times New Roman"), 11));
  Label1->setStyleSheet(QStringLiteral("color: rgb(0,0,128); background: transparent;"));

  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(0, px(1680), width(), px(300));
  Label2->setAlignment(Qt::AlignCenter);
  QFont bold(QStringLiteral("MS Sans Serif"), 8);
  bold.setBold(true);
  Label2->setFont(bold);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(0, px(2040), width(), px(300));
  Label3->setAlignment(Qt::AlignCenter);
  QFont small(QStringLiteral("Small Fonts"), 7);
  small.setBold(true);
  Label3->setFont(small);

  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(0, px(2520), width(), px(255));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  Form_Load();
}

void SplashWindow::Form_Load() {
  handled(QStringLiteral("Form2.Form_Load"), [this] {
    Language::Load_from_Lang_File(this);
    Label1->setText(versionText());
    Label2->setText(QStringLiteral("Speech by eSpeak NG, recognition by CMU PocketSphinx"));
    Label3->setText(QStringLiteral("Built with Qt. Characters drawn for Kelmora."));
    repaint();
  });
}

void SplashWindow::showEvent(QShowEvent* e) {
  // Centred on the screen each time it opens.
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->geometry().center() - rect().center());
  QWidget::showEvent(e);
  repaint();
}

}  // namespace core
