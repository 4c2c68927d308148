/*
 * Shows a scrolling column of titled bars that open and close, each holding a description and
 * clickable items. The bars and items are kept as plain data in bars_, and rebuild() throws the
 * widgets away and makes new ones from that data after a change, unless redrawing is switched off.
 * Widgets are found again by object names made from the keys, and a click leaves the pane as
 * itemClick with the item's key. Icons come from numbered lists, whose pictures are read from the
 * program folder or drawn here when there is no file.
 */
#include "platform/TaskPane.h"

#include <QAccessible>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollArea>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/SystemInfo.h"

namespace platform {

// Numbers count from 1. Zero, a negative number or one past the end gives a null icon, which
// rebuild() takes as "no icon".
QIcon ImageList::icon(int index) const {
  if (index < 1 || index > count()) return {};
  return icons_[static_cast<size_t>(index - 1)];
}

namespace {

// One letter or sign per icon number: what the item does at a glance.
QString glyphFor(int index, bool title) {
  if (title) {
    static const char* t[] = {"K", "A", "W", "P", "E", "K", "C", "S", "D", "M", "H"};
    // Wraps round after 11 letters, so number 12 would show the first one again. The number must
    // be at least 1, or the index would turn negative.
    return QString::fromLatin1(t[(index - 1) % 11]);
  }
  switch (index) {
    case 5: return QStringLiteral("+");
    case 9: return QStringLiteral("V");
    case 12: return QStringLiteral("R");
    case 13: return QStringLiteral("C");
    case 15: return QStringLiteral("D");
    case 16: return QStringLiteral("L");
    case 17: return QStringLiteral("T");
    case 18: return QStringLiteral("?");
    case 22: return QStringLiteral("M");
    case 23: return QStringLiteral("Z");
    case 24: return QStringLiteral("S");
    case 25: return QStringLiteral("I");
    case 26: return QStringLiteral("U");
    case 27: return QStringLiteral("H");
    case 28: return QStringLiteral("G");
    case 29: return QStringLiteral("F");
    case 30: return QStringLiteral("\u25A0");
    case 41: return QStringLiteral("X");
    case 43: return QStringLiteral("i");
    default: break;
  }
  // Numbers without a sign of their own get a small letter, starting again after 26: 1 gives "a",
  // 31 gives "e" and 44 gives "r".
  return QString(QChar(u'a' + (index - 1) % 26));
}

// A picture in the program folder wins over the drawn icon. The number is padded to two digits, so
// item 5 is looked for as icons/item-05.png.
QIcon drawIcon(int index, QSize size, bool title) {
  const QString file = programFile(QStringLiteral("icons/%1-%2.png")
                                       .arg(title ? QStringLiteral("title") : QStringLiteral("item"))
                                       .arg(index, 2, 10, QLatin1Char('0')));
  if (QFile::exists(file)) {
    QIcon fromFile(file);
    if (!fromFile.isNull()) return fromFile;
  }
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Steps the hue by 47 degrees per number, so that neighbours differ clearly: number 7 gets 329
  // and number 8 gets 376 - 360 = 16. As 47 and 360 share no factor, no hue repeats within the
  // first 360 numbers.
  const QColor base = QColor::fromHsv((index * 47) % 360, 150, 200);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, base.lighter(140));
  g.setColorAt(1, base.darker(120));
  p.setBrush(g);
  p.setPen(QPen(base.darker(160), 1));
  // Half a pixel in from each edge, so that the one-pixel outline falls on whole pixels and is not
  // cut off.
  const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
  p.drawRoundedRect(r, size.width() / 5.0, size.height() / 5.0);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(size.height() * 2 / 3);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, glyphFor(index, title));
  // Painting has to be finished before the pixmap is handed to the icon.
  p.end();
  return QIcon(pm);
}

// The body of a bar: description, items, and the watermark in its lower right.
class BarBody : public QFrame {
 public:
  BarBody(const QPixmap& watermark, bool special, QWidget* parent) : QFrame(parent), watermark_(watermark) {
    setObjectName(QStringLiteral("TaskPaneBarBody"));
    // Makes the widget fill itself with the palette's Window colour set below; special bars get
    // the lighter one.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, special ? QColor(239, 243, 255) : QColor(214, 223, 247));
    setPalette(pal);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
  }

