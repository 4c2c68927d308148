// Fan-out of the sound the command recogniser reads (see AudioTap.h).
#include "agent/AudioTap.h"

#include <atomic>
#include <map>
#include <mutex>

namespace agent {
namespace {

struct Tap {
  std::mutex mutex;
  std::map<int, AudioTap::Listener> listeners;
  int nextId = 1;
  std::atomic<int> readers{0};
};

Tap& tap() {
  static Tap t;
  return t;
}

}  // namespace

// Listeners run with the mutex held, so unsubscribe() waits for a block being handed out and no
// call can follow it. A listener that itself calls subscribe() or unsubscribe() would lock the
// same mutex twice.
bool AudioTap::publish(const int16_t* samples, int count) {
  Tap& t = tap();
  std::lock_guard l(t.mutex);
  for (auto& [id, listener] : t.listeners) listener(samples, count);
  return !t.listeners.empty();
}

// Counted outside the mutex, so live() does not wait for a listener at work.
void AudioTap::opened() { ++tap().readers; }

void AudioTap::closed() { --tap().readers; }

bool AudioTap::live() { return tap().readers > 0; }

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
