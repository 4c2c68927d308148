// The speech settings windows end to end in the real kelmori, as an
// assistive tool drives them through AT-SPI: from the Control Panel the user
// opens Speech and Sound Options, types a speed, hears it with Test (the
// character speaks the sample at that speed) and keeps it with OK (stored
// for the user); Speech Tuning and Dictation Speech Options open from their
// items with their boxes named.
#include <gtest/gtest.h>

#include "KelmoriOnBus.h"
#include "platform/IniFile.h"

#include "../character/support/KelmoriRun.h"

namespace {

using atspi_test::Node;
using atspi_test::showing;

}  // namespace

TEST(SpeechSettingsWindows, ReachedAndChangedThroughTheAccessibilityBus) {
  a11y_test::ProgramOnBus kelmori;
  ASSERT_EQ(kelmori.notReady(), QString());
  kelmori_run::KelmoriRun& run = kelmori.run;
  kelmori.settings(false);
  QString error;

  Node app = kelmori.start();
  ASSERT_TRUE(app) << "kelmori did not appear on the accessibility bus";
  Node controlPanelItem = showing(app, QStringLiteral("push button"), QStringLiteral("Kelmora Control Panel"), 120000);
  ASSERT_TRUE(controlPanelItem) << atspi_test::dump(app).toStdString();
  ASSERT_TRUE(controlPanelItem.press(&error)) << error.toStdString();
  Node panel = atspi_test::window(app, QStringLiteral("Kelmora - Control Panel"), 60000);
  ASSERT_TRUE(panel) << atspi_test::dump(app, 2).toStdString();

  Node item = showing(panel, QStringLiteral("push button"), QStringLiteral("Speech and Sound Options"));
  ASSERT_TRUE(item) << atspi_test::dump(panel).toStdString();
  ASSERT_TRUE(item.press(&error)) << error.toStdString();
  Node options = atspi_test::window(app, QStringLiteral("Speech and Sound Options"), 60000);
  ASSERT_TRUE(options) << atspi_test::dump(app, 2).toStdString();
  Node speed = showing(options, QStringLiteral("text"), QStringLiteral("Speed (50 to 250 words a minute)"));
  ASSERT_TRUE(speed) << atspi_test::dump(options).toStdString();
  ASSERT_TRUE(speed.setText(QStringLiteral("201"), &error)) << error.toStdString();

  const int before = int(run.logLines().size());
  Node test = showing(options, QStringLiteral("push button"), QStringLiteral("Test"));
  ASSERT_TRUE(test) << atspi_test::dump(options).toStdString();
  ASSERT_TRUE(test.press(&error)) << error.toStdString();
  ASSERT_TRUE(run.waitFor([&] { return run.find({QStringLiteral("\tSpeak\t"), QStringLiteral("This is a sample voice.")}, before) >= 0; },
                          60000))
      << run.logLines().mid(before).join(u'\n').toStdString();
  const int sample = run.find({QStringLiteral("\tSpeak\t"), QStringLiteral("This is a sample voice.")}, before);
  EXPECT_TRUE(run.logLines()[sample].contains(QStringLiteral("spd=201"))) << run.logLines()[sample].toStdString();

  Node ok = showing(options, QStringLiteral("push button"), QStringLiteral("OK"));
  ASSERT_TRUE(ok) << atspi_test::dump(options).toStdString();
  ASSERT_TRUE(ok.press(&error)) << error.toStdString();
  ASSERT_TRUE(run.waitFor([&] { return platform::IniFile(run.ini()).read(QStringLiteral("Setup"), QStringLiteral("DSPEED")) == u"201"; },
                          30000));

  // The other two open from their items, their boxes named.
  const struct {
    const char* item;
    const char* title;
    const char* box;
  } others[] = {{"Speech Tuning", "ACP Recognition Tuning", "How sure before a command runs (0 to 100 %)"},
                {"Dictation Speech Options", "Kelmora User Speech Control", "Pause that ends a sentence (200 to 3000 ms)"}};
  for (const auto& o : others) {
    SCOPED_TRACE(o.item);
    Node i = showing(panel, QStringLiteral("push button"), QString::fromUtf8(o.item));
    ASSERT_TRUE(i) << atspi_test::dump(panel).toStdString();
    ASSERT_TRUE(i.press(&error)) << error.toStdString();
    Node w = atspi_test::window(app, QString::fromUtf8(o.title), 60000);
    ASSERT_TRUE(w) << atspi_test::dump(app, 2).toStdString();
    EXPECT_TRUE(showing(w, QStringLiteral("text"), QString::fromUtf8(o.box))) << atspi_test::dump(w).toStdString();
    Node cancel = showing(w, QStringLiteral("push button"), QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(cancel.press(&error)) << error.toStdString();
  }
}
