#pragma once
// Shutting down, restarting and logging off the computer. The real backend
// asks systemd-logind over the system D-Bus (the user may be asked to
// authenticate) and never waits for its answer: the answer comes back later
// on the thread that asked, so the windows, timers and voice commands go on
// while a password prompt is open or logind is slow. With
// $KELMORI_POWER=log it only appends the request to $KELMORI_LAUNCH_LOG
// ("power<TAB>action") and answers at once that it was taken.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

enum class PowerAction { PowerOff, Reboot, ForcePowerOff, LogOff };

// "poweroff", "reboot", "forcepoweroff", "logoff".
QString powerActionName(PowerAction a);

struct PowerResult {
  bool accepted = false;
  QString error;  // why the request was refused, for the user and the error log
  explicit operator bool() const { return accepted; }
};

class Power {
 public:
  // Gets the system's answer to one request, exactly once.
  using Answer = std::function<void(const PowerResult&)>;

  virtual ~Power() = default;
  // Sends the request and returns without waiting for the system. `answered`
  // runs on the calling thread's event loop once the system answered (or
  // could not be reached); a backend that knows at once (the log, the double)
  // may run it before request() returns.
  virtual void request(PowerAction action, Answer answered) = 0;

  static std::shared_ptr<Power> createReal();
};

// The power double: records every request and answers at once, as told.
class RecordingPower final : public Power {
 public:
  std::vector<PowerAction> requests;
  bool accept = true;
  void request(PowerAction action, Answer answered) override {
    requests.push_back(action);
    answered(accept ? PowerResult{true, {}} : PowerResult{false, QStringLiteral("Access denied")});
  }
};

}  // namespace platform