 protected:
  // The frame comes first and the watermark over it. The label and the items are child widgets, so
  // they are painted on top of both.
  void paintEvent(QPaintEvent* e) override {
    QFrame::paintEvent(e);
    if (watermark_.isNull()) return;
    QPainter p(this);
    p.setOpacity(0.18);
    // Fitted into a third of the width and the height less 4. In a body of 300 by 104, a square
    // picture becomes 100 by 100 and is drawn at 198, 2, which leaves two pixels free at the right
    // and the bottom.
    const QPixmap pm = watermark_.scaled(QSize(width() / 3, height() - 4), Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
    p.drawPixmap(width() - pm.width() - 2, height() - pm.height() - 2, pm);
  }

 private:
  QPixmap watermark_;
};

}  // namespace

// Made once, at the first call, and shared by every caller after that. The application object must
// exist by then, since pixmaps need it. A picture file changed later is not picked up by this
// list.
std::shared_ptr<ImageList> ImageList::appItemIcons() {
  static std::shared_ptr<ImageList> list = [] {
    auto l = std::make_shared<ImageList>(QSize(16, 16));
    for (int i = 1; i <= 44; ++i) l->add(drawIcon(i, l->size(), false));
    return l;
  }();
  return list;
}

std::shared_ptr<ImageList> ImageList::appTitleIcons() {
  static std::shared_ptr<ImageList> list = [] {
    auto l = std::make_shared<ImageList>(QSize(32, 32));
    // Eleven icons, one for each title letter in glyphFor().
    for (int i = 1; i <= 11; ++i) l->add(drawIcon(i, l->size(), true));
    return l;
  }();
  return list;
}

// Not cached, unlike the icon lists: each call loads or draws the picture again.
QPixmap ImageList::appWatermark() {
  const QString file = programFile(QStringLiteral("icons/watermark.png"));
  if (QFile::exists(file)) {
    QPixmap pm(file);
    if (!pm.isNull()) return pm;
  }
  // A speech balloon with a microphone-like circle: the program's mark.
  QPixmap pm(96, 96);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 90, 170), 3));
  p.setBrush(QColor(170, 190, 240));
  QPainterPath balloon;
  balloon.addRoundedRect(QRectF(6, 6, 84, 60), 18, 18);
  QPainterPath tail;
  tail.moveTo(26, 60);
  tail.lineTo(20, 88);
  tail.lineTo(46, 62);
  // United into one shape, so the outline runs round both and no line shows where the tail meets
  // the balloon.
  p.drawPath(balloon.united(tail));
  p.setBrush(QColor(60, 90, 170));
  p.drawEllipse(QRectF(38, 18, 20, 30));
  return pm;
}

namespace {
constexpr int kItemMargin = 2;   // around the icon and the text
constexpr int kIconGap = 6;      // between the icon and the text
const QColor kItemText(0x21, 0x46, 0x9a);
const QColor kItemHover(0x42, 0x8e, 0xff);
}  // namespace

TaskPaneItem::TaskPaneItem(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag the layout would not ask heightForWidth(), and wrapped text would not get
  // the height it needs.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Asks Qt for the hover events on which event() repaints.
  setAttribute(Qt::WA_Hover);
}

// Gives just the left edge and the width; the height is 0 and paintEvent() sets its own. With a
// 16-pixel icon the text starts at 2 + 16 + 6 = 24, and in a width of 200 it gets 200 - 24 - 2 =
// 174. The width stays at least 1 however narrow the item is.
QRect TaskPaneItem::textRect(int width) const {
  const int left = kItemMargin + (icon().isNull() ? 0 : iconSize().width() + kIconGap);
  return QRect(left, kItemMargin, qMax(1, width - left - kItemMargin), 0);
}

