// The key palette: buttons that append key-string tokens ("{ENTER}", "+",
// "{SLEEP 5}") to a key-string box, for the keystroke page and the key
// editors.
#include "controls/KeyPalette.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>
#include <vector>

#include "platform/EventGuard.h"

namespace controls {

namespace {

constexpr std::array<PaletteKey, 39> kKeys{{
    {"Command2", "BACKSPACE", "{BACKSPACE}"},
    {"Command3", "CAPSLOCK", "{CAPSLOCK}"},
    {"Command4", "DELETE", "{DELETE}"},
    {"Command7", "END", "{END}"},
    {"Command8", "ESCAPE", "{ESCAPE}"},
    {"Command9", "HOME", "{HOME}"},
    {"Command10", "ENTER", "{ENTER}"},
    {"Command12", "INSERT", "{INSERT}"},
    {"Command13", "TAB", "{TAB}"},
    {"Command14", "UP", "{UP}"},
    {"Command15", "DOWN", "{DOWN}"},
    {"Command16", "LEFT", "{LEFT}"},
    {"Command21", "SHIFT", "+"},
    {"Command22", "Insert 5 Second Pause -  Before Next Key Pressed", "{SLEEP 5}"},
    {"Command23", "PAGE UP", "{PGUP}"},
    {"Command24", "PAGE DOWN", "{PGDN}"},
    {"Command25", "Print Screen", "{PRTSC}"},
    {"Command26", "ALT", "%"},
    {"Command27", "CTRL", "^"},
    {"Command28", "NUM(L)", "{NUMLOCK}"},
    {"Command31", "RIGHT", "{RIGHT}"},
    {"Command32", "SCROLL LOCK", "{SCROLLLOCK}"},
    {"Command33", "F1", "{F1}"},
    {"Command34", "F2", "{F2}"},
    {"Command35", "F3", "{F3}"},
    {"Command36", "F4", "{F4}"},
    {"Command37", "F5", "{F5}"},
    {"Command38", "F6", "{F6}"},
    {"Command39", "F7", "{F7}"},
    {"Command40", "F8", "{F8}"},
    {"Command41", "F9", "{F9}"},
    {"Command42", "F10", "{F10}"},
    {"Command43", "F11", "{F11}"},
    {"Command44", "F12", "{F12}"},
    {"Command45", "*", "{NUMPADMULTIPLY}"},
    {"Command47", "+", "{NUMPADADD}"},
    {"Command48", "-", "{NUMPADSUBTRACT}"},
    {"Command49", "/", "{NUMPADDIVIDE}"},
    {"Command50", ".", "{NUMPADDECIMAL}"},
}};

// What the five numeric-pad buttons mean, for screen readers (their captions
// are bare signs).
const char* spokenName(const PaletteKey& k) {
  const QLatin1String name(k.name);
  if (name == QLatin1String("Command45")) return "Numeric pad *";
  if (name == QLatin1String("Command47")) return "Numeric pad +";
  if (name == QLatin1String("Command48")) return "Numeric pad -";
  if (name == QLatin1String("Command49")) return "Numeric pad /";
  if (name == QLatin1String("Command50")) return "Numeric pad .";
  return nullptr;
}

bool isNumericPad(const PaletteKey& k) { return spokenName(k) != nullptr; }

int indexOf(const QString& name) {
  for (size_t i = 0; i < kKeys.size(); ++i)
    if (name == QLatin1String(kKeys[i].name)) return static_cast<int>(i);
  return -1;
}

// A row of buttons: control names with their widths in twips.
struct Cell {
  const char* name;
  int twips;
};

// The Control Panel's nine rows (frame 4335 by 3855 twips).
const std::vector<std::vector<Cell>>& panelRows() {
  static const std::vector<std::vector<Cell>> rows{
      {{"Command33", 615}, {"Command34", 615}, {"Command35", 615}, {"Command36", 615}, {"Command37", 615}, {"Command38", 615}},
      {{"Command39", 615}, {"Command40", 615}, {"Command41", 615}, {"Command42", 615}, {"Command43", 615}, {"Command44", 615}},
      {{"Command22", 4095}},
      {{"Command10", 855}, {"Command7", 855}, {"Command14", 855}, {"Command24", 1215}},
      {{"Command21", 855}, {"Command9", 855}, {"Command15", 855}, {"Command2", 1215}},
      {{"Command26", 855}, {"Command28", 855}, {"Command16", 855}, {"Command3", 1215}},
      {{"Command27", 855}, {"Command13", 855}, {"Command31", 855}, {"Command23", 1215}},
      {{"Command8", 855}, {"Command12", 855}, {"Command4", 855}, {"Command25", 1215}},
      {{"Command32", 2775}, {"Command45", 255}, {"Command47", 255}, {"Command48", 255}, {"Command49", 255}, {"Command50", 255}},
  };
  return rows;
}

// The editors' seven rows (frame 5055 by 2055 twips).
const std::vector<std::vector<Cell>>& editorRows() {
  static const std::vector<std::vector<Cell>> rows{
      {{"Command33", 615}, {"Command34", 615}, {"Command35", 615}, {"Command36", 615}, {"Command37", 615}, {"Command38", 615},
       {"Command39", 615}, {"Command40", 615}},
      {{"Command41", 615}, {"Command42", 615}, {"Command43", 615}, {"Command44", 615}, {"Command32", 1575}, {"Command28", 855}},
      {{"Command22", 3615}, {"Command25", 1215}},
      {{"Command48", 255}, {"Command49", 255}, {"Command50", 255}, {"Command45", 255}, {"Command47", 255}, {"Command3", 1215},
       {"Command23", 1215}, {"Command8", 1215}},
      {{"Command2", 1215}, {"Command24", 1215}, {"Command4", 1215}, {"Command12", 1215}},
      {{"Command10", 855}, {"Command7", 855}, {"Command14", 735}, {"Command16", 1215}, {"Command9", 1215}},
      {{"Command21", 855}, {"Command13", 855}, {"Command15", 735}, {"Command31", 1215}, {"Command27", 615}, {"Command26", 615}},
  };
  return rows;
}

constexpr int kTwipsPerPixel = 15;
constexpr int kButtonHeight = 255 / kTwipsPerPixel + 4;
constexpr int kGap = 2;

}  // namespace

const std::array<PaletteKey, 39>& paletteKeys() { return kKeys; }

QString paletteToken(const QString& name) {
  const int i = indexOf(name);
  return i < 0 ? QString() : QString::fromLatin1(kKeys[static_cast<size_t>(i)].token);
}

QString appendPaletteToken(const QString& text, const QString& token) { return text + token; }

KeyPalette::KeyPalette(QLineEdit* box, Layout layout, QWidget* parent) : QWidget(parent), box_(box) {
  setObjectName(QStringLiteral("KeyPalette"));
  for (size_t i = 0; i < kKeys.size(); ++i) {
    const PaletteKey& k = kKeys[i];
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(k.name));
    QString caption = QString::fromLatin1(k.caption);
    if (layout == Layout::Editor && b->objectName() == QLatin1String("Command22"))
      caption = QStringLiteral("Insert Pause 5 Sec");
    b->setText(caption);
    // Named by the caption shown (a language file's too); the numeric pad's
    // bare signs get the key's spoken name.
    if (spokenName(k)) b->setAccessibleName(QString::fromLatin1(spokenName(k)));
    b->setAccessibleDescription(QStringLiteral("Appends %1 to the key string").arg(QString::fromLatin1(k.token)));
    b->setAutoDefault(false);
    b->setDefault(false);
    QFont f = b->font();
    f.setBold(true);
    if (isNumericPad(k))
      f.setPointSizeF(9.75);
    else if (layout == Layout::ControlPanel)
      f.setPointSizeF(6.75);
    b->setFont(f);
    buttons_[i] = b;
    // A click is guarded under the holding window's name and the handler's
    // ("frmOptions.Command10_Click"), taken when it runs.
    connect(b, &QPushButton::clicked, this, [this, i] {
      const QString window = box_ && box_->window() ? box_->window()->objectName() : QStringLiteral("KeyPalette");
      platform::guardEvent(window + QLatin1Char('.') + QString::fromLatin1(kKeys[i].name) + QStringLiteral("_Click"),
                           [&] { append(kKeys[i]); });
    });
  }
  place(layout);
}

