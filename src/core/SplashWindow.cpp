/*
 * Builds the splash window in code, with fixed positions converted from twips to pixels. The
 * constructor lays out the labels and the progress bar and then calls load, which fills in the
 * texts; showEvent centres the window each time it is shown. Painting is forced with repaint,
 * because start-up work may keep the event loop from running.
 */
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

// The platform:: qualifier is needed: without it the function would call itself.
QString versionText() { return platform::versionText(); }

SplashWindow::SplashWindow()
    : bannerLabel(new QLabel(this)),
      versionLabel(new QLabel(this)),
      speechCreditLabel(new QLabel(this)),
      builtWithLabel(new QLabel(this)),
      progressBar(new QProgressBar(this)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // 5655 by 2850 twips give 377 by 190 pixels.
  setFixedSize(px(5655), px(2850));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  bannerLabel->setObjectName(QStringLiteral("Picture1"));
  bannerLabel->setGeometry(px(480), 0, px(4530), px(1035));
  bannerLabel->setAlignment(Qt::AlignCenter);
  bannerLabel->setTextFormat(Qt::RichText);
  bannerLabel->setText(QStringLiteral(
      "<span style='font-family:Georgia,serif; font-size:30pt; font-weight:bold; color:#1a3c8c'>Kelmora</span>"
      "<span style='font-size:12pt; color:#c03030'>&#174;</span>"));

  // The right edge is fixed at 3720 + 1455 = 5175 twips, or 345 pixels; the box is 160 wide, so it
  // starts at 185 and longer text grows to the left.
  versionLabel->setObjectName(QStringLiteral("Label1"));
  // Right-aligned at its design place, wide enough for the font in use.
  versionLabel->setGeometry(px(3720 + 1455) - 160, px(1320), 160, px(255) + 4);
  versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  versionLabel->setFont(QFont(QStringLiteral("Times New Roman"), 11));
  versionLabel->setStyleSheet(QStringLiteral("color: rgb(0,0,128); background: transparent;"));

  speechCreditLabel->setObjectName(QStringLiteral("Label2"));
  speechCreditLabel->setGeometry(0, px(1680), width(), px(300));
  speechCreditLabel->setAlignment(Qt::AlignCenter);
  QFont bold(QStringLiteral("MS Sans Serif"), 8);
  bold.setBold(true);
  speechCreditLabel->setFont(bold);
  builtWithLabel->setObjectName(QStringLiteral("Label3"));
  builtWithLabel->setGeometry(0, px(2040), width(), px(300));
  builtWithLabel->setAlignment(Qt::AlignCenter);
  QFont small(QStringLiteral("Small Fonts"), 7);
  small.setBold(true);
  builtWithLabel->setFont(small);

  progressBar->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar->setGeometry(0, px(2520), width(), px(255));
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressBar->setTextVisible(false);
  // Comes last because load writes to the labels made above.
  load();
}

void SplashWindow::load() {
  handled(QStringLiteral("Form2.Form_Load"), [this] {
    // The language file goes first, so the texts set below win over anything it gives these three
    // labels.
    Language::Load_from_Lang_File(this);
    versionLabel->setText(versionText());
    speechCreditLabel->setText(QStringLiteral("Speech by eSpeak NG, recognition by CMU PocketSphinx"));
    builtWithLabel->setText(QStringLiteral("Built with Qt. Characters drawn for Kelmora."));
    repaint();
  });
}

// With no screen at all the window stays where it is. On a 1920 by 1080 screen at the origin the
// centre (959, 539) less the window's own (188, 94) puts the corner at (771, 445).
void SplashWindow::showEvent(QShowEvent* e) {
  // Centred on the screen each time it opens.
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->geometry().center() - rect().center());
  QWidget::showEvent(e);
  repaint();
}

}  // namespace core