// Measures with the same flags and text width that paintEvent() draws with; change one and the
// other must follow, or text is cut off. The taller of icon and text counts: a 16-pixel icon
// beside 30 pixels of text gives 30 + 4 + 2 = 36.
int TaskPaneItem::heightForWidth(int width) const {
  const QRect area = textRect(width);
  const QRect needed = fontMetrics().boundingRect(QRect(0, 0, area.width(), 100000), kTextFlags, text());
  const int iconHeight = icon().isNull() ? 0 : iconSize().height();
  return qMax(iconHeight, needed.height()) + 2 * kItemMargin + 2;
}

QSize TaskPaneItem::sizeHint() const {
  // One line when there is room for it.
  const int oneLine = fontMetrics().boundingRect(QRect(0, 0, 100000, 1000), kTextFlags, text()).width();
  // textRect(0) is asked for its left edge alone, which does not depend on the width passed.
  const int width = textRect(0).left() + oneLine + kItemMargin + 1;
  return QSize(width, heightForWidth(width));
}

QSize TaskPaneItem::minimumSizeHint() const {
  // As narrow as the longest word; the height follows the width
  // (heightForWidth), so the least is one line.
  int widest = 0;
  // The "&" marks a shortcut letter and is not drawn as such, so it must not count towards a
  // word's width.
  for (const QString& word : QString(text()).remove(u'&').split(u' ', Qt::SkipEmptyParts))
    widest = qMax(widest, fontMetrics().horizontalAdvance(word));
  const int iconHeight = icon().isNull() ? 0 : iconSize().height();
  return QSize(textRect(0).left() + widest + kItemMargin + 1,
               qMax(iconHeight, fontMetrics().height()) + 2 * kItemMargin + 2);
}

// The look under the mouse is drawn by paintEvent(), so both entering and leaving have to ask for
// a repaint.
bool TaskPaneItem::event(QEvent* e) {
  if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
  return QToolButton::event(e);
}

