// chameleonButton: properties, input handling, life cycle and the stored
// definition. The painting lives in ChameleonPaint.cpp and ChameleonLooks.cpp.
#include "controls/ChameleonButton.h"
#include "platform/EventGuard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "controls/Input.h"
#include "controls/Raster.h"

namespace controls {

ChameleonButton::ChameleonButton(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  // Without tracking, Qt sends moves only while a button is held, and hovering would go unnoticed.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent covers the widget with image_, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Milliseconds between checks for the pointer leaving; the timer runs only from the start of a
  // hover until it finds the pointer outside.
  overTimer_.setInterval(3);
  connect(&overTimer_, &QTimer::timeout, this,
          platform::guardedSlot(QStringLiteral("ChameleonButton.OverTimer_Timer"), this, &ChameleonButton::OverTimer_Timer));
  // A new instance: the designer's defaults.
  drawingOn_ = true;
  enabled_ = true;
  showFocusRect_ = true;
  useMaskColor_ = true;
  caption_ = name;
  buttonType_ = 2;
  colorScheme_ = 1;
  // Has to come before the colours below, which take their defaults from pal_.
  BuildPalette();
  backColor_ = backOver_ = pal_.face;
  foreColor_ = foreOver_ = pal_.text;
  maskColor_ = rgb(192, 192, 192);
  PickAccessKey();
  PlaceCaption();
}

ChameleonButton::~ChameleonButton() { drawingOn_ = false; }

// --- properties -----------------------------------------------------------

void ChameleonButton::setBackColor(OleColor c) {
  backColor_ = c;
  // Outside user mode the hover colour follows the normal one, so a different hover colour must be
  // set afterwards. In user mode the two are independent.
  if (!userMode_) backOver_ = c;
  BuildPalette();
  RepaintButton(lastState_, true);
  // The names passed to notify in these setters are the keys under which writeProperties stores
  // the values.
  notify("BCOL");
}

void ChameleonButton::setBackOver(OleColor c) {
  backOver_ = c;
  BuildPalette();
  RepaintButton(lastState_, true);
  notify("BCOLO");
}

void ChameleonButton::setForeColor(OleColor c) {
  foreColor_ = c;
  if (!userMode_) foreOver_ = c;
  BuildPalette();
  RepaintButton(lastState_, true);
  notify("FCOL");
}

void ChameleonButton::setForeOver(OleColor c) {
  foreOver_ = c;
  BuildPalette();
  RepaintButton(lastState_, true);
  notify("FCOLO");
}

void ChameleonButton::setMaskColor(OleColor c) {
  maskColor_ = c;
  BuildPalette();
  RepaintButton(lastState_, true);
  notify("MCOL");
}

// Outside user mode, type 5 also makes the font bold, and leaving that type does not undo it. Type
// 11 needs a picture of what lies behind the button; while drawing is off the capture is left to
// showEvent.
void ChameleonButton::setButtonType(int t) {
  buttonType_ = t;
  if (!userMode_ && t == 5) {
    setFontBold(true);
  } else if (t == 11 && drawingOn_) {
    CaptureBackdrop();
  }
  // A repaint alone would not do, because the focus rectangle is chosen by type in Resized.
  Resized();
  notify("BTYPE");
}

void ChameleonButton::setCaption(const QString& c) {
  caption_ = c;
  // Gives up the old caption's shortcut and grabs the new one; skipped, Alt with the old letter
  // would still press the button.
  PickAccessKey();
  PlaceCaption();
  RepaintButton(0, true);
  notify("TX");
}

// Keeps two flags in step: enabled_, which ClickNow tests and writeProperties stores, and Qt's
// own, which stops the input events. Calling QWidget's version directly would leave enabled_
// behind.
void ChameleonButton::setEnabled(bool e) {
  enabled_ = e;
  RepaintButton(0, true);
  QWidget::setEnabled(e);
  notify("ENAB");
}

void ChameleonButton::setFont(const QFont& f) {
  QWidget::setFont(f);
  PlaceCaption();
  RepaintButton(0, true);
  notify("FONT");
}

// Common end of the setters that change one attribute of the font. The caption is placed anew
// before the repaint because its extent may have changed.
void ChameleonButton::fontChangedSteps() {
  PlaceCaption();
  RepaintButton(0, true);
}

void ChameleonButton::setFontBold(bool b) {
  QFont f = font();
  f.setBold(b);
  QWidget::setFont(f);
  fontChangedSteps();
}

void ChameleonButton::setFontItalic(bool b) {
  QFont f = font();
  f.setItalic(b);
  QWidget::setFont(f);
  fontChangedSteps();
}

void ChameleonButton::setFontUnderline(bool b) {
  QFont f = font();
  f.setUnderline(b);
  QWidget::setFont(f);
  fontChangedSteps();
}

short ChameleonButton::FontSize() const {
  // A font sized in pixels reports a point size of -1; 0.75 converts at 96 dots per inch, so 16
  // pixels give 12 points. Halves round to the even number by default: 8.5 becomes 8 and 9.5
  // becomes 10.
  const double s = font().pointSizeF() > 0 ? font().pointSizeF() : font().pixelSize() * 0.75;
  return short(std::nearbyint(s));
}

void ChameleonButton::setFontSize(short s) {
  QFont f = font();
  // Qt rejects sizes of zero or less, so for those the present size stays.
  if (s > 0) f.setPointSize(s);
  QWidget::setFont(f);
  fontChangedSteps();
}

void ChameleonButton::setFontName(const QString& n) {
  QFont f = font();
  f.setFamily(n);
  QWidget::setFont(f);
  fontChangedSteps();
}

void ChameleonButton::setColorScheme(int s) {
  colorScheme_ = s;
  BuildPalette();
  RepaintButton(0, true);
  notify("COLTYPE");
}

void ChameleonButton::setShowFocusRect(bool b) {
  showFocusRect_ = b;
  RepaintButton(lastState_, true);
  notify("FOCUSR");
}

void ChameleonButton::ApplyPointer() {
  // When no cursor comes back, unsetCursor lets the parent's cursor show through again.
  if (auto c = cursorFor(mousePointer_, mouseIcon_)) setCursor(*c);
  else unsetCursor();
}

void ChameleonButton::setMousePointer(short p) {
  mousePointer_ = p;
  ApplyPointer();
  notify("MPTR");
}

void ChameleonButton::setMouseIcon(const std::optional<Picture>& p) {
  mouseIcon_ = p;
  ApplyPointer();
  notify("MICON");
}

// Both branches drop the mouse icon and overwrite mousePointer_, so this replaces an earlier
// setMousePointer or setMouseIcon, and a later call to either replaces the cursor set here.
void ChameleonButton::setHandPointer(bool b) {
  handPointer_ = b;
  if (b) {
    mouseIcon_.reset();
    mousePointer_ = 99;
    setCursor(Qt::PointingHandCursor);
  } else {
    mouseIcon_.reset();
    mousePointer_ = 1;
    setCursor(Qt::ArrowCursor);
  }
  notify("HAND");
}

void ChameleonButton::setSoftBevel(bool b) {
  softBevel_ = b;
  BuildPalette();
  RepaintButton(lastState_, true);
  notify("SOFT");
}

void ChameleonButton::setPictureNormal(const std::optional<Picture>& p) {
  pictureNormal_ = p;
  // The picture is measured before the caption is placed, the order readProperties keeps too.
  MeasurePicture();
  PlaceCaption();
  RepaintButton(lastState_, true);
  notify("PICN");
}

void ChameleonButton::setPictureOver(const std::optional<Picture>& p) {
  pictureOver_ = p;
  // Outside a hover the new picture is just stored and waits for the next one.
  if (hovering_) RepaintButton(lastState_, true);
  notify("PICH");
}

void ChameleonButton::setPicturePosition(int p) {
  picturePosition_ = p;
  notify("PICPOS");
  PlaceCaption();
  RepaintButton(lastState_, true);
}

void ChameleonButton::setUseMaskColor(bool b) {
  useMaskColor_ = b;
  if (pictureNormal_) RepaintButton(lastState_, true);
  notify("UMCOL");
}

void ChameleonButton::setUseGreyscale(bool b) {
  useGreyscale_ = b;
  if (pictureNormal_) RepaintButton(lastState_, true);
  notify("NGREY");
}

void ChameleonButton::setSpecialEffect(int e) {
  specialEffect_ = e;
  RepaintButton(lastState_, true);
  notify("FX");
}

void ChameleonButton::setCheckBoxBehaviour(bool b) {
  checkBoxBehaviour_ = b;
  RepaintButton(lastState_, true);
  notify("CHECK");
}

void ChameleonButton::setValue(bool v) {
  value_ = v;
  // The value is kept even when the button is no check box, but then nothing visible changes.
  // Unlike a click, setting it raises no Click.
  if (checkBoxBehaviour_) RepaintButton(0, true);
  notify("VALUE");
}

// Turns drawing on as well, even if hideEvent had turned it off. The backdrop, palette and caption
// place are renewed before the repaint that uses them.
void ChameleonButton::Refresh() {
  if (buttonType_ == 11) CaptureBackdrop();
  BuildPalette();
  PlaceCaption();
  drawingOn_ = true;
  RepaintButton(lastState_, true);
}

void ChameleonButton::setDisplayAsDefault(bool d) {
  // Stops an unchanged flag from rebuilding the palette and repainting.
  if (default_ == d) return;
  default_ = d;
  ambientChanged();
}

void ChameleonButton::ambientChanged() {
  // With colour scheme 2, a change of the system palette leaves the button's palette as it was
  // built.
  if (colorScheme_ == 2) return;
  BuildPalette();
  RepaintButton(lastState_, true);
}

// --- stored definition ----------------------------------------------------

namespace {
QVariant pictureValue(const std::optional<Picture>& p) { return p ? QVariant::fromValue(*p) : QVariant(); }
// Keeps the 32 bits but reads them as signed, so a system colour such as 0x8000000F is stored as
// -2147483633; the OleColor casts in readProperties turn it back.
int colourValue(OleColor c) { return int(qint32(c)); }
}  // namespace

// Keys and value types must match readProperties: a key renamed on one side only is not found when
// loading, and the default is used instead.
void ChameleonButton::writeProperties(PropertyBag& bag) const {
  bag.write(QStringLiteral("BTYPE"), buttonType_);
  bag.write(QStringLiteral("TX"), caption_);
  bag.write(QStringLiteral("ENAB"), enabled_);
  bag.write(QStringLiteral("FONT"), font());
  bag.write(QStringLiteral("COLTYPE"), colorScheme_);
  bag.write(QStringLiteral("FOCUSR"), showFocusRect_);
  bag.write(QStringLiteral("BCOL"), colourValue(backColor_));
  bag.write(QStringLiteral("BCOLO"), colourValue(backOver_));
  bag.write(QStringLiteral("FCOL"), colourValue(foreColor_));
  bag.write(QStringLiteral("FCOLO"), colourValue(foreOver_));
  bag.write(QStringLiteral("MCOL"), colourValue(maskColor_));
  bag.write(QStringLiteral("MPTR"), int(mousePointer_));
  bag.write(QStringLiteral("MICON"), pictureValue(mouseIcon_));
  bag.write(QStringLiteral("PICN"), pictureValue(pictureNormal_));
  bag.write(QStringLiteral("PICH"), pictureValue(pictureOver_));
  bag.write(QStringLiteral("UMCOL"), useMaskColor_);
  bag.write(QStringLiteral("SOFT"), softBevel_);
  bag.write(QStringLiteral("PICPOS"), picturePosition_);
  bag.write(QStringLiteral("NGREY"), useGreyscale_);
  bag.write(QStringLiteral("FX"), specialEffect_);
  bag.write(QStringLiteral("HAND"), handPointer_);
  bag.write(QStringLiteral("CHECK"), checkBoxBehaviour_);
  bag.write(QStringLiteral("VALUE"), value_);
}

// Fields are assigned directly instead of through their setters, which would notify and repaint
// for each one; setHandPointer is the exception. A missing entry takes the default given beside
// its key.
void ChameleonButton::readProperties(const PropertyBag& bag) {
  buttonType_ = bag.readInt(QStringLiteral("BTYPE"), 2);
  caption_ = bag.readText(QStringLiteral("TX"), QString());
  enabled_ = bag.readBool(QStringLiteral("ENAB"), true);
  const QVariant f = bag.read(QStringLiteral("FONT"), font());
  // An entry that cannot be read as a font leaves the present one.
  QWidget::setFont(f.canConvert<QFont>() ? f.value<QFont>() : font());
  colorScheme_ = bag.readInt(QStringLiteral("COLTYPE"), 1);
  showFocusRect_ = bag.readBool(QStringLiteral("FOCUSR"), true);
  backColor_ = OleColor(bag.readInt(QStringLiteral("BCOL"), colourValue(resolveRgb(systemColor(kButtonFace)))));
  // The default is the normal colour just read, so BCOL must be read before BCOLO, and likewise
  // FCOL before FCOLO.
  backOver_ = OleColor(bag.readInt(QStringLiteral("BCOLO"), colourValue(backColor_)));
  foreColor_ = OleColor(bag.readInt(QStringLiteral("FCOL"), colourValue(resolveRgb(systemColor(kButtonText)))));
  foreOver_ = OleColor(bag.readInt(QStringLiteral("FCOLO"), colourValue(foreColor_)));
  maskColor_ = OleColor(bag.readInt(QStringLiteral("MCOL"), colourValue(rgb(192, 192, 192))));
  mousePointer_ = short(bag.readInt(QStringLiteral("MPTR"), 0));
  mouseIcon_ = bag.readPicture(QStringLiteral("MICON"));
  ApplyPointer();
  pictureNormal_ = bag.readPicture(QStringLiteral("PICN"));
  pictureOver_ = bag.readPicture(QStringLiteral("PICH"));
  useMaskColor_ = bag.readBool(QStringLiteral("UMCOL"), true);
  softBevel_ = bag.readBool(QStringLiteral("SOFT"), false);
  picturePosition_ = bag.readInt(QStringLiteral("PICPOS"), 0);
  useGreyscale_ = bag.readBool(QStringLiteral("NGREY"), false);
  specialEffect_ = bag.readInt(QStringLiteral("FX"), 0);
  setHandPointer(bag.readBool(QStringLiteral("HAND"), false));
  checkBoxBehaviour_ = bag.readBool(QStringLiteral("CHECK"), false);
  value_ = bag.readBool(QStringLiteral("VALUE"), false);
  QWidget::setEnabled(enabled_);
  MeasurePicture();
  PlaceCaption();
  PickAccessKey();
  // Loaded into a window already on the screen: lay out and show it again.
  if (isVisible()) {
    // A hidden button needs neither step now, since showEvent builds the palette and repaints.
    BuildPalette();
    Resized();
  }
}

// --- life cycle -----------------------------------------------------------

void ChameleonButton::Resized() {
  // Size changes that arrive while a capture is under way are ignored.
  if (capturing_) return;
  W_ = width();
  H_ = height();
  if (image_.size() != QSize(W_, H_)) image_ = QImage(std::max(W_, 0), std::max(H_, 0), QImage::Format_RGB32);
  const QRect client(0, 0, W_, H_);
  // For a button of 100 by 30, types 7 to 13 get a rectangle of 94 by 24 at (3,3), type 14 one of
  // 90 by 20 at (6,6), and the others 92 by 22 at (4,4).
  if (buttonType_ >= 7 && buttonType_ <= 13) focusRect_ = client.adjusted(3, 3, -3, -3);
  else if (buttonType_ == 14) focusRect_ = client.adjusted(5, 5, -5, -5).translated(1, 1);
  else focusRect_ = client.adjusted(4, 4, -4, -4);
  PlaceCaption();
  ComputeShape();
  // A shape that fills the whole rectangle needs no mask. Clearing it also drops one left from an
  // earlier type or size; mouseReleaseEvent reads an empty mask as the full rectangle.
  if (shapeRegion_ == QRegion(client)) clearMask();
  else setMask(shapeRegion_);
  if (H_ != 0) RepaintButton(0, true);
}

void ChameleonButton::resizeEvent(QResizeEvent*) { Resized(); }

void ChameleonButton::showEvent(QShowEvent*) {
  if (buttonType_ == 11) {
    // A backdrop that does not exist yet starts as plain face colour in the current size, before
    // the capture is tried.
    if (backdrop_.isNull() && W_ > 0 && H_ > 0) {
      backdrop_ = QImage(W_, H_, QImage::Format_RGB32);
      backdrop_.fill(toQColor(pal_.face));
    }
    CaptureBackdrop();
  }
  // hideEvent turned drawing off, so it must be on again before the repaint below.
  drawingOn_ = true;
  BuildPalette();
  RepaintButton(0, true);
}

void ChameleonButton::hideEvent(QHideEvent*) { drawingOn_ = false; }

void ChameleonButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only copies the finished image. A change of state has to be drawn into image_ beforehand;
  // calling update() alone would show the old look.
  p.drawImage(0, 0, image_);
}

