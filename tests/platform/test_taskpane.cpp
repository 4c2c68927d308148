// The task pane: bars and items as given, clicks report the item's key,
// redrawing off collects changes, icons and tooltips per item.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QToolButton>

#include "platform/TaskPane.h"

using platform::TaskPane;

namespace {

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
  EXPECT_EQ(pane.itemCount(), 4);
  ASSERT_NE(pane.item("CONTROL"), nullptr);
  EXPECT_TRUE(pane.item("CONTROL")->emphasis);
  EXPECT_EQ(pane.item("nope"), nullptr);
  // A second bar of the same key is refused; an item for no bar too.
  EXPECT_FALSE(pane.addBar("WEB", "again"));
  EXPECT_FALSE(pane.addItem("NOBAR", {"X", "x", 1, {}, false}));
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
  EXPECT_EQ(tutor->text(), "Start Animated &Tutor");
  EXPECT_FALSE(tutor->icon().isNull());
  EXPECT_TRUE(qobject_cast<QToolButton*>(pane.itemWidget("CONTROL"))->font().bold());
  EXPECT_FALSE(about->font().bold());
}

TEST(TaskPane, ImageListsCountFromOne) {
  auto items = platform::ImageList::appItemIcons();
  auto titles = platform::ImageList::appTitleIcons();
  EXPECT_EQ(items->count(), 44);
  EXPECT_EQ(titles->count(), 11);
  EXPECT_TRUE(items->icon(0).isNull());
  EXPECT_FALSE(items->icon(1).isNull());
  EXPECT_FALSE(items->icon(44).isNull());
  EXPECT_TRUE(items->icon(45).isNull());
  EXPECT_EQ(titles->size(), QSize(32, 32));
}

TEST(TaskPane, CollapsingABarHidesItsItems) {
  TaskPane pane;
  fill(pane);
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
  EXPECT_EQ(pane.itemWidget("ONE"), nullptr);
  pane.setRedraw(true);
  EXPECT_NE(pane.itemWidget("ONE"), nullptr);
  pane.clear();
  EXPECT_EQ(pane.itemCount(), 0);
}
