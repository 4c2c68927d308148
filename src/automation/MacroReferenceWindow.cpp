// The macro quick reference.
#include "automation/MacroReferenceWindow.h"
#include "platform/WindowKeys.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace automation {

namespace {

// Builds a fixed help page from a table of script letters. The constructor does all the work: it
// turns each Row into one grid line of letter, bullet and text, in table order, under a heading
// set between two thin rules. Nothing is loaded or updated afterwards.
struct Row {
  const char* letter;
  const char* text;
};

// Display text only: a change here does not change what a script accepts. As the rows describe it,
// p2#h5 launches program 2 and then holds for 5 seconds.
const Row kRows[] = {
    {"#", "Used to separate functions"},
    {"p", "Launch program or file followed by a number"},
    {"w", "Launch internet location followed by a number"},
    {"k", "Launch key macro followed by a number"},
    {"m", "Launch mouse macro followed by a number"},
    {"h", "Hold followed by a number in seconds"},
    {"s", "Speak followed by what to say"},
    {"a", "Animation followed by animation name"},
    {"r", "Reads any highlighted text out loud"},
    {"<", "Left Mouse Click"},
    {">", "Right Mouse Click"},
    {"^", "Double Click Mouse"},
};

// Text colour and background are the same grey and the height is fixed at 1, so the frame shows as
// a plain one-pixel line. The parent owns it.
QFrame* rule(QWidget* parent) {
  auto* r = new QFrame(parent);
  r->setFrameShape(QFrame::HLine);
  r->setStyleSheet(QStringLiteral("color: #c0c0c0; background: #c0c0c0"));
  r->setFixedHeight(1);
  return r;
}

}  // namespace

MacroReferenceWindow::MacroReferenceWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form21"));
  setWindowTitle(QStringLiteral("Kelmora Help"));
  platform::closeOnEscape(this);
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setAutoFillBackground(true);
  // The selector matches the object name set above, so the two must change together; it also keeps
  // the dark background off the child labels.
  setStyleSheet(QStringLiteral("#Form21 { background: rgb(64, 64, 64); }"));
  auto* page = new QVBoxLayout(this);
  page->addWidget(rule(this));
  auto* heading = new QLabel(QStringLiteral("Advanced macro designer quick reference"), this);
  heading->setObjectName(QStringLiteral("Label1"));
  heading->setStyleSheet(QStringLiteral("color: #e0e0e0; font-weight: bold"));
  page->addWidget(heading);
  page->addWidget(rule(this));
  auto* grid = new QGridLayout;
  int i = 0;
  for (const Row& r : kRows) {
    auto* letter = new QLabel(QString::fromUtf8(r.letter), this);
    letter->setStyleSheet(QStringLiteral("color: #c0ffc0; font-weight: bold"));
    auto* bullet = new QLabel(QStringLiteral("\u2022"), this);
    bullet->setStyleSheet(QStringLiteral("color: #e0e0e0"));
    auto* text = new QLabel(QString::fromUtf8(r.text), this);
    text->setStyleSheet(QStringLiteral("color: #ffffc0"));
    // Gives a screen reader the whole row in one piece, such as "h: Hold followed by a number in
    // seconds".
    text->setAccessibleName(QString::fromUtf8(r.letter) + QStringLiteral(": ") + QString::fromUtf8(r.text));
    grid->addWidget(letter, i, 0);
    grid->addWidget(bullet, i, 1);
    grid->addWidget(text, i, 2);
    ++i;
  }
  grid->setColumnStretch(2, 1);
  page->addLayout(grid);
  page->addStretch(1);
  resize(377, 343);
  move(17, 68);
}

}  // namespace automation
