#pragma once
// chameleonButton: the owner-drawn push button. It paints itself in one of
// fourteen looks, follows the pointer, shows a pressed look for mouse and
// Space presses, can act as a two-state toggle and draws an optional picture.
// Everything is painted into a persistent image (image()), which the widget
// shows; painting is a function of the properties, the state, the size and
// the system colours.
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "controls/AccessKey.h"
#include "controls/ColorMath.h"
#include "controls/Picture.h"
#include "controls/PropertyBag.h"

namespace controls {

class ChameleonButton : public QWidget {
  Q_OBJECT
  // The caption, as language files and accessibility tools set it.
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

 public:
  enum ButtonTypes {
    OutlinedBevel = 1, ClassicBevel, GradientRounded, FramedPlate, SoftPanel, LightBevel, ThinRaised,
    HoverRaised, HoverHighlight, PlainFace, SeeThrough, HoverBevel, Oval, GlossPanel
  };
  enum ColorSchemes { SystemColors = 1, CustomColors, FixedGrey, ContainerColors };
  enum SpecialEffects { EffectNone = 0, EffectRaised, EffectSunken, EffectShadow };
  enum PicturePositions { PositionLeft = 0, PositionRight, PositionTop, PositionBottom, PositionBehind };

  // A new instance: the defaults a window designer gives it; its caption is
  // its name.
  explicit ChameleonButton(QWidget* parent = nullptr, const QString& name = {});
  ~ChameleonButton() override;

  // --- properties ---
  OleColor BackColor() const { return backColor_; }
  void setBackColor(OleColor c);
  OleColor BackOver() const { return backOver_; }
  void setBackOver(OleColor c);
  OleColor ForeColor() const { return foreColor_; }
  void setForeColor(OleColor c);
  OleColor ForeOver() const { return foreOver_; }
  void setForeOver(OleColor c);
  OleColor MaskColor() const { return maskColor_; }
  void setMaskColor(OleColor c);
  int ButtonType() const { return buttonType_; }
  void setButtonType(int t);
  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool e);  // the property: repaints and switches input
  QFont Font() const { return font(); }
  void setFont(const QFont& f);
  bool FontBold() const { return font().bold(); }
  void setFontBold(bool b);
  bool FontItalic() const { return font().italic(); }
  void setFontItalic(bool b);
  bool FontUnderline() const { return font().underline(); }
  void setFontUnderline(bool b);
  short FontSize() const;
  void setFontSize(short s);
  QString FontName() const { return font().family(); }
  void setFontName(const QString& n);
  int ColorScheme() const { return colorScheme_; }
  void setColorScheme(int s);
  bool ShowFocusRect() const { return showFocusRect_; }
  void setShowFocusRect(bool b);
  short MousePointer() const { return mousePointer_; }
  void setMousePointer(short p);
  std::optional<Picture> MouseIcon() const { return mouseIcon_; }
  void setMouseIcon(const std::optional<Picture>& p);
  bool HandPointer() const { return handPointer_; }
  void setHandPointer(bool b);
  WId hwnd() { return winId(); }
  bool SoftBevel() const { return softBevel_; }
  void setSoftBevel(bool b);
  std::optional<Picture> PictureNormal() const { return pictureNormal_; }
  void setPictureNormal(const std::optional<Picture>& p);
  std::optional<Picture> PictureOver() const { return pictureOver_; }
  void setPictureOver(const std::optional<Picture>& p);
  int PicturePosition() const { return picturePosition_; }
  void setPicturePosition(int p);
  bool UseMaskColor() const { return useMaskColor_; }
  void setUseMaskColor(bool b);
  bool UseGreyscale() const { return useGreyscale_; }
  void setUseGreyscale(bool b);
  int SpecialEffect() const { return specialEffect_; }
  void setSpecialEffect(int e);
  bool CheckBoxBehaviour() const { return checkBoxBehaviour_; }
  void setCheckBoxBehaviour(bool b);
  bool Value() const { return value_; }
  void setValue(bool v);
  static QString version() { return QStringLiteral("2.0.6"); }

  // --- methods ---
  // Clicks the button as its access key does (keyboard and assistive tools).
  void click();
  void DisableRefresh() { drawingOn_ = false; }
  void Refresh();

  // --- ambient values of the hosting window ---
  // False while a window designer edits the container (design mode).
  void setAmbientUserMode(bool userMode) { userMode_ = userMode; }
  // Whether the container shows this control as its default button.
  void setDisplayAsDefault(bool d);
  bool displayAsDefault() const { return default_; }
  // The container's ambient values changed (colours, font, default button).
  void ambientChanged();

  // --- stored definition ---
  void writeProperties(PropertyBag& bag) const;
  void readProperties(const PropertyBag& bag);