bool ChameleonButton::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Shortcut:
      // The id is compared, so another shortcut event goes on to QWidget.
      if (accessKey_.pressedBy(*e)) {
        click();
        return true;
      }
      break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
      ambientChanged();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

// --- pointer --------------------------------------------------------------

bool ChameleonButton::PointerInside() const {
  // When a probe is set, its answer replaces the real pointer position.
  if (pointerProbe_) return pointerProbe_();
  // widgetAt gives the topmost widget under the cursor, so the pointer counts as outside where
  // another window covers the button.
  return QApplication::widgetAt(QCursor::pos()) == this;
}

void ChameleonButton::mouseMoveEvent(QMouseEvent* e) {
  short button = vbButtons(e->buttons()), shift = vbShift(e->modifiers());
  float x = float(e->position().x()), y = float(e->position().y());
  emit MouseMove(button, shift, x, y);
  // A mask of 2 or more means that a button other than the left is held, alone or with it (left
  // and right give 3); the look then stays unchanged.
  if (button >= 2) return;
  // With the left button held, Qt keeps sending moves from outside the widget; the button is then
  // drawn released until the pointer returns.
  if (!PointerInside()) {
    RepaintButton(0, false);
    return;
  }
  if (button == 0 && !hovering_) {
    overTimer_.start();
    hovering_ = true;
    RepaintButton(0, true);
    emit MouseOver();
  } else if (button == 1) {
    // The flag is true just for this repaint. Left false, it makes the first move after the
    // release start a new hover and emit MouseOver again.
    hovering_ = true;
    RepaintButton(2, false);
    hovering_ = false;
  }
}