void KeyPalette::place(Layout layout) {
  layout_ = layout;
  QWidget* previous = nullptr;
  for (const auto& row : layout == Layout::ControlPanel ? panelRows() : editorRows())
    for (const Cell& c : row) {
      QPushButton* b = button(QString::fromLatin1(c.name));
      // The Tab key moves through the buttons row by row.
      if (previous) setTabOrder(previous, b);
      previous = b;
    }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  arrange(width() > 0 ? width() : sizeHint().width(), true);
}

QSize KeyPalette::buttonSize(const QPushButton* b, int designTwips) const {
  const QFontMetrics fm(b->font());
  // The design's width, or what the caption needs (a language file's
  // caption, larger fonts).
  const int design = designTwips == 255 ? kButtonHeight : designTwips / kTwipsPerPixel + 8;
  const int caption = fm.horizontalAdvance(QString(b->text()).remove(u'&')) + 10;
  const int height = std::max(kButtonHeight, fm.height() + 6);
  return {std::max({design, caption, designTwips == 255 ? height : 0}), height};
}

// Places the buttons in the design's rows within `width`; a row that does
// not fit goes on over the next line. Returns the height used.
int KeyPalette::arrange(int width, bool apply) const {
  const auto& rows = layout_ == Layout::ControlPanel ? panelRows() : editorRows();
  int y = kGap;
  for (const auto& row : rows) {
    int x = kGap;
    int lineHeight = 0;
    for (const Cell& c : row) {
      QPushButton* b = button(QString::fromLatin1(c.name));
      const QSize size = buttonSize(b, c.twips);
      if (x > kGap && x + size.width() + kGap > width) {  // wrap
        y += lineHeight + kGap;
        x = kGap;
        lineHeight = 0;
      }
      if (apply) b->setGeometry(x, y, size.width(), size.height());
      x += size.width() + kGap;
      lineHeight = std::max(lineHeight, size.height());
    }
    y += lineHeight + kGap;
  }
  return y;
}

