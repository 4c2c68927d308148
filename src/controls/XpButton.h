#pragma once
// XpButton: the XP-look push button. It paints an XP face (a vertical gradient
// with rounded corners), a flat face that fills with a hover or pressed
// colour, a borderless face or a framed or bevelled face; shows a picture
// beside, above or below its caption; plays a click sound and can open an
// address after a click. Everything is painted into a persistent image
// (image()), which the widget shows.
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "controls/AccessKey.h"
#include "controls/ColorMath.h"
#include "controls/Picture.h"
#include "controls/PropertyBag.h"

namespace controls {

class XpButton : public QWidget {
  Q_OBJECT
  // The caption, as language files and accessibility tools set it.
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

 public:
  enum ButtonStyles { HoverFill = 2, XPFace = 3, Borderless = 4 };  // any other value: Framed
  enum PicturePositions { PictureAbove = 0, PictureLeft, PictureRight, PictureBelow };

  // A control as a window's stored definition brings it when that stores
  // nothing: every member at its default, the caption its name, no hover
  // picture.
  explicit XpButton(QWidget* parent = nullptr, const QString& name = {});
  // The defaults a window designer gives a control it places (which also
  // hold an empty hover picture). Nothing is repainted.
  void InitProperties();

  // --- members ---
  // Clicks the button as its access key does (keyboard and assistive tools).
  void click();
  void Refresh();
  void GoToURL();
  bool Enabled() const { return enabled_; }
  void setEnabled(bool e);  // the property: switches input, repaints
  QFont Font() const { return font(); }
  void setFont(const QFont& f);
  WId hwnd() { return winId(); }
  short MousePointer() const { return mousePointer_; }
  void setMousePointer(short p);
  std::optional<Picture> MouseIcon() const { return mouseIcon_; }
  void setMouseIcon(const std::optional<Picture>& p);
  bool ShowFocusRect() const { return showFocusRect_; }
  void setShowFocusRect(bool b);
  QString URL() const { return url_; }
  void setURL(const QString& u) {
    url_ = u;
    notify("URL");
  }
  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  int ButtonStyle() const { return buttonStyle_; }
  void setButtonStyle(int s);
  int PicturePosition() const { return picturePosition_; }
  void setPicturePosition(int p);
  std::optional<Picture> picture() const { return picture_; }
  void setPicture(const std::optional<Picture>& p);
  int PictureWidth() const { return pictureWidth_; }
  void setPictureWidth(int w);
  int PictureHeight() const { return pictureHeight_; }
  void setPictureHeight(int h);
  int PictureSize() const { return pictureSize_; }
  void setPictureSize(int s);
  std::optional<Picture> PictureHover() const { return pictureHover_; }
  void setPictureHover(const std::optional<Picture>& p) {
    pictureHover_ = p;
    notify("PictureHover");
  }
  OleColor XPColor_Pressed() const { return xpColorPressed_; }
  void setXPColor_Pressed(OleColor c) {
    xpColorPressed_ = c;
    notify("XPColor_Pressed");
  }
  OleColor XPColor_Hover() const { return xpColorHover_; }
  void setXPColor_Hover(OleColor c) {
    xpColorHover_ = c;
    notify("XPColor_Hover");
  }
  bool XPDefaultColors() const { return xpDefaultColors_; }
  void setXPDefaultColors(bool b) {
    xpDefaultColors_ = b;
    notify("XPDefaultColors");
  }
  OleColor BackColor() const { return backColor_; }
  void setBackColor(OleColor c);
  OleColor ForeColor() const { return foreColor_; }
  void setForeColor(OleColor c);
  QVariant SoundOver() const { return soundOver_; }
  void setSoundOver(const QVariant& v) {
    soundOver_ = v;
    notify("SoundOver");
  }
  QString SoundClick() const { return soundClick_; }
  void setSoundClick(const QString& s) {
    soundClick_ = s;
    notify("SoundClick");
  }
  QString version() const { return tag_; }
  void setVersion(const QString&) {}
  bool DefCurHand() const { return defCurHand_; }
  void setDefCurHand(bool b) {
    defCurHand_ = b;
    notify("DefCurHand");
  }
  bool XPShowBorderAlways() const { return xpShowBorderAlways_; }
  void setXPShowBorderAlways(bool b) {
    xpShowBorderAlways_ = b;
    notify("XPShowBorderAlways");
  }
  OleColor MaskColor() const { return maskColor_; }
  void setMaskColor(OleColor c);
  bool TransparentBG() const { return transparentBG_; }
  void setTransparentBG(bool b);
  short BEVEL() const { return bevel_; }
  void setBEVEL(short b);
  short BEVELDEPTH() const { return bevelDepth_; }
  void setBEVELDEPTH(short d);

