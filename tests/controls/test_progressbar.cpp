// Xp_ProgressBar: segment positions, the tail, falls, the marquee, refusals
// and the bar without a scale.
#include "support/ControlsTest.h"

#include "controls/XpProgressBar.h"

using namespace controls;
using namespace controls_test;

namespace {

// Checks the drawing of Xp_ProgressBar by reading single pixels from one row of its image. The
// fixture takes the expected segment, track and marquee colours from the bar's own pictures, and
// segmentStarts turns the row into a list of x positions to compare. What is drawn depends on the
// sequence of assignments and not just on the last value, because a rise advances the drawing by
// one unit per setValue call. This is why many tests step through the values in loops.
constexpr int kWidth = 193, kHeight = 16, kRow = 8;

class ProgressBar : public ControlsTest {
 protected:
  Xp_ProgressBar bar;
  QColor segment, track, block[3];
  void SetUp() override {
    bar.resize(kWidth, kHeight);
    // Without this call no segments would be drawn, as a bar that was never given a look shows
    // only its track.
    bar.setProgressLook(0);
    bar.show();
    // Row 8 of the bar is row 5 of the 10-pixel-high pictures.
    segment = QColor(Xp_ProgressBar::segmentPicture(0, 2).pixel(0, 5));
    track = QColor(Xp_ProgressBar::framePicture().pixel(10, 6));
    for (int i = 0; i < 3; ++i) block[i] = QColor(Xp_ProgressBar::segmentPicture(0, i).pixel(0, 5));
  }
  QColor px(int x) const { return QColor(bar.image().pixel(x, kRow)); }
  // The x of every segment start in the row: a segment pixel after a non-segment one.
  std::vector<int> segmentStarts() const {
    std::vector<int> starts;
    // The scan runs from 3 to 189, which keeps the frame at both ends out and makes x - 1 a valid
    // position.
    for (int x = 3; x < kWidth - 3; ++x)
      if (px(x) == segment && px(x - 1) != segment) starts.push_back(x);
    return starts;
  }
};

TEST_F(ProgressBar, PicturesHaveTheirSizes) {
  EXPECT_EQ(Xp_ProgressBar::framePicture().size(), QSize(59, 13));
  EXPECT_EQ(Xp_ProgressBar::blankPicture().size(), QSize(8, 10));
  for (int look = 0; look < 8; ++look)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Xp_ProgressBar::segmentPicture(look, i).size(), QSize(8, 10));
  // The scan tells segments from gaps by colour alone, so the other tests mean nothing if these
  // two are equal.
  EXPECT_NE(segment, track);
}

TEST_F(ProgressBar, SegmentsFillInStepsAndEndInATail) {
  // A unit is a little over 1.9 pixels wide (4 units are 7.7 pixels), so value 2 reaches about 3.9
  // and value 3 about 5.8, the first to pass x 4.
  for (int v = 1; v <= 2; ++v) bar.setValue(v);
  EXPECT_TRUE(segmentStarts().empty());
  bar.setValue(3);
  EXPECT_EQ(segmentStarts(), std::vector<int>{4}) << "the first segment at value 3";
  EXPECT_EQ(px(11), segment);
  EXPECT_EQ(px(12), track) << "two-pixel gaps";
  for (int v = 4; v <= 100; ++v) bar.setValue(v);
  std::vector<int> want;
  // Segments are 8 pixels wide with a gap of 2, so they start every 10 pixels: 18 of them from 4
  // to 174. The tail at 184 has room for only 6 pixels before the frame at 190.
  for (int x = 4; x <= 174; x += 10) want.push_back(x);
  want.push_back(184);  // the tail
  EXPECT_EQ(segmentStarts(), want);
  EXPECT_EQ(want.size(), 19u);
  for (int x = 184; x <= 189; ++x) EXPECT_EQ(px(x), segment) << x;
  EXPECT_NE(px(190), segment) << "the frame";
  // The same value again paints nothing more.
  const QImage before = bar.image();
  bar.setValue(100);
  EXPECT_EQ(bar.image(), before);
}

TEST_F(ProgressBar, AFallRedrawsUpToTheNewValueAtOnce) {
  for (int v = 1; v <= 100; ++v) bar.setValue(v);
  // One assignment is enough on the way down. 50 units are about 96 pixels, so the segment at 94
  // is the last and the one at 104 is gone.
  bar.setValue(50);
  std::vector<int> want;
  for (int x = 4; x <= 94; x += 10) want.push_back(x);
  EXPECT_EQ(segmentStarts(), want);
  EXPECT_EQ(px(104), track);
}

