#pragma once
// One running instance per user, and the hand-over of a later start's command
// line to it.
//
// The real backend keeps its lock file and its socket in a folder only the
// user can open ($XDG_RUNTIME_DIR/kelmori, or, when the session has no
// runtime folder of the user's, $XDG_CACHE_HOME/kelmori-runtime or
// ~/.cache/kelmori-runtime: never a fixed name in /tmp that another user
// could take first). The lock is an flock() held for the life
// of the first instance (the system drops it when the process ends, however
// it ends). The first instance listens on a local socket beside it and
// accepts only peers of its own user id; a hand-over is sent as one frame (a
// 32-bit big-endian length, then the bytes), so any text arrives whole, and
// the sender waits until the receiver's handler has returned (the handler
// only takes the text in and leaves longer work to the event loop).
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {

class InstanceChannelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InstanceChannel {
 public:
  using Handler = std::function<void(const QByteArray&)>;
  enum class SendResult { Delivered, NoReceiver };

  virtual ~InstanceChannel() = default;

  // Takes the lock called name. True: this is the only instance; false:
  // another instance holds it. Throws InstanceChannelError when the lock
  // cannot be made at all (an unsafe or unusable runtime folder).
  virtual bool acquire(const QString& name) = 0;
  // Gives the lock up and stops listening; a new start then becomes the
  // first instance. Harmless when nothing is held.
  virtual void release() = 0;
  virtual bool holds() const = 0;

  // First instance: from now on every hand-over's bytes go to the handler,
  // on the user-interface thread, inside the socket's own event: the handler
  // must return promptly (never open a dialog there). False when the socket
  // cannot be opened.
  virtual bool listen(Handler handler) = 0;
  // Stops taking hand-overs (the lock stays).
  virtual void stopListening() = 0;

  // Later instance: hands the bytes to the instance holding the lock called
  // name and waits until it has handled them (at most waitMs for the
  // answer). NoReceiver when nobody takes them.
  virtual SendResult send(const QString& name, const QByteArray& bytes, int waitMs) = 0;

  static std::shared_ptr<InstanceChannel> createReal();
};

// The private folder of the lock and the socket (created 0700 when
// missing): "kelmori" in $XDG_RUNTIME_DIR when that is the user's and no one
// else can write in it, else "kelmori-runtime" in the user's cache folder.
// Throws InstanceChannelError when it is not a folder owned by the user and
// closed to others, or (in the cache) when the cache folder holding it is
// not the user's.
QString instanceRuntimeDir();

// The double: one process plays both sides. `othersHold` says whether
// another instance holds the lock, `receiver` is what a send reaches (null:
// nobody answers).
class FakeInstanceChannel final : public InstanceChannel {
 public:
  bool othersHold = false;
  bool held = false;
  Handler handler;
  std::vector<QByteArray> sent;
  std::shared_ptr<FakeInstanceChannel> receiver;

  bool acquire(const QString&) override {
    if (othersHold) return false;
    held = true;
    return true;
  }
  void release() override {
    held = false;
    handler = nullptr;
  }
  bool holds() const override { return held; }
  bool listen(Handler h) override {
    handler = std::move(h);
    return true;
  }
  void stopListening() override { handler = nullptr; }
  SendResult send(const QString&, const QByteArray& bytes, int) override {
    sent.push_back(bytes);
    if (!receiver || !receiver->handler) return SendResult::NoReceiver;
    receiver->handler(bytes);
    return SendResult::Delivered;
  }
};

}  // namespace platform
