#pragma once
// The way the program picks its platform backends.
//
// Every outside service is one small interface T with a static factory
// `std::shared_ptr<T> T::createReal()` for its real Linux backend. Code asks
// for the service with `platform::service<T>()`; the real backend is created
// on first use. Tests install a double with `platform::setService<T>(...)`
// before the code under test runs (and reset it with nullptr afterwards).
#include <memory>

namespace platform {

template <class T>
std::shared_ptr<T>& serviceSlot() {
  static std::shared_ptr<T> slot;
  return slot;
}

template <class T>
T& service() {
  auto& slot = serviceSlot<T>();
  if (!slot) slot = T::createReal();
  return *slot;
}

template <class T>
void setService(std::shared_ptr<T> impl) {
  serviceSlot<T>() = std::move(impl);
}

// Installs a double for the lifetime of the guard (tests).
template <class T>
class ScopedService {
 public:
  explicit ScopedService(std::shared_ptr<T> impl) : previous_(serviceSlot<T>()) {
    setService<T>(std::move(impl));
  }
  ~ScopedService() { setService<T>(previous_); }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

 private:
  std::shared_ptr<T> previous_;
};

}  // namespace platform