int KeyPalette::heightForWidth(int width) const { return arrange(width, false); }

QSize KeyPalette::sizeHint() const {
  // Every row on one line.
  int widest = 0;
  for (const auto& row : layout_ == Layout::ControlPanel ? panelRows() : editorRows()) {
    int x = kGap;
    for (const Cell& c : row) x += buttonSize(button(QString::fromLatin1(c.name)), c.twips).width() + kGap;
    widest = std::max(widest, x);
  }
  return {widest, arrange(widest, false)};
}

QSize KeyPalette::minimumSizeHint() const {
  // As narrow as the widest button (then one button a line).
  int widest = 0;
  for (const auto& row : layout_ == Layout::ControlPanel ? panelRows() : editorRows())
    for (const Cell& c : row)
      widest = std::max(widest, buttonSize(button(QString::fromLatin1(c.name)), c.twips).width());
  return {widest + 2 * kGap, arrange(sizeHint().width(), false)};
}

void KeyPalette::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(width(), true);
}

bool KeyPalette::event(QEvent* event) {
  // A caption or font changed (a language file): the buttons are sized again.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange ||
      event->type() == QEvent::Polish) {
    updateGeometry();
    arrange(width(), true);
  }
  return QWidget::event(event);
}

QPushButton* KeyPalette::button(const QString& name) const {
  const int i = indexOf(name);
  return i < 0 ? nullptr : buttons_[static_cast<size_t>(i)];
}

void KeyPalette::click(const QString& name) {
  if (QPushButton* b = button(name)) b->click();
}

// The token goes after the last character (a selection is neither replaced
// nor removed), the box takes the focus and its caret is put at the end
// directly: no key is sent to whatever window has the focus.
void KeyPalette::append(const PaletteKey& key) {
  if (!box_) return;
  const QString token = QString::fromLatin1(key.token);
  box_->setText(appendPaletteToken(box_->text(), token));
  box_->setFocus(Qt::OtherFocusReason);
  box_->deselect();
  box_->setCursorPosition(static_cast<int>(box_->text().size()));
  emit tokenAppended(token);
}

}  // namespace controls
