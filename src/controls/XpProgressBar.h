#pragma once
// Xp_ProgressBar: a horizontal progress bar painted entirely from small
// pictures. A frame picture gives the border and the empty track; a set of
// three segment pictures (the look) gives the filled part. Style 0 fills the
// track from the left in proportion to Value; any other Style shows a train
// of three blocks that moves one step each time Value is assigned.
#include <QImage>
#include <QWidget>
#include <array>

#include "controls/PropertyBag.h"

namespace controls {

class Xp_ProgressBar : public QWidget {
  Q_OBJECT

 public:
  explicit Xp_ProgressBar(QWidget* parent = nullptr);

  int Value() const { return value_; }
  void setValue(int New_Value);
  int Min() const { return min_; }
  void setMin(int New_Mini);
  int Max() const { return max_; }
  void setMax(int New_Maxi);
  int Style() const { return style_; }
  void setStyle(int New_Style) {
    style_ = New_Style;
    emit PropertyChanged(QStringLiteral("Style"));
  }
  int ProgressLook() const { return progressLook_; }
  void setProgressLook(int New_ProgressLook);

  void writeProperties(PropertyBag& bag) const;
  void readProperties(const PropertyBag& bag);

  // The painted surface.
  const QImage& image() const { return image_; }

  // The stored pictures (fixed sizes; their pixels are ours).
  static const QImage& framePicture();     // 59 x 13
  static const QImage& blankPicture();     // 8 x 10
  static const QImage& segmentPicture(int look, int piece);  // 8 x 10, look 0-7, piece 0-2

 signals:
  // The stored definition changed: the name of the property set.
  void PropertyChanged(const QString& name);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void RepaintFrame();
  void ResetBar();
  void PaintSegments();
  void PaintTail();
  void StepMarquee();
  void ApplyLook();
  void Draw(const QImage& picture, double x, double y, double w, double h);
  void refuse(const QString& text);

  int value_ = 0, min_ = 0, max_ = 100, style_ = 0, progressLook_ = 0;
  std::array<QImage, 3> pc_;  // the current look; empty until a look is applied

  double barWidth_ = 0, innerHeight_ = 0, segWidth_ = 0, segHeight_ = 0;
  double drawX_ = 4;
  qint16 stepCount_ = 0;
  double nextValue_ = 0, lastValue_ = 0;
  int dropValue_ = 0;
  bool dropped_ = false, filled_ = false;
  double blockX_ = 4;
  QImage image_;
};

}  // namespace controls
