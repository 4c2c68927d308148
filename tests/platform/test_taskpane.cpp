// The task pane: bars and items as given, clicks report the item's key,
// redrawing off collects changes, icons and tooltips per item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QToolButton>

#include "platform/TaskPane.h"
#include "ScaledFont.h"

using platform::TaskPane;

namespace {

// Drives TaskPane through its public calls and through the widgets it hands back for a key. Most
// cases start from the pane that fill builds: bar SPECIAL with three items and bar WEB with one,
// added while redraw is off, so their widgets can be relied on only once it is on again. The tests
// then find an item by key, cast its widget to a button, and click it or read its text, icon and
// font. Keys, counts and flags asserted below rest on this content, so a change here has to be
// carried into them.
void fill(TaskPane& pane) {
  pane.setRedraw(false);
  pane.addBar("SPECIAL", "Kelmora Task", "These tasks apply to kelmora's main functions.", 6, true);
  pane.addItem("SPECIAL", {"TUTOR", "Start Animated &Tutor", 17, "Teach yourself how to use kelmora.", false});
  pane.addItem("SPECIAL", {"CONTROL", "Kelmora &Control Panel", 13, "Controls all voice commands functions.", true});
  pane.addItem("SPECIAL", {"ABOUT", "&About Kelmora", 43, {}, false});
  pane.setWatermark("SPECIAL", platform::ImageList::appWatermark());
  pane.addBar("WEB", "Online Task", "These tasks apply to online events.");
  pane.addItem("WEB", {"UPDATE", "Check For Updates", 26, {}, false});
  pane.setRedraw(true);
}

}  // namespace

TEST(TaskPane, BarsAndItemsInOrder) {
  TaskPane pane;
  fill(pane);
  EXPECT_EQ(pane.barKeys(), QStringList({"SPECIAL", "WEB"}));
  // Three items in SPECIAL plus one in WEB; the count runs across bars and leaves the bars
  // themselves out.
  EXPECT_EQ(pane.itemCount(), 4);
  ASSERT_NE(pane.item("CONTROL"), nullptr);
  EXPECT_TRUE(pane.item("CONTROL")->emphasis);
  EXPECT_EQ(pane.item("nope"), nullptr);
  // A second bar of the same key is refused; an item for no bar too.
  EXPECT_FALSE(pane.addBar("WEB", "again"));
  EXPECT_FALSE(pane.addItem("NOBAR", {"X", "x", 1, {}, false}));
  // Both refused calls must leave the content untouched, so the count is still four.
  EXPECT_EQ(pane.itemCount(), 4);
}

TEST(TaskPane, ClickingAnItemReportsItsKey) {
  TaskPane pane;
  fill(pane);
  pane.show();
  QSignalSpy spy(&pane, &TaskPane::itemClick);
  auto* btn = qobject_cast<QToolButton*>(pane.itemWidget("ABOUT"));
  ASSERT_NE(btn, nullptr);
  btn->click();
  auto* upd = qobject_cast<QToolButton*>(pane.itemWidget("UPDATE"));
  ASSERT_NE(upd, nullptr);
  upd->click();
  // An ASSERT, because the two reads below would index past the end of the spy if a click had gone
  // unreported.
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toString(), "ABOUT");
  EXPECT_EQ(spy.at(1).at(0).toString(), "UPDATE");
}

TEST(TaskPane, TooltipsIconsAndAccessKeys) {
  TaskPane pane;
  fill(pane);
  auto* tutor = qobject_cast<QToolButton*>(pane.itemWidget("TUTOR"));
  auto* about = qobject_cast<QToolButton*>(pane.itemWidget("ABOUT"));
  ASSERT_TRUE(tutor && about);
  EXPECT_EQ(tutor->toolTip(), "Teach yourself how to use kelmora.");
  EXPECT_TRUE(about->toolTip().isEmpty());
  // The ampersand stays in text(): Qt reads it as the access key marker, here Alt+T, and draws the
  // T underlined.
  EXPECT_EQ(tutor->text(), "Start Animated &Tutor");
  EXPECT_FALSE(tutor->icon().isNull());
  // CONTROL is the one item that fill adds with emphasis, which shows as a bold font.
  EXPECT_TRUE(qobject_cast<QToolButton*>(pane.itemWidget("CONTROL"))->font().bold());
  EXPECT_FALSE(about->font().bold());
}