void ChameleonButton::OverTimer_Timer() {
  if (PointerInside()) return;
  // The first tick outside ends the hover and stops the timer, so MouseOut comes once; the next
  // hover starts it again.
  overTimer_.stop();
  hovering_ = false;
  RepaintButton(0, true);
  emit MouseOut();
}

void ChameleonButton::mousePressEvent(QMouseEvent* e) {
  short button = vbButton(e->button()), shift = vbShift(e->modifiers());
  float x = float(e->position().x()), y = float(e->position().y());
  suppressClick_ = false;
  emit MouseDown(button, shift, x, y);
  // Kept for ClickNow, which runs after the release and accepts only the left button (1).
  lastButton_ = button & 0xFF;
  if (button != 2) RepaintButton(2, false);
}

void ChameleonButton::mouseDoubleClickEvent(QMouseEvent*) {
  // The second press of a double click has already run the press steps (the
  // window system delivers it before this event) and the mouse is held by
  // the control until the release; that release raises no second Click.
  if (lastButton_ == 1) suppressClick_ = true;
}

void ChameleonButton::mouseReleaseEvent(QMouseEvent* e) {
  short button = vbButton(e->button()), shift = vbShift(e->modifiers());
  float x = float(e->position().x()), y = float(e->position().y());
  const QPoint at = e->position().toPoint();
  emit MouseUp(button, shift, x, y);
  if (button != 2) RepaintButton(0, false);
  // A release outside the visible shape raises no Click, so dragging off the button cancels the
  // press. The mask test leaves out corners that are cut away.
  const bool over = rect().contains(at) && (mask().isEmpty() || mask().contains(at));
  const bool suppressed = suppressClick_;
  // Cleared before Click is raised, so the suppression covers this one release.
  suppressClick_ = false;
  if (over && !suppressed) ClickNow();
}

