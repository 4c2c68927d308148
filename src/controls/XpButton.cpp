// XpButton: properties, input handling, sound, link and the stored definition.
// The painting lives in XpBsPaint.cpp.
#include "controls/XpButton.h"
#include "platform/EventGuard.h"

#include <QApplication>
#include <QPainter>
#include <QUrl>

#include "controls/Input.h"
#include "controls/Raster.h"
#include "controls/WavePlayer.h"
#include "platform/Launcher.h"
#include "platform/Service.h"

namespace controls {

namespace {
// 150 twips at the desktop's 15 twips per pixel.
constexpr int kMinimumSide = 10;

// No picture becomes an invalid QVariant, which equals the default used in writeProperties(), so
// nothing is stored. A Picture of type Empty is still a value and does get stored.
QVariant pictureValue(const std::optional<Picture>& p) { return p ? QVariant::fromValue(*p) : QVariant(); }
// Colours are stored as signed 32-bit numbers because readInt() returns an int; one with the top
// bit set, such as 0x80000000, is stored as a negative number and cast back to OleColor when read.
int colourValue(OleColor c) { return int(qint32(c)); }
}  // namespace

XpButton::XpButton(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  // Without tracking, move events come only while a mouse button is held, and mouseMoveEvent()
  // could not notice the pointer entering.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent() covers the whole widget with image_, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The timer runs only while the pointer is over the button: mouseMoveEvent() starts it on entry,
  // and every 10 ms it checks whether the pointer has left.
  overTimer_.setInterval(10);
  connect(&overTimer_, &QTimer::timeout, this,
          platform::guardedSlot(QStringLiteral("XpBs.OverTimer_Timer"), this, &XpButton::OverTimer_Timer));
  // The state of a control read from a definition that stores nothing.
  caption_ = name;
  SetAccessKeyFromCaption();
}

// Gives a control its starting values. The fields are set directly rather than through the
// setters, so no property change is notified and nothing here asks for a redraw.
void XpButton::InitProperties() {
  const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
  backColor_ = surfaceBack_ = systemColor(kButtonFace);
  foreColor_ = surfaceFore_ = systemColor(kButtonText);
  showFocusRect_ = true;
  QWidget::setFont(ambient);
  caption_ = objectName();
  picturePosition_ = 1;
  buttonStyle_ = 2;
  pictureWidth_ = pictureHeight_ = 32;
  pictureSize_ = 1;
  pictureHover_ = Picture::empty();
  normalPicture_ = Picture::empty();
  url_.clear();
  xpColorPressed_ = systemColor(kButtonHighlight);
  xpColorHover_ = systemColor(kLight3D);
  xpDefaultColors_ = true;
  soundOver_ = QStringLiteral(".\\resources\\over.wav");
  soundClick_ = QStringLiteral(".\\resources\\click.wav");
  defCurHand_ = xpShowBorderAlways_ = false;
  maskColor_ = 0;
  transparentBG_ = false;
  bevel_ = 1;
  bevelDepth_ = 8;
  SetAccessKeyFromCaption();
}

// --- members --------------------------------------------------------------

void XpButton::click() {
  if (!enabled_) return;
  // Directly connected handlers finish before the link is looked at, so an address set by a Click
  // handler is the one that opens. This path, also taken by the access key, has no sound and no
  // MouseDown or MouseUp.
  emit Click();
  GoToURL();
}

void XpButton::setEnabled(bool e) {
  // The button's own flag is kept apart from QWidget's state, which also turns false when a parent
  // is disabled. The stored definition takes this flag.
  enabled_ = e;
  QWidget::setEnabled(e);
  notify("Enabled");
  Refresh();
}

void XpButton::setFont(const QFont& f) {
  // Starts from the present font and takes over only family, size and the four style flags; other
  // attributes of the given font, such as letter spacing, are not copied.
  QFont g = font();
  g.setFamily(f.family());
  // A QFont sized in pixels reports a point size of -1 and the other way round, so the size is
  // copied in the unit that was set. With neither, the old size stays.
  if (f.pointSizeF() > 0) g.setPointSizeF(f.pointSizeF());
  else if (f.pixelSize() > 0) g.setPixelSize(f.pixelSize());
  g.setBold(f.bold());
  g.setItalic(f.italic());
  g.setUnderline(f.underline());
  g.setStrikeOut(f.strikeOut());
  QWidget::setFont(g);
  Refresh();
  notify("Font");
}

void XpButton::applyPointer() {
  // With no cursor of its own the button goes back to showing its parent's.
  if (auto c = cursorFor(mousePointer_, mouseIcon_)) setCursor(*c);
  else unsetCursor();
}

void XpButton::setMousePointer(short p) {
  mousePointer_ = p;
  applyPointer();
  notify("MousePointer");
}

void XpButton::setMouseIcon(const std::optional<Picture>& p) {
  mouseIcon_ = p;
  applyPointer();
  notify("MouseIcon");
}

// Like the setters after it, this one does not compare with the old value: setting the same value
// again also notifies and redraws. The name passed to notify() is the property's key in the stored
// definition.
void XpButton::setShowFocusRect(bool b) {
  showFocusRect_ = b;
  notify("ShowFocusRect");
  Refresh();
}

void XpButton::setCaption(const QString& c) {
  caption_ = c;
  notify("Caption");
  SetAccessKeyFromCaption();
  Refresh();
}

void XpButton::setButtonStyle(int s) {
  buttonStyle_ = s;
  notify("ButtonStyle");
  // Style 3 is kept opaque. This goes through the setter, so a change of TransparentBG is notified
  // as well.
  if (s == 3) setTransparentBG(false);
  // A plain redraw would not do here, because the rounded shape of style 3 is built in
  // ResizeSteps().
  ResizeSteps();
}

void XpButton::setPicturePosition(int p) {
  picturePosition_ = p;
  notify("PicturePosition");
  Refresh();
}

void XpButton::setPicture(const std::optional<Picture>& p) {
  picture_ = p;
  // The hover picture replaces picture_ while the pointer is over the button; this copy is what
  // OverTimer_Timer() puts back.
  normalPicture_ = p;
  if (!p || p->type == Picture::Type::Empty) {
    originalPicSizeW_ = originalPicSizeH_ = 32;
  } else {
    originalPicSizeW_ = p->size().width();
    originalPicSizeH_ = p->size().height();
  }
  notify("Picture");
  // In size mode 2 the drawn size follows the picture: a 48 x 20 picture sets width 48 and height
  // 20, and no picture gives 32 x 32. In the other modes the size stays as it was.
  if (pictureSize_ == 2) {
    pictureWidth_ = originalPicSizeW_;
    pictureHeight_ = originalPicSizeH_;
  }
  Refresh();
}

void XpButton::setPictureWidth(int w) {
  pictureWidth_ = w;
  notify("PictureWidth");
  Refresh();
}

void XpButton::setPictureHeight(int h) {
  pictureHeight_ = h;
  notify("PictureHeight");
  Refresh();
}

void XpButton::setPictureSize(int s) {
  pictureSize_ = s;
  notify("PictureSize");
  // Modes 0 and 1 fix the size at 16 or 32 pixels, and mode 2 takes the picture's own. Any other
  // number leaves the present width and height alone.
  if (s == 0) pictureWidth_ = pictureHeight_ = 16;
  else if (s == 1) pictureWidth_ = pictureHeight_ = 32;
  else if (s == 2) pictureWidth_ = originalPicSizeW_, pictureHeight_ = originalPicSizeH_;
  Refresh();
}

void XpButton::setBackColor(OleColor c) {
  backColor_ = c;
  notify("BackColor");
  SetSurfaceBack(c);
  Refresh();
}

void XpButton::setForeColor(OleColor c) {
  foreColor_ = c;
  notify("ForeColor");
  surfaceFore_ = c;
  Refresh();
}

void XpButton::setMaskColor(OleColor c) {
  maskColor_ = c;
  notify("MaskColor");
  Refresh();
}

void XpButton::setTransparentBG(bool b) {
  transparentBG_ = b;
  notify("TransparentBG");
  Refresh();
}

void XpButton::setBEVEL(short b) {
  bevel_ = b;
  notify("BEVEL");
  Refresh();
}

void XpButton::setBEVELDEPTH(short d) {
  bevelDepth_ = d;
  notify("BEVELDEPTH");
  Refresh();
}

void XpButton::GoToURL() {
  const QString address = url_.trimmed();
  if (address.isEmpty()) return;
  // Only web and mail addresses open; anything else (a program, a local
  // file, a script address) is refused.
  const QUrl u(address, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  // A web address needs a host and a mail address a recipient part, so "mailto:" alone is refused
  // with a warning.
  const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
  const bool mail = scheme == QLatin1String("mailto") && !u.path().isEmpty();
  if (!u.isValid() || (!web && !mail)) {
    qWarning("XpBs %s: not a web or mail address, not opened: %s", qPrintable(objectName()), qPrintable(address));
    return;
  }
  platform::service<platform::Launcher>().openDocument(address);
}

void XpButton::PlayWave(const QString& path) { platform::service<WavePlayer>().play(soundFilePath(path)); }

// --- stored definition ----------------------------------------------------

void XpButton::writeProperties(PropertyBag& bag) const {
  const QFont ambientFont = parentWidget() ? parentWidget()->font() : QApplication::font();
  // Each default from here on must equal the one in readProperties(): a value equal to its default
  // is left out and comes back as whatever the reader supplies.
  bag.writeUnlessDefault(QStringLiteral("Caption"), caption_, objectName());
  bag.writeUnlessDefault(QStringLiteral("PicturePosition"), picturePosition_, 1);
  bag.writeUnlessDefault(QStringLiteral("ButtonStyle"), buttonStyle_, 2);
  bag.writeUnlessDefault(QStringLiteral("Picture"), pictureValue(picture_), QVariant());
  bag.writeUnlessDefault(QStringLiteral("PictureWidth"), pictureWidth_, 32);
  bag.writeUnlessDefault(QStringLiteral("PictureHeight"), pictureHeight_, 32);
  bag.writeUnlessDefault(QStringLiteral("PictureSize"), pictureSize_, 1);
  bag.writeUnlessDefault(QStringLiteral("OriginalPicSizeW"), originalPicSizeW_, 32);
  bag.writeUnlessDefault(QStringLiteral("OriginalPicSizeH"), originalPicSizeH_, 32);
  bag.writeUnlessDefault(QStringLiteral("PictureHover"), pictureValue(pictureHover_), QVariant());
  bag.writeUnlessDefault(QStringLiteral("Enabled"), enabled_, true);
  // A font equal to the surrounding one is not stored, so a control read back later takes the font
  // its parent has at that time.
  bag.writeUnlessDefault(QStringLiteral("Font"), font(), ambientFont);
  bag.writeUnlessDefault(QStringLiteral("MouseIcon"), pictureValue(mouseIcon_), QVariant());
  bag.writeUnlessDefault(QStringLiteral("MousePointer"), int(mousePointer_), 0);
  bag.writeUnlessDefault(QStringLiteral("ShowFocusRect"), showFocusRect_, 1);
  bag.writeUnlessDefault(QStringLiteral("URL"), url_, QString());
  bag.writeUnlessDefault(QStringLiteral("XPColor_Pressed"), colourValue(xpColorPressed_), colourValue(systemColor(kButtonHighlight)));
  bag.writeUnlessDefault(QStringLiteral("XPColor_Hover"), colourValue(xpColorHover_), colourValue(systemColor(kLight3D)));
  bag.writeUnlessDefault(QStringLiteral("XPDefaultColors"), xpDefaultColors_, 1);
  bag.writeUnlessDefault(QStringLiteral("BackColor"), colourValue(backColor_), colourValue(systemColor(kButtonFace)));
  bag.writeUnlessDefault(QStringLiteral("ForeColor"), colourValue(foreColor_), colourValue(systemColor(kButtonText)));
  bag.writeUnlessDefault(QStringLiteral("SoundOver"), soundOver_, QStringLiteral(".\\resources\\over.wav"));
  bag.writeUnlessDefault(QStringLiteral("SoundClick"), soundClick_, QStringLiteral(".\\resources\\click.wav"));
  bag.writeUnlessDefault(QStringLiteral("DefCurHand"), defCurHand_, 0);
  bag.writeUnlessDefault(QStringLiteral("XPShowBorderAlways"), xpShowBorderAlways_, 0);
  bag.writeUnlessDefault(QStringLiteral("MaskColor"), colourValue(maskColor_), 0);
  bag.writeUnlessDefault(QStringLiteral("TransparentBG"), transparentBG_, 0);
  bag.writeUnlessDefault(QStringLiteral("BEVEL"), int(bevel_), 1);
  bag.writeUnlessDefault(QStringLiteral("BEVELDEPTH"), int(bevelDepth_), 8);
}

// Sets nearly all fields directly and leaves the access key, the image and the shape to the two
// calls at the end, which need the caption, size and style already in place.
void XpButton::readProperties(const PropertyBag& bag) {
  const QFont ambientFont = parentWidget() ? parentWidget()->font() : QApplication::font();
  backColor_ = OleColor(bag.readInt(QStringLiteral("BackColor"), colourValue(systemColor(kButtonFace))));
  surfaceBack_ = backColor_;
  foreColor_ = OleColor(bag.readInt(QStringLiteral("ForeColor"), colourValue(systemColor(kButtonText))));
  surfaceFore_ = foreColor_;
  showFocusRect_ = bag.readBool(QStringLiteral("ShowFocusRect"), true);
  caption_ = bag.readText(QStringLiteral("Caption"), objectName());
  picturePosition_ = bag.readInt(QStringLiteral("PicturePosition"), 1);
  buttonStyle_ = bag.readInt(QStringLiteral("ButtonStyle"), 2);
  picture_ = bag.readPicture(QStringLiteral("Picture"));
  pictureWidth_ = bag.readInt(QStringLiteral("PictureWidth"), 32);
  pictureHeight_ = bag.readInt(QStringLiteral("PictureHeight"), 32);
  pictureSize_ = bag.readInt(QStringLiteral("PictureSize"), 1);
  // The picture's own size is taken from the definition, not measured again from the picture just
  // read.
  originalPicSizeW_ = bag.readInt(QStringLiteral("OriginalPicSizeW"), 32);
  originalPicSizeH_ = bag.readInt(QStringLiteral("OriginalPicSizeH"), 32);
  const QVariant f = bag.read(QStringLiteral("Font"), ambientFont);
  QWidget::setFont(f.canConvert<QFont>() ? f.value<QFont>() : ambientFont);
  pictureHover_ = bag.readPicture(QStringLiteral("PictureHover"));
  normalPicture_ = picture_;
  // The icon arrives while mousePointer_ still has its old value, so the cursor is worked out
  // again below, once both are known.
  setMouseIcon(bag.readPicture(QStringLiteral("MouseIcon")));
  enabled_ = bag.readBool(QStringLiteral("Enabled"), true);
  QWidget::setEnabled(enabled_);
  mousePointer_ = short(bag.readInt(QStringLiteral("MousePointer"), 0));
  applyPointer();
  url_ = bag.readText(QStringLiteral("URL"), QString());
  xpColorPressed_ = OleColor(bag.readInt(QStringLiteral("XPColor_Pressed"), colourValue(systemColor(kButtonHighlight))));
  xpColorHover_ = OleColor(bag.readInt(QStringLiteral("XPColor_Hover"), colourValue(systemColor(kLight3D))));
  xpDefaultColors_ = bag.readBool(QStringLiteral("XPDefaultColors"), true);
  // This value is kept as the variant that was stored, whereas the click sound is converted to
  // text.
  soundOver_ = bag.read(QStringLiteral("SoundOver"), QStringLiteral(".\\resources\\over.wav"));
  soundClick_ = bag.readText(QStringLiteral("SoundClick"), QStringLiteral(".\\resources\\click.wav"));
  defCurHand_ = bag.readBool(QStringLiteral("DefCurHand"), false);
  xpShowBorderAlways_ = bag.readBool(QStringLiteral("XPShowBorderAlways"), false);
  maskColor_ = OleColor(bag.readInt(QStringLiteral("MaskColor"), 0));
  transparentBG_ = bag.readBool(QStringLiteral("TransparentBG"), false);
  bevel_ = short(bag.readInt(QStringLiteral("BEVEL"), 1));
  bevelDepth_ = short(bag.readInt(QStringLiteral("BEVELDEPTH"), 8));
  SetAccessKeyFromCaption();
  ResizeSteps();
}

// --- life cycle -----------------------------------------------------------

void XpButton::ResizeSteps() {
  if (width() < kMinimumSide || height() < kMinimumSide) {
    // A 4 x 30 button becomes 10 x 30. On a visible widget resize() calls this method again
    // through resizeEvent(); on a hidden one that event waits until it is shown, so the steps go
    // on here with the new size.
    resize(std::max(width(), kMinimumSide), std::max(height(), kMinimumSide));
    // On the screen the new size has run these steps already.
    if (isVisible()) return;
  }
  W_ = width();
  H_ = height();
  // A new QImage has undefined pixels until the Refresh() at the end, so that call must stay after
  // this line. The image is kept when the size has not changed.
  if (image_.size() != QSize(W_, H_)) image_ = QImage(W_, H_, QImage::Format_RGB32);
  // Four pixels are left free on each side: a 100 x 30 button gets a focus rectangle of 92 x 22,
  // and the smallest, 10 x 10, one of 2 x 2.
  focusRect_ = QRect(4, 4, W_ - 8, H_ - 8);
  if (buttonStyle_ == 3) {
    region_ = roundedCornerRegion(W_, H_);
    // The mask also takes the cut corner pixels out of the area that receives mouse events.
    setMask(region_);
  }
  Refresh();
}

void XpButton::resizeEvent(QResizeEvent*) { ResizeSteps(); }

// Only copies the finished image, so a changed property shows after Refresh(), not after a plain
// update().
void XpButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

bool XpButton::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Shortcut:
      if (accessKey_.pressedBy(*e)) {
        click();
        return true;
      }
      break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::FontChange:
      // image_ still holds the old colours and font, so it has to be drawn anew; the base class
      // then handles the event as usual.
      Refresh();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

// Has to run after each assignment to caption_, or the shortcut would go on following the old
// text.
void XpButton::SetAccessKeyFromCaption() {
  accessKey_.follow(*this, caption_);
}

// --- pointer --------------------------------------------------------------

bool XpButton::Inside(float x, float y) const { return x >= 0 && y >= 0 && x < float(width()) && y < float(height()); }

bool XpButton::PointerInside() const {
  // A probe, when one is set, answers in place of the real pointer. Otherwise the topmost widget
  // under the pointer counts, so a window covering the button means outside.
  if (pointerProbe_) return pointerProbe_();
  return QApplication::widgetAt(QCursor::pos()) == this;
}

void XpButton::PressSteps(short button, short shift, float x, float y) {
  // The timer has no event to take the Shift state from, so OverTimer_Timer() reports the one
  // saved here with MouseOut.
  lastButton_ = button, lastShift_ = shift, lastX_ = x, lastY_ = y;
  // Button 2 neither shows the pressed look nor clicks; it is only reported through MouseDown and
  // MouseUp.
  if (button != 2) {
    pressed_ = true;
    Refresh();
  }
  emit MouseDown(button, shift, x, y);
}

void XpButton::ReleaseSteps(short button, short shift, float x, float y) {
  // The pressed state ends and is redrawn before Click, so a handler that opens a dialog does not
  // leave the button looking held down. MouseUp comes last, after the sound, Click and the link; a
  // release outside the button gives MouseUp alone.
  pressed_ = false;
  if (button != 2) {
    Refresh();
    if (Inside(x, y)) {
      PlayWave(soundClick_);
      emit Click();
      GoToURL();
    }
  }
  emit MouseUp(button, shift, x, y);
}

void XpButton::mousePressEvent(QMouseEvent* e) {
  PressSteps(vbButton(e->button()), vbShift(e->modifiers()), float(e->position().x()), float(e->position().y()));
}

void XpButton::mouseDoubleClickEvent(QMouseEvent*) {
  // The window system delivers the second press of a double click before
  // this event; it has run the press steps already, and its release clicks
  // again.
}

void XpButton::mouseReleaseEvent(QMouseEvent* e) {
  ReleaseSteps(vbButton(e->button()), vbShift(e->modifiers()), float(e->position().x()), float(e->position().y()));
}

void XpButton::mouseMoveEvent(QMouseEvent* e) {
  short button = vbButtons(e->buttons()), shift = vbShift(e->modifiers());
  float x = float(e->position().x()), y = float(e->position().y());
  if (Inside(x, y) && !hover_) {
    overTimer_.start();
    // Set before any signal or event processing, so that a move event handled inside
    // processEvents() does not report MouseIn a second time.
    hover_ = true;
    if (pictureHover_) picture_ = pictureHover_;
    short s = shift;
    emit MouseIn(s);
    Refresh();
    // Lets the hover look reach the screen before MouseMove is reported. Other pending events run
    // here too, so fields may have changed afterwards.
    QCoreApplication::processEvents();
  }
  emit MouseMove(button, shift, x, y);
}

void XpButton::OverTimer_Timer() {
  if (PointerInside()) return;
  overTimer_.stop();
  hover_ = false;
  picture_ = normalPicture_;
  short s = lastShift_;
  emit MouseOut(s);
  Refresh();
  // With the mouse button still held, the button is drawn once as released, but pressed_ stays
  // true: when the pointer comes back, the redraw in mouseMoveEvent() shows it pressed again.
  if (pressed_) {
    pressed_ = false;
    Refresh();
    pressed_ = true;
  }
}

// --- keyboard -------------------------------------------------------------

void XpButton::keyPressEvent(QKeyEvent* e) {
  short code = vbKeyCode(e), shift = vbShift(e->modifiers());
  // A held key sends repeated press events. Only the first one changes the look; KeyDown and
  // KeyPress are still emitted for each repeat.
  if (!keyDown_) {
    if (code == 32) {
      pressed_ = true;
      hover_ = true;
      Refresh();
    }
    keyDown_ = true;
  }
  emit KeyDown(code, shift);
  short ascii = vbKeyAscii(e);
  if (ascii != 0) emit KeyPress(ascii);
  // Key events arrive accepted, so a key that gives no character must be ignored explicitly for
  // the parent to receive it. Space always stays with the button.
  if (vbKeyCode(e) != 32 && ascii == 0) e->ignore();
}

void XpButton::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeat can also send releases while the key is still down; without this check, holding
  // Space would click again and again.
  if (e->isAutoRepeat()) return;
  short code = vbKeyCode(e), shift = vbShift(e->modifiers());
  if (code == 32) {
    pressed_ = false;
    hover_ = false;
    Refresh();
    // Space ends like a release of button 1 at (0, 0), a point that Inside() accepts, so it brings
    // the sound, Click, the link and a MouseUp before KeyUp.
    ReleaseSteps(1, shift, 0, 0);
  }
  keyDown_ = false;
  emit KeyUp(code, shift);
}

void XpButton::focusInEvent(QFocusEvent*) {
  focused_ = true;
  Refresh();
}

void XpButton::focusOutEvent(QFocusEvent*) {
  focused_ = false;
  // If Space is held while the focus moves away, its release goes to another widget, so the
  // pressed look has to end here, without a click.
  pressed_ = false;
  Refresh();
}

}  // namespace controls
