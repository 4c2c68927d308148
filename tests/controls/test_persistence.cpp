// The stored definitions of the three controls: what is written, in which
// order, what is left out, and what a read gives back.
#include "support/ControlsTest.h"

#include "controls/ChameleonButton.h"
#include "controls/PropertyBag.h"
#include "controls/XpButton.h"
#include "controls/XpProgressBar.h"

using namespace controls;
using namespace controls_test;

namespace {

// Checks how ChameleonButton, XpButton and Xp_ProgressBar store their properties in a PropertyBag
// and load them again. The usual path is to set properties on one control, call writeProperties on
// a bag, sometimes alter the bag by hand, then call readProperties on a second control and compare
// the getters. ChameleonButton writes its entries even at defaults, while the other two leave
// defaults out, so an empty bag is a valid definition for them. The last tests cover the
// PropertyChanged signal, which names the stored key, and the case-blind keys of the bag itself.
class Persistence : public ControlsTest {};

TEST_F(Persistence, ChameleonWritesAllEntriesInOrderEvenAtDefaults) {
  ChameleonButton b(nullptr, QStringLiteral("chameleonButton1"));
  PropertyBag bag;
  b.writeProperties(bag);
  EXPECT_EQ(bag.keys(), (QStringList{"BTYPE", "TX", "ENAB", "FONT", "COLTYPE", "FOCUSR", "BCOL", "BCOLO", "FCOL", "FCOLO",
                                     "MCOL", "MPTR", "MICON", "PICN", "PICH", "UMCOL", "SOFT", "PICPOS", "NGREY", "FX",
                                     "HAND", "CHECK", "VALUE"}));
  // The keys are written in upper case and read here in lower case. The fallback 0 differs from
  // the expected 2, so a missing entry cannot pass as a stored one.
  EXPECT_EQ(bag.readInt(QStringLiteral("btype"), 0), 2);
  EXPECT_EQ(bag.readText(QStringLiteral("tx"), {}), QStringLiteral("chameleonButton1"));
  EXPECT_EQ(OleColor(bag.readInt(QStringLiteral("bcol"), 0)), kFace);
  EXPECT_EQ(OleColor(bag.readInt(QStringLiteral("mcol"), 0)), rgb(192, 192, 192));
}

TEST_F(Persistence, ChameleonRoundTrip) {
  ChameleonButton a(nullptr, QStringLiteral("chameleonButton1"));
  // Type 14, scheme 2 and the hidden focus rectangle all differ from the defaults 2, 1 and shown,
  // so an entry lost on the way would show up as a default in the second button.
  a.setButtonType(14);
  a.setCaption(QStringLiteral("&Start Dictation"));
  a.setColorScheme(2);
  a.setBackColor(rgb(1, 2, 3));
  a.setBackOver(rgb(4, 5, 6));
  a.setForeColor(systemColor(18));
  a.setShowFocusRect(false);
  a.setSoftBevel(true);
  a.setPicturePosition(3);
  a.setSpecialEffect(2);
  a.setCheckBoxBehaviour(true);
  a.setValue(true);
  // The pixels stay uninitialised because only the presence and the size of the picture are
  // compared after the read.
  a.setPictureNormal(Picture::bitmap(QImage(16, 16, QImage::Format_RGB32)));
  a.setEnabled(false);
  PropertyBag bag;
  a.writeProperties(bag);
  // The second button has another name on purpose: a new button's caption is its name, so the
  // caption found later can only have come from the bag.
  ChameleonButton b(nullptr, QStringLiteral("other"));
  b.readProperties(bag);
  EXPECT_EQ(b.ButtonType(), 14);
  EXPECT_EQ(b.Caption(), QStringLiteral("&Start Dictation"));
  // The access key is not an entry of its own; it follows from the ampersand in the restored
  // caption and is held in lower case.
  EXPECT_EQ(b.accessKey(), u's');
  EXPECT_EQ(b.ColorScheme(), 2);
  EXPECT_EQ(b.BackColor(), rgb(1, 2, 3));
  EXPECT_EQ(b.BackOver(), rgb(4, 5, 6));
  EXPECT_EQ(b.ForeColor(), systemColor(18)) << "a system colour stays a system colour";
  EXPECT_FALSE(b.ShowFocusRect());
  EXPECT_TRUE(b.SoftBevel());
  EXPECT_EQ(b.PicturePosition(), 3);
  EXPECT_EQ(b.SpecialEffect(), 2);
  EXPECT_TRUE(b.CheckBoxBehaviour());
  EXPECT_TRUE(b.Value());
  ASSERT_TRUE(b.PictureNormal().has_value());
  EXPECT_EQ(b.PictureNormal()->size(), QSize(16, 16));
  EXPECT_FALSE(b.Enabled());
  EXPECT_FALSE(b.isEnabled());
}

TEST_F(Persistence, ChameleonMissingEntriesTakeTheirDefaults) {
  PropertyBag bag;
  bag.write(QStringLiteral("tx"), QStringLiteral("Save"));  // stored in lower case
  bag.write(QStringLiteral("mptr"), 1);
  ChameleonButton b(nullptr, QStringLiteral("x"));
  // A non-default type is set before the read, so the 2 expected below proves that a missing entry
  // resets the property instead of leaving the old value.
  b.setButtonType(9);
  b.readProperties(bag);
  EXPECT_EQ(b.Caption(), QStringLiteral("Save"));
  EXPECT_EQ(b.ButtonType(), 2);
  EXPECT_TRUE(b.Enabled());
  EXPECT_EQ(b.ColorScheme(), 1);
  EXPECT_TRUE(b.ShowFocusRect());
  EXPECT_EQ(b.BackColor(), kFace) << "the system button face as RGB";
  EXPECT_EQ(b.BackOver(), kFace);
  EXPECT_EQ(b.ForeColor(), kText);
  EXPECT_EQ(b.ForeOver(), kText);
  EXPECT_EQ(b.MaskColor(), rgb(192, 192, 192));
  EXPECT_TRUE(b.UseMaskColor());
  EXPECT_FALSE(b.HandPointer());
  EXPECT_EQ(b.MousePointer(), 1) << "HAND False gives the arrow";
  // The bag still holds mptr 1, yet the second read gives 99 and the hand cursor: a true HAND
  // entry takes precedence over the stored pointer number.
  bag.write(QStringLiteral("hand"), true);
  b.readProperties(bag);
  EXPECT_EQ(b.MousePointer(), 99);
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(Persistence, XpNewControlWritesOnlyWhatDiffers) {
  XpButton b(nullptr, QStringLiteral("XpBs1"));
  PropertyBag bag;
  b.writeProperties(bag);
  // The caption XpBs1 is missing too, because a caption equal to the control's name counts as a
  // default.
  EXPECT_TRUE(bag.isEmpty());
  // A designer's new control holds an empty hover picture, which differs
  // from "none"; everything else is at its default.
  b.InitProperties();
  b.writeProperties(bag);
  EXPECT_EQ(bag.keys(), QStringList{QStringLiteral("PictureHover")});
  b.setCaption(QStringLiteral("&Add"));
  b.setButtonStyle(3);
  b.setURL(QStringLiteral("https://example.com/"));
  b.setXPDefaultColors(false);
  b.setBEVEL(2);
  b.setShowFocusRect(true);  // the default: still left out
  // A fresh bag is used because the first one already holds PictureHover from the write above.
  PropertyBag second;
  b.writeProperties(second);
  // The order is fixed by writeProperties and not by the setters: PictureHover was there before
  // any setter ran, yet it comes third, after Caption and ButtonStyle.
  EXPECT_EQ(second.keys(), (QStringList{"Caption", "ButtonStyle", "PictureHover", "URL", "XPDefaultColors", "BEVEL"}));
  // The fallback is true, so a false result can only be the stored value.
  EXPECT_FALSE(second.readBool(QStringLiteral("xpdefaultcolors"), true));
}

TEST_F(Persistence, XpRoundTripAndStoredSizes) {
  XpButton a(nullptr, QStringLiteral("XpBs1"));
  a.setPicture(Picture::icon(QImage(16, 16, QImage::Format_ARGB32)));
  a.setPictureSize(0);
  a.setPicturePosition(0);
  a.setBackColor(rgb(9, 8, 7));
  a.setMaskColor(rgb(255, 0, 255));
  a.setTransparentBG(true);
  a.setSoundClick(QStringLiteral(".\\resources\\other.wav"));
  PropertyBag bag;
  a.writeProperties(bag);
  EXPECT_EQ(bag.readInt(QStringLiteral("originalpicsizew"), 0), 16);
  // The natural size comes from the stored keys, not from the picture.
  bag.write(QStringLiteral("OriginalPicSizeW"), 15);
  // Written in lower case, this replaces the stored width. PictureSize 0 would give 16, so the 20
  // expected below shows that a read takes the stored width as it is.
  bag.write(QStringLiteral("picturewidth"), 20);
  bag.remove(QStringLiteral("picturehover"));
  XpButton b(nullptr, QStringLiteral("XpBs2"));
  b.readProperties(bag);
  EXPECT_EQ(b.originalPicSize(), QSize(15, 16));
  EXPECT_EQ(b.PictureWidth(), 20) << "not recomputed from PictureSize";
  EXPECT_EQ(b.PictureHeight(), 16);
  EXPECT_EQ(b.PictureSize(), 0);
  EXPECT_EQ(b.PicturePosition(), 0);
  EXPECT_EQ(b.BackColor(), rgb(9, 8, 7));
  EXPECT_EQ(b.MaskColor(), rgb(255, 0, 255));
  EXPECT_TRUE(b.TransparentBG());
  EXPECT_EQ(b.SoundClick(), QStringLiteral(".\\resources\\other.wav"));
  EXPECT_EQ(b.Caption(), QStringLiteral("XpBs2")) << "a caption equal to the name is not stored";
  EXPECT_FALSE(b.PictureHover().has_value()) << "no stored hover picture: none";
}

TEST_F(Persistence, XpReadDefaults) {
  PropertyBag bag;
  XpButton b(nullptr, QStringLiteral("XpBs7"));
  // Reading from an empty bag has to produce the complete set of defaults, with the caption taken
  // from the control's own name.
  b.readProperties(bag);
  EXPECT_EQ(b.Caption(), QStringLiteral("XpBs7"));
  EXPECT_EQ(b.ButtonStyle(), 2);
  EXPECT_EQ(b.PicturePosition(), 1);
  EXPECT_EQ(b.PictureWidth(), 32);
  // The default stays a system colour reference here, whereas ChameleonButton gives its default
  // face colour as RGB.
  EXPECT_EQ(b.BackColor(), systemColor(15));
  EXPECT_EQ(b.ForeColor(), systemColor(18));
  EXPECT_EQ(b.XPColor_Pressed(), systemColor(20));
  EXPECT_EQ(b.XPColor_Hover(), systemColor(22));
  EXPECT_EQ(b.SoundOver().toString(), QStringLiteral(".\\resources\\over.wav"));
  EXPECT_EQ(b.SoundClick(), QStringLiteral(".\\resources\\click.wav"));
  EXPECT_EQ(b.BEVEL(), 1);
  EXPECT_EQ(b.BEVELDEPTH(), 8);
  EXPECT_TRUE(b.XPDefaultColors());
}

TEST_F(Persistence, XpPictureSizes) {
  XpButton b(nullptr, QStringLiteral("XpBs1"));
  b.setPictureSize(2);
  EXPECT_EQ(QSize(b.PictureWidth(), b.PictureHeight()), QSize(32, 32)) << "no picture: 32 x 32";
  // Assigning a picture recomputes the size at once: with PictureSize 2 the width and height
  // follow the picture's natural 24 x 20.
  b.setPicture(Picture::bitmap(QImage(24, 20, QImage::Format_RGB32)));
  EXPECT_EQ(QSize(b.PictureWidth(), b.PictureHeight()), QSize(24, 20));
  b.setPictureSize(0);
  EXPECT_EQ(QSize(b.PictureWidth(), b.PictureHeight()), QSize(16, 16));
  // A size of 7 is not one of the known choices and leaves the 16 x 16 of the previous step.
  b.setPictureSize(7);
  EXPECT_EQ(QSize(b.PictureWidth(), b.PictureHeight()), QSize(16, 16));
  b.setTransparentBG(true);
  // The flag has to be set first, since it is the change to style 3 that clears it.
  b.setButtonStyle(3);
  EXPECT_FALSE(b.TransparentBG());
}

TEST_F(Persistence, ProgressBarDefaultsAndRoundTrip) {
  Xp_ProgressBar a;
  PropertyBag bag;
  a.writeProperties(bag);
  EXPECT_TRUE(bag.isEmpty()) << "defaults are not written";
  a.setMax(200);
  a.setMin(10);
  a.setValue(50);
  a.setStyle(1);
  a.setProgressLook(3);
  // The bag is still empty from the first write, so the keys listed next all come from this one.
  // Max was set before Min, but Min is stored first.
  a.writeProperties(bag);
  EXPECT_EQ(bag.keys(), (QStringList{"Min", "Max", "Value", "Style", "ProgressLook"}));
  Xp_ProgressBar b;
  b.readProperties(bag);
  EXPECT_EQ(b.Min(), 10);
  EXPECT_EQ(b.Max(), 200);
  EXPECT_EQ(b.Value(), 50);
  EXPECT_EQ(b.Style(), 1);
  EXPECT_EQ(b.ProgressLook(), 3);
}

TEST_F(Persistence, ProgressBarClampsStoredValues) {
  // Each row gives stored values and the values expected after loading. A minimum below 0 becomes
  // 0, a maximum below the minimum is raised to it, and the value is then brought into that range:
  // 20, 10, 15 gives maximum 20 and value 20, and 0, 100, 500 gives value 100.
  struct {
    int min, max, value;
    int wantMin, wantMax, wantValue;
  } cases[] = {
      {-5, 100, 50, 0, 100, 50},
      {20, 10, 15, 20, 20, 20},
      {0, 100, 500, 0, 100, 100},
      {30, 100, 2, 30, 100, 30},
  };
  for (const auto& c : cases) {
    PropertyBag bag;
    bag.write(QStringLiteral("min"), c.min);
    bag.write(QStringLiteral("max"), c.max);
    bag.write(QStringLiteral("value"), c.value);
    Xp_ProgressBar b;
    b.readProperties(bag);
    EXPECT_EQ(b.Min(), c.wantMin);
    EXPECT_EQ(b.Max(), c.wantMax);
    EXPECT_EQ(b.Value(), c.wantValue);
  }
  EXPECT_TRUE(dialogs->asked.empty()) << "loading shows no message";
}

TEST_F(Persistence, SettersNameTheChangedProperty) {
  // Declared ahead of the controls because their connected lambdas hold a reference to it.
  QStringList seen;
  ChameleonButton c(nullptr, QStringLiteral("c"));
  QObject::connect(&c, &ChameleonButton::PropertyChanged, [&](const QString& k) { seen << k; });
  c.setBackColor(rgb(1, 1, 1));
  c.setFontBold(true);  // font members name nothing
  c.setCaption(QStringLiteral("x"));
  c.setHandPointer(true);
  EXPECT_EQ(seen, (QStringList{"BCOL", "TX", "HAND"}));
  seen.clear();
  XpButton x(nullptr, QStringLiteral("x"));
  QObject::connect(&x, &XpButton::PropertyChanged, [&](const QString& k) { seen << k; });
  x.setButtonStyle(3);  // clears TransparentBG through its setter
  x.setURL(QStringLiteral("https://example.com/"));
  // TransparentBG was already off on this new button, so its setter names the property even when
  // the value does not change, and does so after ButtonStyle has been named.
  EXPECT_EQ(seen, (QStringList{"ButtonStyle", "TransparentBG", "URL"}));
  seen.clear();
  Xp_ProgressBar p;
  QObject::connect(&p, &Xp_ProgressBar::PropertyChanged, [&](const QString& k) { seen << k; });
  p.setValue(10);
  // 1000 lies above the maximum of 100, and a refused assignment must not be announced.
  p.setValue(1000);  // refused
  p.setMax(50);
  EXPECT_EQ(seen, (QStringList{"Value", "Max"}));
}

TEST_F(Persistence, BagKeysIgnoreCase) {
  PropertyBag bag;
  bag.write(QStringLiteral("ButtonStyle"), 3);
  // The spelling differs only in case, so this overwrites the first entry instead of adding a
  // second one.
  bag.write(QStringLiteral("buttonstyle"), 4);
  EXPECT_EQ(bag.keys().size(), 1);
  EXPECT_EQ(bag.readInt(QStringLiteral("BUTTONSTYLE"), 0), 4);
  bag.write(QStringLiteral("Caption"), QStringLiteral("text"));
  EXPECT_EQ(bag.readInt(QStringLiteral("caption"), 7), 7) << "a value of another type gives the default";
  // Value and default are both 2. The call does more than skip the write: it also removes the 4
  // stored before, so no stale entry survives.
  bag.writeUnlessDefault(QStringLiteral("ButtonStyle"), 2, 2);
  EXPECT_FALSE(bag.contains(QStringLiteral("buttonstyle")));
}

}  // namespace