void ChameleonButton::click() {
  // No mouse press precedes this call. Without the assignment, an earlier right-button press would
  // make ClickNow return at once.
  lastButton_ = 1;
  ClickNow();
}

void ChameleonButton::ClickNow() {
  if (lastButton_ != 1 || !enabled_) return;
  // Flipped before Click is emitted, so handlers read the new value.
  if (checkBoxBehaviour_) value_ = !value_;
  RepaintButton(0, true);
  // Paints at once instead of waiting for the event loop, because a Click handler may run long or
  // open a dialog. The signal comes last, as a handler may close the window.
  repaint();
  emit Click();
}

// --- keyboard -------------------------------------------------------------

void ChameleonButton::keyPressEvent(QKeyEvent* e) {
  short code = vbKeyCode(e), shift = vbShift(e->modifiers());
  emit KeyDown(code, shift);
  lastKey_ = code & 0xFF;
  bool handled = true;
  switch (code) {
    // Space only shows the button pressed; Click follows when the key is released.
    case 32: RepaintButton(2, false); break;
    // The arrows move the focus inside the window, as Tab and Shift+Tab do.
    case 37: case 38: focusNextPrevChild(false); break;
    case 39: case 40: focusNextPrevChild(true); break;
    default: handled = false; break;
  }
  short ascii = vbKeyAscii(e);
  if (ascii != 0) {
    emit KeyPress(ascii);
    handled = true;
  }
  // An ignored key event travels on to the parent widget.
  if (!handled) e->ignore();
}

void ChameleonButton::keyReleaseEvent(QKeyEvent* e) {
  // A held key produces repeated releases, and each would otherwise raise a Click.
  if (e->isAutoRepeat()) return;
  short code = vbKeyCode(e), shift = vbShift(e->modifiers());
  emit KeyUp(code, shift);
  // Space clicks only if it was the last key pressed here, so pressing another key before letting
  // go cancels the click.
  if (code == 32 && lastKey_ == 32) {
    // The steps of ClickNow are repeated here because its lastButton_ test would drop a key click
    // that follows a right-button press.
    if (checkBoxBehaviour_) value_ = !value_;
    RepaintButton(0, false);
    repaint();
    emit Click();
  }
}

void ChameleonButton::focusInEvent(QFocusEvent*) {
  hasFocus_ = true;
  RepaintButton(lastState_, true);
}

void ChameleonButton::focusOutEvent(QFocusEvent*) {
  hasFocus_ = false;
  RepaintButton(lastState_, true);
}

void ChameleonButton::PickAccessKey() {
  // Must run after each change of caption_, as the constructor, setCaption and readProperties do,
  // or the grabbed shortcut no longer fits the text.
  accessKey_.follow(*this, caption_);
}

}  // namespace controls