  // --- what tests and the host look at ---
  const QImage& image() const { return image_; }
  QRegion shapeRegion() const { return shapeRegion_; }
  QChar accessKey() const { return accessKey_.key(); }
  QRect captionRect() const { return captionRect_; }
  QRect pressedCaptionRect() const { return captionRect_.translated(1, 1); }
  QRect focusRectangle() const { return focusRect_; }
  QPoint picturePos() const { return {pictureX_, pictureY_}; }
  bool hovering() const { return hovering_; }
  int lastState() const { return lastState_; }
  QTimer* overTimer() { return &overTimer_; }
  // Where the pointer is tested; by default the widget under the pointer's
  // screen position must be this control.
  void setPointerProbe(std::function<bool()> probe) { pointerProbe_ = std::move(probe); }
  // Palette slots after BuildPalette.
  struct PaletteSlots {
    OleColor face, faceOver, light, highlight, shadow, darkShadow, text, textOver, mask, sheen, hoverEdge, hoverFill;
  };
  PaletteSlots paletteSlots() const { return pal_; }

  // The hover timer's tick: the pointer left when it is no longer inside.
  void OverTimer_Timer();

 signals:
  void Click();
  void MouseDown(short& Button, short& Shift, float& X, float& Y);
  void MouseMove(short& Button, short& Shift, float& X, float& Y);
  void MouseUp(short& Button, short& Shift, float& X, float& Y);
  void KeyPress(short& KeyAscii);
  void KeyDown(short& KeyCode, short& Shift);
  void KeyUp(short& KeyCode, short& Shift);
  void MouseOver();
  void MouseOut();
  // The stored definition changed: the key of the property set.
  void PropertyChanged(const QString& key);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  // painting engine
  void BuildPalette();
  void PlaceCaption();
  void PlacePicture();
  void MeasurePicture();
  void ComputeShape();
  void PickAccessKey();
  void CaptureBackdrop();
  bool PointerInside() const;
  void RepaintButton(int state, bool force);
  void WriteCaption(int state);
  void WriteCaptionEffect(const QRect& r);
  void WriteText(const QRect& r, OleColor c);
  void StampPicture(int mode);
  void StampPictureEffect(int offset, const Picture& p);
  void BlitMasked(int x, int y, int w, int h, const Picture& p, OleColor transparent, qint64 brush, bool mono,
                  bool grey, bool blend);
  void PaintFocusCue();
  void PaintBorder(OleColor c1, OleColor c2, OleColor c3, OleColor c4, bool inset, bool single);
  void Gradient(OleColor base, int spread, bool blueWeighted, bool topDown);
  void Corners(OleColor k);
  OleColor Adj(OleColor c, int n) const { return adjustRgb(c, n, false, softBevel_); }
  OleColor AdjB(OleColor c, int n) const { return adjustRgb(c, n, true, softBevel_); }
  // the looks
  void PaintNormalLook();
  void PaintPressedLook();
  void PaintDisabledLook();
  void WriteBoldIfDefault(int capState);
  void PaintNormalLookBackdrop();
  // behaviour
  void Resized();
  void ClickNow();
  void ApplyPointer();
  void fontChangedSteps();
  void notify(const char* key) { emit PropertyChanged(QString::fromLatin1(key)); }

  // stored values
  OleColor backColor_ = 0, backOver_ = 0, foreColor_ = 0, foreOver_ = 0, maskColor_ = rgb(192, 192, 192);
  int buttonType_ = 2;
  QString caption_;
  bool enabled_ = true;
  int colorScheme_ = 1;
  bool showFocusRect_ = true;
  short mousePointer_ = 0;
  std::optional<Picture> mouseIcon_;
  bool handPointer_ = false;
  bool softBevel_ = false;
  std::optional<Picture> pictureNormal_, pictureOver_;
  int picturePosition_ = 0;
  bool useMaskColor_ = true, useGreyscale_ = false;
  int specialEffect_ = 0;
  bool checkBoxBehaviour_ = false, value_ = false;

  // state
  bool userMode_ = true;
  bool default_ = false;
  bool hovering_ = false, hasFocus_ = false, drawingOn_ = true, capturing_ = false;
  int lastState_ = 0;
  QString lastCaption_;
  int lastButton_ = 0, lastKey_ = 0, lastCaptionState_ = 0;
  bool suppressClick_ = false;
  int W_ = 0, H_ = 0;
  QRect focusRect_, captionRect_;
  int captionWidth_ = 0, captionHeight_ = 0;
  QRect measureRect_{1, 1, 0, 0};
  int pictureX_ = 0, pictureY_ = 0, pictureW_ = 0, pictureH_ = 0;
  QRegion shapeRegion_;
  QImage backdrop_;
  QImage image_;
  PaletteSlots pal_{};
  AccessKey accessKey_;
  QTimer overTimer_;
  std::function<bool()> pointerProbe_;
};

}  // namespace controls
