// Fan-out of the sound the command recogniser reads (see AudioTap.h).
#include "agent/AudioTap.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

namespace agent {
namespace {

using Clock = std::chrono::steady_clock;

struct Tap {
  std::mutex mutex;
  std::map<int, AudioTap::Listener> listeners;
  int nextId = 1;
  std::atomic<int64_t> lastPublishNs{0};
};

Tap& tap() {
  static Tap t;
  return t;
}

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

void AudioTap::publish(const int16_t* samples, int count) {
  Tap& t = tap();
  t.lastPublishNs = nowNs();
  std::lock_guard l(t.mutex);
  for (auto& [id, listener] : t.listeners) listener(samples, count);
}

bool AudioTap::live() {
  const int64_t last = tap().lastPublishNs;
  return last != 0 && nowNs() - last < 250'000'000;
}

int AudioTap::subscribe(Listener listener) {
  Tap& t = tap();
  std::lock_guard l(t.mutex);
  const int id = t.nextId++;
  t.listeners.emplace(id, std::move(listener));
  return id;
}

void AudioTap::unsubscribe(int id) {
  Tap& t = tap();
  std::lock_guard l(t.mutex);
  t.listeners.erase(id);
}

}  // namespace agent
