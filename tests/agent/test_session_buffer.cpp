// The recogniser's memory of recent sound: what a new listening session
// starts from, how old sound gives way to new, and that the mark (the last
// decision) only moves forward and never points at sound no longer kept.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "agent/SessionBuffer.h"

using namespace agent;

namespace {

// Appends `n` samples numbered from `first` (sample k has value k % 30000).
void feed(SessionBuffer& b, int first, int n) {
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[size_t(i)] = int16_t((first + i) % 30000);
  b.append(s.data(), n);
}

std::vector<int16_t> readAll(const SessionBuffer& b, int64_t from, int64_t n) {
  std::vector<int16_t> out(size_t(n), -1);
  out.resize(size_t(b.read(from, out.data(), n)));
  return out;
}

TEST(SessionBuffer, KeepsTheNewestSoundAcrossTheWrap) {
  struct Case {
    int capacity;
    std::vector<int> appends;  // block sizes, in order
  };
  const Case cases[] = {
      {100, {30, 30}},          // not full
      {100, {60, 60, 60}},      // wraps
      {100, {250}},             // one block larger than the buffer
      {7, {3, 5, 1, 9, 2, 4}},  // many small wraps
  };
  for (const Case& c : cases) {
    SessionBuffer b(c.capacity);
    int total = 0;
    for (int n : c.appends) feed(b, total, n), total += n;
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", " << total << " samples");
    EXPECT_EQ(b.end(), total);
    EXPECT_EQ(b.begin(), std::max(0, total - c.capacity));
    const std::vector<int16_t> got = readAll(b, 0, total);  // from before the kept sound: clamped
    std::vector<int16_t> want(size_t(b.end() - b.begin()));
    std::iota(want.begin(), want.end(), int16_t(b.begin()));
    EXPECT_EQ(got, want);
    EXPECT_TRUE(readAll(b, b.end(), 10).empty());  // nothing beyond the newest
  }
}

TEST(SessionBuffer, ANewSessionStartsFromTheLastDecision) {
  SessionBuffer b(1000);
  feed(b, 0, 300);
  b.advanceMark(120);  // an utterance decided at 120
  feed(b, 300, 100);
  EXPECT_EQ(b.mark(), 120);
  EXPECT_EQ(readAll(b, b.mark(), 5), (std::vector<int16_t>{120, 121, 122, 123, 124}));
  // The mark never moves back, and never past the newest sound.
  b.advanceMark(50);
  EXPECT_EQ(b.mark(), 120);
  b.advanceMark(5000);
  EXPECT_EQ(b.mark(), 400);
}

TEST(SessionBuffer, AMarkOlderThanTheKeptSoundPointsAtTheOldestKept) {
  SessionBuffer b(100);
  feed(b, 0, 50);
  b.advanceMark(10);
  feed(b, 50, 150);  // sound 0..99 has given way
  EXPECT_EQ(b.begin(), 100);
  EXPECT_EQ(b.mark(), 100);
  EXPECT_EQ(readAll(b, b.mark(), 3), (std::vector<int16_t>{100, 101, 102}));
}

}  // namespace