// Draws the whole item itself and does not call QToolButton's painting, so the usual button frame
// and pressed look do not appear.
void TaskPaneItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool hover = underMouse() && isEnabled();
  if (!icon().isNull()) {
    const int y = (height() - iconSize().height()) / 2;
    // Centred in the height, but not above the margin: in a height of 40 a 16-pixel icon sits at
    // 12, in a height of 18 it would sit at 1 and is moved to 2.
    icon().paint(&p, QRect(QPoint(kItemMargin, qMax(kItemMargin, y)), iconSize()),
                 Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  }
  QFont f = font();
  f.setUnderline(hover);
  p.setFont(f);
  // Disabled comes before hover, and hover is already false for a disabled item, so such an item
  // shows neither the underline nor the hover colour.
  p.setPen(!isEnabled() ? palette().color(QPalette::Disabled, QPalette::ButtonText) : hover ? kItemHover : kItemText);
  QRect area = textRect(width());
  area.setHeight(height() - 2 * kItemMargin);
  p.drawText(area, kTextFlags, text());
  // The base class would have drawn the focus mark; as its painting is skipped, keyboard users
  // would not see where they are without this.
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(0, 0, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

TaskPane::TaskPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TaskPane"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab goes from item to item (the pane scrolls to each); the pane itself
  // is no stop of its own.
  scroll->setFocusPolicy(Qt::NoFocus);
  outer->addWidget(scroll);
  content_ = new QWidget(scroll);
  content_->setAutoFillBackground(true);
  QPalette pal = content_->palette();
  pal.setColor(QPalette::Window, QColor(123, 162, 231));
  content_->setPalette(pal);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(8, 8, 8, 8);
  contentLayout_->setSpacing(12);
  // The stretch pushes the bars to the top. rebuild() relies on it being the last entry of the
  // layout and the one that stays.
  contentLayout_->addStretch(1);
  scroll->setWidget(content_);
  itemIcons_ = ImageList::appItemIcons();
  titleIcons_ = ImageList::appTitleIcons();
}

TaskPane::~TaskPane() = default;

// Switch it off before adding many bars and items, then on again: the changes are kept in bars_
// meanwhile and the widgets are built once at the end. Passing true rebuilds even when redrawing
// was already on.
void TaskPane::setRedraw(bool on) {
  redraw_ = on;
  if (on) rebuild();
}

// A null list is allowed: rebuild() then leaves the icons out.
void TaskPane::setItemImageList(std::shared_ptr<const ImageList> list) {
  itemIcons_ = std::move(list);
  if (redraw_) rebuild();
}

void TaskPane::setTitleImageList(std::shared_ptr<const ImageList> list) {
  titleIcons_ = std::move(list);
  if (redraw_) rebuild();
}

// Points into bars_, so use it at once and do not keep it while bars are added or cleared. Null
// when no bar has the key.
TaskPane::Bar* TaskPane::bar(const QString& key) {
  for (Bar& b : bars_)
    if (b.key == key) return &b;
  return nullptr;
}

bool TaskPane::addBar(const QString& key, const QString& title, const QString& description, int titleIcon,
                      bool special) {
  // Keys must differ, since the object names by which header and body are found are made from
  // them. A second bar with the same key is refused and the first stays as it was.
  if (bar(key)) return false;
  Bar b;
  b.key = key;
  b.title = title;
  b.description = description;
  b.titleIcon = titleIcon;
  b.special = special;
  bars_.push_back(b);
  if (redraw_) rebuild();
  return true;
}

// The bar must have been added before its items; with an unknown key nothing is stored and false
// comes back.
bool TaskPane::addItem(const QString& barKey, const Item& item) {
  Bar* b = bar(barKey);
  if (!b) return false;
  b->items.push_back(item);
  if (redraw_) rebuild();
  return true;
}

bool TaskPane::setWatermark(const QString& barKey, const QPixmap& picture) {
  Bar* b = bar(barKey);
  if (!b) return false;
  b->watermark = picture;
  if (redraw_) rebuild();
  return true;
}

// Also run when the user clicks a bar's header. It shows or hides the existing body without a
// rebuild, and keeps the state in the bar's data so that the next rebuild() restores it.
bool TaskPane::setExpanded(const QString& barKey, bool expanded) {
  Bar* b = bar(barKey);
  if (!b) return false;
  b->expanded = expanded;
  // The body may not exist yet when the bar was added with redrawing off; the stored state is then
  // enough.
  if (QWidget* body = content_->findChild<QWidget*>(QStringLiteral("bar:") + barKey + QStringLiteral(":body")))
    body->setVisible(expanded);
  return true;
}

void TaskPane::clear() {
  bars_.clear();
  if (redraw_) rebuild();
}

QStringList TaskPane::barKeys() const {
  QStringList keys;
  for (const Bar& b : bars_) keys << b.key;
  return keys;
}

int TaskPane::itemCount() const {
  int n = 0;
  for (const Bar& b : bars_) n += static_cast<int>(b.items.size());
  return n;
}

// Looks through the data and not the widgets, so it finds items added while redrawing is off. If a
// key occurs twice, the first in bar order is returned. The pointer lasts only as long as the
// stored items stay put.
const TaskPane::Item* TaskPane::item(const QString& key) const {
  for (const Bar& b : bars_)
    for (const Item& i : b.items)
      if (i.key == key) return &i;
  return nullptr;
}

// Null until a rebuild() has made the widget. The next rebuild() replaces it, so look it up again
// instead of keeping the pointer.
QWidget* TaskPane::itemWidget(const QString& key) const {
  return content_->findChild<QWidget*>(QStringLiteral("item:") + key);
}

QWidget* TaskPane::barHeader(const QString& barKey) const {
  return content_->findChild<QWidget*>(QStringLiteral("bar:") + barKey);
}

// Sends the same signal as a real click, without checking that an item with this key exists.
void TaskPane::clickItem(const QString& key) { emit itemClick(key); }

int TaskPane::neededHeight() const {
  // A maximum width set on the pane is taken as the width it will have; otherwise the larger of
  // its present width and its size hint is used. Width comes first because wrapped text gets
  // taller as it gets narrower.
  const int w = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : qMax(width(), QWidget::sizeHint().width());
  return contentLayout_->hasHeightForWidth() ? contentLayout_->totalHeightForWidth(w)
                                             : contentLayout_->totalSizeHint().height();
}

// Makes all widgets anew from bars_. Widget pointers taken earlier must not be used afterwards,
// and the keyboard focus or scroll position is not carried over by this code.
void TaskPane::rebuild() {
  // Remove the old widgets (the stretch at the end stays).
  while (contentLayout_->count() > 1) {
    // takeAt() hands over the layout entry, which has to be deleted here; that does not delete the
    // widget it held.
    QLayoutItem* li = contentLayout_->takeAt(0);
    if (QWidget* w = li->widget()) {
      w->hide();
      // Gone by name at once (it is deleted later: the rebuild may come
      // from one of its own items' clicks), so lookups find the new one.
      for (QWidget* c : w->findChildren<QWidget*>()) c->setObjectName(QString());
      w->setObjectName(QString());
      w->deleteLater();
    }
    delete li;
  }
  int pos = 0;
  for (const Bar& b : bars_) {
    auto* group = new QWidget(content_);
    // Assistive tools see the group under its title ("accessibleRole" is the
    // property controls/Accessibility.h gives plain containers a role by).
    group->setObjectName(QStringLiteral("group:") + b.key);
    group->setProperty("accessibleRole", int(QAccessible::Grouping));
    group->setAccessibleName(b.title);
    auto* gl = new QVBoxLayout(group);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);

    auto* header = new QToolButton(group);
    header->setObjectName(QStringLiteral("bar:") + b.key);
    header->setText(b.title);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Ignoring the title's own width keeps a long title from making the pane wider.
    header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->setCheckable(true);
    // Set before toggled is connected below, so building the header does not call setExpanded().
    header->setChecked(b.expanded);
    header->setAutoRaise(false);
    // With no list, or a number outside it, the header shows its title alone.
    QIcon ti = titleIcons_ ? titleIcons_->icon(b.titleIcon) : QIcon();
    if (!ti.isNull()) {
      header->setIcon(ti);
      header->setIconSize(titleIcons_->size());
    }
    header->setStyleSheet(b.special ? QStringLiteral("QToolButton{background:#1f4fc1;color:white;font-weight:bold;"
                                                     "border:none;padding:4px;text-align:left}")
                                    : QStringLiteral("QToolButton{background:#f0f3ff;color:#21469a;font-weight:bold;"
                                                     "border:none;padding:4px;text-align:left}"));
    gl->addWidget(header);

    auto* body = new BarBody(b.watermark, b.special, group);
    body->setObjectName(QStringLiteral("bar:") + b.key + QStringLiteral(":body"));
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(8, 6, 8, 6);
    bl->setSpacing(2);
    if (!b.description.isEmpty()) {
      auto* d = new QLabel(b.description, body);
      d->setWordWrap(true);
      bl->addWidget(d);
    }
    for (const Item& it : b.items) {
      auto* btn = new TaskPaneItem(body);
      btn->setObjectName(QStringLiteral("item:") + it.key);
      btn->setText(it.text);
      QIcon ic = itemIcons_ ? itemIcons_->icon(it.icon) : QIcon();
      if (!ic.isNull()) {
        btn->setIcon(ic);
        btn->setIconSize(itemIcons_->size());
      }
      if (!it.tooltip.isEmpty()) btn->setToolTip(it.tooltip);
      if (it.emphasis) {
        QFont f = btn->font();
        f.setBold(true);
        btn->setFont(f);
      }
      // A copy of the key for the click handler, which outlives this loop; a reference into bars_
      // could dangle after clear().
      const QString key = it.key;
      connect(btn, &QToolButton::clicked, this, [this, key] { emit itemClick(key); });
      bl->addWidget(btn);
    }
    body->setVisible(b.expanded);
    gl->addWidget(body);
    const QString barKey = b.key;
    connect(header, &QToolButton::toggled, this, [this, barKey](bool on) { setExpanded(barKey, on); });
    // Counting up from 0 keeps the order of bars_ and puts each group before the stretch.
    contentLayout_->insertWidget(pos++, group);
  }
}

}  // namespace platform