TEST_F(ProgressBar, AJumpGrowsByOneUnitPerAssignment) {
  bar.setValue(3);  // after a reset the counters start from the value
  // The counter goes from 3 to 4 here, and the four repeats below take it to 8, although the
  // target is 60 from the start.
  bar.setValue(60);
  EXPECT_EQ(segmentStarts(), std::vector<int>{4}) << "4 units: 7.7 pixels, no second segment yet";
  for (int i = 0; i < 4; ++i) bar.setValue(60);
  // Each painting assignment raised the counter by one: 8 units = 15.4 pixels.
  EXPECT_EQ(segmentStarts(), (std::vector<int>{4, 14}));
}

TEST_F(ProgressBar, MarqueeMovesItsThreeBlocks) {
  bar.setStyle(1);
  bar.setValue(10);
  // The blocks are 4 pixels wide with a gap of 1: 4 to 7, 9 to 12 and 14 to 17.
  EXPECT_EQ(px(4), block[0]);
  EXPECT_EQ(px(7), block[0]);
  EXPECT_EQ(px(8), track);
  EXPECT_EQ(px(9), block[1]);
  EXPECT_EQ(px(14), block[2]);
  EXPECT_EQ(px(17), block[2]);
  EXPECT_EQ(px(18), track);
  // One step is 5 pixels, the distance between blocks, so each block lands where the next one was.
  bar.setValue(11);
  EXPECT_EQ(px(4), track) << "the block it left is erased";
  EXPECT_EQ(px(9), block[0]);
  EXPECT_EQ(px(14), block[1]);
  EXPECT_EQ(px(19), block[2]);
  // Run to the right edge: the train restarts 2 pixels from the left.
  for (int i = 0; i < 40; ++i) bar.setValue(12);
  bool sawRestart = false;
  // The position depends on the number of assignments, not on the value, so repeating 13 keeps the
  // train moving. The row is checked after each step because the next one moves the blocks on; 40
  // steps of 5 pixels cover the whole width of 193.
  for (int i = 0; i < 40 && !sawRestart; ++i) {
    bar.setValue(13);
    sawRestart = px(2) == block[0] && px(5) == block[0];
  }
  EXPECT_TRUE(sawRestart);
  bar.setValue(100);  // Max clears the track
  for (int x = 3; x < kWidth - 3; ++x) ASSERT_EQ(px(x), track) << x;
}

TEST_F(ProgressBar, RefusalsKeepTheValueAndSayWhy) {
  bar.setValue(40);
  const QImage before = bar.image();
  bar.setValue(101);
  bar.setValue(-1);
  bar.setMin(-1);
  bar.setMin(101);
  bar.setMax(-5);
  bar.setMin(50);  // accepted: Min 50 with Value 40 stays as it is
  ASSERT_EQ(dialogs->asked.size(), 5u);
  // The messages are compared in the order of the five refused calls and letter by letter,
  // spelling included.
  const char* texts[] = {"Value can NOT be higher than Maximum !", "Value can NOT be smaller than minimum !",
                         "Minimum can NOT be smaller then 0 !", "Minimum can NOT be biger than maximum !",
                         "Maximum can NOT be smaller than minimum !"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(dialogs->asked[std::size_t(i)].text, QString::fromLatin1(texts[i]));
    EXPECT_EQ(dialogs->asked[std::size_t(i)].title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs->asked[std::size_t(i)].icon, platform::Icon::Critical);
  }
  EXPECT_EQ(bar.Value(), 40);
  EXPECT_EQ(bar.Min(), 50);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.image(), before);
}

TEST_F(ProgressBar, NoScaleDrawsNothingAndDoesNotFail) {
  bar.setMin(0);
  bar.setMax(0);
  bar.setValue(0);
  bar.setValue(0);
  EXPECT_TRUE(segmentStarts().empty());
  // Max has to go first: with Max still 0, a minimum of 5 would be refused with a message, and the
  // last check expects none.
  bar.setMax(5);
  bar.setMin(5);
  bar.setValue(5);
  bar.setValue(5);
  EXPECT_TRUE(segmentStarts().empty());
  EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(ProgressBar, LookEightKeepsThePicturesAndNoLookDrawsNothing) {
  bar.setProgressLook(8);
  for (int v = 1; v <= 20; ++v) bar.setValue(v);
  EXPECT_FALSE(segmentStarts().empty()) << "look 0 stays";
  // This bar never gets a look. It is read through its own image because px looks only at the
  // fixture's bar.
  Xp_ProgressBar fresh;
  fresh.resize(kWidth, kHeight);
  fresh.show();
  for (int v = 1; v <= 20; ++v) fresh.setValue(v);
  for (int x = 4; x < 40; ++x) EXPECT_EQ(QColor(fresh.image().pixel(x, kRow)), track) << x;
}

}  // namespace
