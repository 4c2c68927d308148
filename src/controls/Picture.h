#pragma once
// A picture held by a control: a bitmap (every pixel opaque), an icon (with
// its own transparency), a metafile (not drawn by the controls) or the empty
// picture. "No picture at all" is an empty std::optional<Picture>.
#include <QImage>
#include <QMetaType>
#include <QSize>

namespace controls {

struct Picture {
  enum class Type { Empty, Bitmap, Icon, Metafile };
  Type type = Type::Empty;
  QImage image;

  static Picture bitmap(const QImage& img) { return {Type::Bitmap, img.convertToFormat(QImage::Format_RGB32)}; }
  static Picture icon(const QImage& img) { return {Type::Icon, img.convertToFormat(QImage::Format_ARGB32)}; }
  static Picture empty() { return {}; }
  // Size in pixels (0 x 0 for the empty picture).
  QSize size() const { return type == Type::Empty ? QSize(0, 0) : image.size(); }
  bool operator==(const Picture& o) const { return type == o.type && image == o.image; }
};

}  // namespace controls

Q_DECLARE_METATYPE(controls::Picture)