  // --- stored definition ---
  void writeProperties(PropertyBag& bag) const;
  void readProperties(const PropertyBag& bag);

  // --- what tests and the host look at ---
  const QImage& image() const { return image_; }
  QChar accessKey() const { return accessKey_.key(); }
  QRect captionRect() const { return captionRect_; }
  QRect pictureRect() const { return pictureRect_; }
  QRect focusRectangle() const { return focusRect_; }
  QRegion shapeRegion() const { return region_; }
  bool pressed() const { return pressed_; }
  bool hover() const { return hover_; }
  QTimer* overTimer() { return &overTimer_; }
  void setPointerProbe(std::function<bool()> probe) { pointerProbe_ = std::move(probe); }
  // The natural picture size, the source size when the picture is stretched.
  QSize originalPicSize() const { return {originalPicSizeW_, originalPicSizeH_}; }
  void OverTimer_Timer();

 signals:
  void Click();
  void KeyDown(short& KeyCode, short& Shift);
  void KeyPress(short& KeyAscii);
  void KeyUp(short& KeyCode, short& Shift);
  void MouseDown(short& Button, short& Shift, float& X, float& Y);
  void MouseMove(short& Button, short& Shift, float& X, float& Y);
  void MouseUp(short& Button, short& Shift, float& X, float& Y);
  void MouseIn(short& Shift);
  void MouseOut(short& Shift);
  // The stored definition changed: the name of the property set.
  void PropertyChanged(const QString& name);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void notify(const char* name) { emit PropertyChanged(QString::fromLatin1(name)); }
  // behaviour
  void applyPointer();
  void ResizeSteps();
  void SetAccessKeyFromCaption();
  void PressSteps(short button, short shift, float x, float y);
  void ReleaseSteps(short button, short shift, float x, float y);
  bool Inside(float x, float y) const;
  bool PointerInside() const;
  void PlayWave(const QString& path);
  // face drawing
  void SetSurfaceBack(OleColor c);
  void PaintBackground();
  void Draw3DEffect();
  void DrawXPFace();
  void DrawBevel(OleColor colour, int rings, int depth);
  void CopyParentBackdrop();
  // caption and picture
  void LayoutContent();
  void MeasureCaption();
  void DrawCaption();
  void DrawPicture();
  void DrawBitmapPicture(bool enabled, const QRect& r, bool grey);
  void DrawIconPicture(bool enabled, const QRect& r, bool grey);

  // stored values
  bool enabled_ = true;
  short mousePointer_ = 0;
  std::optional<Picture> mouseIcon_;
  bool showFocusRect_ = true;
  QString url_;
  QString caption_;
  int buttonStyle_ = 2;
  int picturePosition_ = 1;
  std::optional<Picture> picture_;
  int pictureWidth_ = 32, pictureHeight_ = 32, pictureSize_ = 1;
  std::optional<Picture> pictureHover_;
  OleColor xpColorPressed_ = systemColor(kButtonHighlight), xpColorHover_ = systemColor(kLight3D);
  bool xpDefaultColors_ = true;
  OleColor backColor_ = systemColor(kButtonFace), foreColor_ = systemColor(kButtonText);
  QVariant soundOver_ = QStringLiteral(".\\resources\\over.wav");
  QString soundClick_ = QStringLiteral(".\\resources\\click.wav");
  QString tag_;
  bool defCurHand_ = false, xpShowBorderAlways_ = false;
  OleColor maskColor_ = 0;
  bool transparentBG_ = false;
  short bevel_ = 1, bevelDepth_ = 8;
  int originalPicSizeW_ = 32, originalPicSizeH_ = 32;

  // state
  bool focused_ = false, pressed_ = false, hover_ = false, keyDown_ = false;
  std::optional<Picture> normalPicture_;
  short lastButton_ = 0, lastShift_ = 0;
  float lastX_ = 0, lastY_ = 0;
  OleColor surfaceBack_ = systemColor(kButtonFace), surfaceFore_ = systemColor(kButtonText);
  int W_ = 0, H_ = 0;
  QRect focusRect_, contentRect_, captionRect_, pictureRect_{0, 0, 0, 0};
  QRegion region_;
  QImage image_;
  AccessKey accessKey_;
  QTimer overTimer_;
  std::function<bool()> pointerProbe_;
};

}  // namespace controls
