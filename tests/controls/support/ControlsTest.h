/*
 * Gives each control test a fixture whose scoped guards put doubles in place of the system
 * colours, wave player, launcher and dialogs, so that expected pixels can be written as constants.
 * A test renders a control to a QImage and reads it with at() or inkBox(); toRgb() turns a table
 * colour into the same Rgb type, which compares and prints by channel. Tests that depend on
 * keyboard focus call showActive() first, since a widget has focus only in the active window.
 */
#pragma once
// What the control tests share: a fixed system colour table with distinct
// colours, the sound, launcher and dialog doubles, and pixel helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>
#include <ostream>

#include "controls/ColorMath.h"
#include "controls/WavePlayer.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Service.h"

namespace controls_test {

using controls::OleColor;
using controls::rgb;

// The colours of the test table (every slot distinct).
inline constexpr OleColor kFace = rgb(200, 190, 180);      // 15
inline constexpr OleColor kShadow = rgb(120, 110, 100);    // 16
inline constexpr OleColor kText = rgb(20, 10, 5);          // 18
inline constexpr OleColor kHigh = rgb(250, 245, 240);      // 20
inline constexpr OleColor kDark = rgb(50, 40, 30);         // 21
inline constexpr OleColor kLight = rgb(225, 220, 215);     // 22
inline constexpr OleColor kSelection = rgb(10, 36, 106);   // 13

// Each call builds a new table, so a change one test makes to its colours cannot reach another.
// The slot numbers given to set() must match those noted beside the constants.
inline std::shared_ptr<controls::FixedSystemColors> testColours() {
  auto t = std::make_shared<controls::FixedSystemColors>();
  t->set(13, kSelection);
  t->set(15, kFace);
  t->set(16, kShadow);
  t->set(18, kText);
  t->set(20, kHigh);
  t->set(21, kDark);
  t->set(22, kLight);
  return t;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "RGB(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb toRgb(OleColor c) { return {controls::redOf(c), controls::greenOf(c), controls::blueOf(c)}; }
inline Rgb at(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// Bounding box of every pixel of one colour.
inline QRect inkBox(const QImage& img, OleColor c) {
  // Starts as a null rectangle, which united() ignores: the first match sets the box, and a colour
  // that does not occur leaves it empty.
  QRect box;
  const QRgb want = qRgb(controls::redOf(c), controls::greenOf(c), controls::blueOf(c));
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == want) box = box.united(QRect(x, y, 1, 1));
  return box;
}

// Shows a window and gives it the keyboard focus (offscreen platform).
inline void showActive(QWidget* w) {
  w->show();
  w->activateWindow();
  QApplication::setActiveWindow(w->window());
  // A failed ASSERT_TRUE returns from this helper alone; the test is marked as failed, but its
  // caller runs on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
}

class ControlsTest : public ::testing::Test {
 protected:
  std::shared_ptr<controls::FixedSystemColors> colours = testColours();
  std::shared_ptr<controls::RecordingWavePlayer> sounds = std::make_shared<controls::RecordingWavePlayer>();
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  // The guards stand after the doubles they are given, so they are destroyed first.
  platform::ScopedService<controls::SystemColors> colourGuard{colours};
  platform::ScopedService<controls::WavePlayer> soundGuard{sounds};
  platform::ScopedService<platform::Launcher> launchGuard{launcher};
  platform::ScopedService<platform::Dialogs> dialogGuard{dialogs};
};

}  // namespace controls_test