TEST(TaskPane, ImageListsCountFromOne) {
  auto items = platform::ImageList::appItemIcons();
  auto titles = platform::ImageList::appTitleIcons();
  EXPECT_EQ(items->count(), 44);
  EXPECT_EQ(titles->count(), 11);
  // Index 0 and index 45, one past the count, both give a null icon, so the usable range is 1 to
  // 44.
  EXPECT_TRUE(items->icon(0).isNull());
  EXPECT_FALSE(items->icon(1).isNull());
  EXPECT_FALSE(items->icon(44).isNull());
  EXPECT_TRUE(items->icon(45).isNull());
  EXPECT_EQ(titles->size(), QSize(32, 32));
}

TEST(TaskPane, CollapsingABarHidesItsItems) {
  TaskPane pane;
  fill(pane);
  // isVisible() is true only when the parents are shown too, so without this the check below would
  // fail even for an open bar.
  pane.show();
  ASSERT_TRUE(pane.itemWidget("UPDATE")->isVisible());
  qobject_cast<QToolButton*>(pane.barHeader("WEB"))->click();
  EXPECT_FALSE(pane.itemWidget("UPDATE")->isVisible());
  EXPECT_FALSE(pane.bars()[1].expanded);
  EXPECT_TRUE(pane.itemWidget("ABOUT")->isVisible());
  pane.setExpanded("WEB", true);
  EXPECT_TRUE(pane.itemWidget("UPDATE")->isVisible());
}

TEST(TaskPane, RedrawOffDefersTheWidgets) {
  TaskPane pane;
  pane.setRedraw(false);
  pane.addBar("A", "Bar A");
  pane.addItem("A", {"ONE", "One", 1, {}, false});
  // The item is already added but has no widget yet, so callers must expect null while redraw is
  // off.
  EXPECT_EQ(pane.itemWidget("ONE"), nullptr);
  pane.setRedraw(true);
  EXPECT_NE(pane.itemWidget("ONE"), nullptr);
  pane.clear();
  EXPECT_EQ(pane.itemCount(), 0);
}

// Texts too long for the pane's width wrap over more lines instead of being
// cut short with "...": every item is as tall as its wrapped text, and no
// wider than the pane. The same with fonts twice as large (a 200% desktop).
TEST(TaskPane, LongItemTextsWrapInsteadOfBeingCut) {
  for (const qreal scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    testing_support::ScaledFont font(scale);
    TaskPane pane;
    fill(pane);
    pane.addItem("WEB", {"SPEECHO", "Speech and So&und Options", 31, {}, false});
    pane.addItem("WEB", {"GENOPTIONS", "&General Program Options", 33, {}, true});
    pane.setFixedWidth(200);
    pane.resize(200, 2000);
    pane.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();  // the layouts, inner ones after outer ones
    bool wrapped = false;
    for (const char* key : {"TUTOR", "CONTROL", "ABOUT", "UPDATE", "SPEECHO", "GENOPTIONS"}) {
      SCOPED_TRACE(key);
      auto* w = qobject_cast<platform::TaskPaneItem*>(pane.itemWidget(key));
      ASSERT_NE(w, nullptr);
      const QRect area = w->textRect(w->width());
      // Measures the text again with the item's own flags, in the same width and almost unlimited
      // height. Wrapping breaks between words, so one word wider than the area would still show up
      // as too much width.
      const QRect needed = QFontMetrics(w->font()).boundingRect(QRect(0, 0, area.width(), 100000),
                                                                platform::TaskPaneItem::kTextFlags, w->text());
      EXPECT_LE(needed.width(), area.width());
      EXPECT_GE(w->height(), needed.height());
      if (needed.height() > QFontMetrics(w->font()).height()) wrapped = true;
      // QRect::right() is left + width - 1: an item ending flush with the 200-pixel pane gives
      // 199.
      const QRect inPane(w->mapTo(&pane, QPoint(0, 0)), w->size());
      EXPECT_LE(inPane.right(), pane.width()) << "the item reaches past the pane";
    }
    EXPECT_TRUE(wrapped) << "no text needed a second line: the case is not shown";
  }
}
