/*
 * Turns colour values into concrete RGB and shades them for painting. A value with the high bit
 * set goes through resolveRgb to the SystemColors service; the desktop version answers from the
 * application palette and uses a fixed table for the remaining indices. The shading functions work
 * on plain RGB, so a system colour has to be resolved before it reaches them.
 */
#include "controls/ColorMath.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

#include "platform/Service.h"

namespace controls {
namespace {

// The desktop's palette, mapped onto the system colour indices.
class PaletteSystemColors final : public SystemColors {
 public:
  OleColor color(int index) const override {
    // Read on every call, so a changed application palette shows at the next lookup.
    const QPalette p = QApplication::palette();
    switch (index) {
      case kHighlight: return fromQColor(p.color(QPalette::Highlight));
      case kHighlightText: return fromQColor(p.color(QPalette::HighlightedText));
      case kButtonFace: return fromQColor(p.color(QPalette::Button));
      case kButtonShadow: return fromQColor(p.color(QPalette::Dark));
      case kGrayText: return fromQColor(p.color(QPalette::Disabled, QPalette::Text));
      case kButtonText: return fromQColor(p.color(QPalette::ButtonText));
      case kButtonHighlight: return fromQColor(p.color(QPalette::Light));
      case kDarkShadow3D: return fromQColor(p.color(QPalette::Shadow));
      case kLight3D: return fromQColor(p.color(QPalette::Midlight));
      default: return fixed_.color(index);
    }
  }

 private:
  FixedSystemColors fixed_;
};

int clampChannel(int v) { return std::clamp(v, 0, 255); }

}  // namespace

std::shared_ptr<SystemColors> SystemColors::createReal() { return std::make_shared<PaletteSystemColors>(); }

FixedSystemColors::FixedSystemColors() {
  // The classic desktop scheme.
  const OleColor classic[31] = {
      rgb(212, 208, 200), rgb(58, 110, 165), rgb(10, 36, 106),   rgb(128, 128, 128), rgb(212, 208, 200),
      rgb(255, 255, 255), rgb(0, 0, 0),      rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(255, 255, 255),
      rgb(212, 208, 200), rgb(212, 208, 200), rgb(128, 128, 128), rgb(10, 36, 106),   rgb(255, 255, 255),
      rgb(212, 208, 200), rgb(128, 128, 128), rgb(128, 128, 128), rgb(0, 0, 0),       rgb(212, 208, 200),
      rgb(255, 255, 255), rgb(64, 64, 64),   rgb(212, 208, 200), rgb(0, 0, 0),       rgb(255, 255, 225),
      rgb(181, 181, 181), rgb(0, 0, 128),    rgb(166, 202, 240), rgb(192, 192, 192), rgb(49, 106, 197),
      rgb(236, 233, 216)};
  // A colour's position in the list is its index: entry 15, the button face, is 212, 208, 200.
  std::copy(std::begin(classic), std::end(classic), table_.begin());
}

OleColor FixedSystemColors::color(int index) const {
  if (index < 0 || index >= int(table_.size())) return 0;
  return table_[std::size_t(index)];
}

OleColor resolveRgb(OleColor c) {
  // The low 24 bits are the index, so 0x8000000F asks for colour 15.
  if (c & 0x80000000u) return platform::service<SystemColors>().color(int(c & 0x00FFFFFFu));
  return c;
}

QColor toQColor(OleColor v) { return QColor(redOf(v), greenOf(v), blueOf(v)); }
OleColor fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

OleColor adjustRgb(OleColor c, int amount, bool blueWeighted, bool soft) {
  if (soft) amount /= 2;  // C++ division rounds toward zero
  if (amount == 0) return c;
  int r = redOf(c) + amount;
  int g = greenOf(c) + amount;
  int b = blueOf(c);
  // Weighted blue moves by its own share of 192: with amount 48, blue 96 becomes 120, while red
  // and green still gain the full 48.
  b = blueWeighted ? b + (b * amount) / 192 : b + amount;
  // Clamping has to come before rgb(), which keeps only the low 8 bits: 230 + 47 is 277 and would
  // wrap to 21.
  if (amount > 0) {
    r = std::min(r, 255), g = std::min(g, 255), b = std::min(b, 255);
  } else {
    r = std::max(r, 0), g = std::max(g, 0), b = std::max(b, 0);
  }
  return rgb(r, g, b);
}

OleColor paleRgb(OleColor c, int base) {
  // With base 176, channel 0 gives 176, 128 gives 215 and 255 stays 255.
  auto ch = [base](int v) { return clampChannel(std::min(255, base + (v * (255 - base)) / 255)); };
  return rgb(ch(redOf(c)), ch(greenOf(c)), ch(blueOf(c)));
}

}  // namespace controls
