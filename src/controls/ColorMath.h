#pragma once
// Colour values of the owner-drawn controls and the arithmetic they paint
// with. A colour value is 32 bits with red in the low byte, then green and
// blue; a value with the high bit set names a system colour by its index.
#include <QColor>
#include <QtGlobal>
#include <array>
#include <memory>

namespace controls {

using OleColor = quint32;

constexpr OleColor rgb(int r, int g, int b) {
  return OleColor(r & 0xFF) | (OleColor(g & 0xFF) << 8) | (OleColor(b & 0xFF) << 16);
}
constexpr int redOf(OleColor c) { return int(c & 0xFF); }
constexpr int greenOf(OleColor c) { return int((c >> 8) & 0xFF); }
constexpr int blueOf(OleColor c) { return int((c >> 16) & 0xFF); }
constexpr OleColor systemColor(int index) { return 0x80000000u | OleColor(index); }

// Standard system colour indices.
enum SysColor {
  kHighlight = 13,
  kHighlightText = 14,
  kButtonFace = 15,
  kButtonShadow = 16,
  kGrayText = 17,
  kButtonText = 18,
  kButtonHighlight = 20,
  kDarkShadow3D = 21,
  kLight3D = 22,
};

// The system colour table. The real one follows the desktop's palette; tests
// install a fixed table so every paint is deterministic.
class SystemColors {
 public:
  virtual ~SystemColors() = default;
  // The colour of a system colour index, as RGB (black for unknown indices).
  virtual OleColor color(int index) const = 0;
  static std::shared_ptr<SystemColors> createReal();
};

// A fixed table: the classic desktop colours unless told otherwise.
class FixedSystemColors final : public SystemColors {
 public:
  FixedSystemColors();
  OleColor color(int index) const override;
  void set(int index, OleColor value) { table_[std::size_t(index)] = value; }

 private:
  std::array<OleColor, 31> table_{};
};

// RGB of a colour value: a system colour (high bit set) through the table,
// anything else unchanged.
OleColor resolveRgb(OleColor c);
// A colour value for painting.
QColor toQColor(OleColor rgbValue);
OleColor fromQColor(const QColor& c);

// Lightens (positive amount) or darkens each channel; blue-weighted moves
// blue in proportion to its own value. soft halves the amount first.
OleColor adjustRgb(OleColor c, int amount, bool blueWeighted, bool soft = false);
// A blend toward white: each channel becomes base + c * (255 - base) / 255.
OleColor paleRgb(OleColor c, int base);

}  // namespace controls
