// A language file reaches every control of the Control Panel, its
// owner-drawn buttons included, and one record the panel cannot take is
// reported without losing the records after it.
#include "support/PanelFixture.h"
#include "controls/ChameleonButton.h"
#include "controls/XpButton.h"
#include "core/Language.h"

using namespace paneltest;

namespace {

class PanelLanguage : public PanelFixture {
 protected:
  void TearDown() override {
    // Later tests run without a language file.
    QFile::remove(folder.file(QStringLiteral("_lang.dat")));
    core::Language::LOAD_LANGUAGE_FILE();
  }
};

// One record: name, value lines (none: unchanged), tooltip (empty: none).
QByteArray record(const char* name, const QByteArray& value, const QByteArray& tip = {}) {
  QByteArray r = QByteArray(name) + "\r\n-- value --\r\n";
  if (!value.isEmpty()) r += value + "\r\n";
  r += "[END PROPERTY]\r\n-- tooltip --\r\n";
  if (!tip.isEmpty()) r += tip + "\r\n";
  return r + "[END TOOLTIP]\r\n";
}

TEST_F(PanelLanguage, ButtonCaptionsAndTooltipsApplyAndABadRecordIsReportedAlone) {
  testing_support::writeAll(
      folder.file(QStringLiteral("_lang.dat")),
      "[---START FORM---] >>>\r\nfrmOptions\r\n[START FORM CAPTION] >>>\r\nKelmora - Systemsteuerung\r\n--\r\n" +
          record("XpBs1", "Speichern", "Alle \xc3\x84nderungen speichern") +
          record("NoSuchControl", "x") +              // the window has no such control
          record("Slider4", "Intervall") +             // a slider takes no caption
          record("chameleonButton1", "Durchsuchen") +  // records after the bad ones still apply
          record("chameleonButton13", "Gr\xc3\xb6\xc3\x9f" "e und Lage sichern", "Merkt sich Gr\xc3\xb6\xc3\x9f" "e") +
          record("Label1", "Im Men\xc3\xbc der Figur?") + "[---END FORM---]\r\n");
  core::Language::LOAD_LANGUAGE_FILE();

  panel::ControlPanel& p = panel();
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Kelmora - Systemsteuerung"));
  EXPECT_EQ(p.saveButton->Caption(), QStringLiteral("Speichern"));
  EXPECT_EQ(p.saveButton->toolTip(), QString::fromUtf8("Alle \xc3\x84nderungen speichern"));
  EXPECT_EQ(p.browseProgramButton->Caption(), QStringLiteral("Durchsuchen"));
  EXPECT_EQ(p.savePositionButton->Caption(), QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e und Lage sichern"));
  EXPECT_EQ(p.savePositionButton->toolTip(), QString::fromUtf8("Merkt sich Gr\xc3\xb6\xc3\x9f" "e"));
  EXPECT_EQ(p.programOnMenuLabel->text(), QString::fromUtf8("Im Men\xc3\xbc der Figur?"));
  // Buttons not named keep their captions.
  EXPECT_EQ(p.clearButton->Caption(), QStringLiteral("Clear"));

  // One message for the block, a line for each record that failed.
  ASSERT_EQ(dialogs->messages().size(), 1u);
  const QStringList lines = dialogs->messages()[0].split(u'\n');
  ASSERT_EQ(lines.size(), 2) << dialogs->messages()[0].toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Load_from_Lang_File:frmOptions - Control 'NoSuchControl' not found"));
  EXPECT_EQ(lines[1], QStringLiteral("Load_from_Lang_File:frmOptions - Object doesn't support this property or "
                                     "method (Slider4)"));
}

}  // namespace
