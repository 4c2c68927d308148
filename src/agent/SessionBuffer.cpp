// The recogniser's short memory of recent sound (see SessionBuffer.h).
#include "agent/SessionBuffer.h"

#include <algorithm>

namespace agent {

// At least one slot, because append() and read() take positions modulo the ring's size.
SessionBuffer::SessionBuffer(int64_t capacity) : ring_(size_t(std::max<int64_t>(1, capacity))) {}

void SessionBuffer::append(const int16_t* samples, int64_t count) {
  const int64_t cap = int64_t(ring_.size());
  // Positions go on counting the dropped samples: with room for 4, appending 6 moves end_ by 2
  // first and then by 4.
  if (count > cap) {  // only the newest part fits
    samples += count - cap;
    end_ += count - cap;
    count = cap;
  }
  for (int64_t i = 0; i < count; ++i) ring_[size_t((end_ + i) % cap)] = samples[i];
  end_ += count;
  size_ = std::min(cap, size_ + count);
}

int64_t SessionBuffer::read(int64_t from, int16_t* out, int64_t count) const {
  from = std::max(from, begin());
  // Zero when `from` lies at or past the end, so nothing is copied then.
  const int64_t n = std::max<int64_t>(0, std::min(count, end_ - from));
  const int64_t cap = int64_t(ring_.size());
  for (int64_t i = 0; i < n; ++i) out[i] = ring_[size_t((from + i) % cap)];
  return n;
}

void SessionBuffer::advanceMark(int64_t position) { mark_ = std::max(mark_, std::min(position, end_)); }

}  // namespace agent
