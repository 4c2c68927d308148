#pragma once
// Shutting down, restarting and logging off the computer. The real backend
// asks systemd-logind over the system D-Bus (the user may be asked to
// authenticate); with $KELMORI_POWER=log it only appends the request to
// $KELMORI_LAUNCH_LOG ("power<TAB>action") and answers that it was taken.
#include <QString>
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
  virtual ~Power() = default;
  virtual PowerResult request(PowerAction action) = 0;

  static std::shared_ptr<Power> createReal();
};

// The power double: records every request and answers as told.
class RecordingPower final : public Power {
 public:
  std::vector<PowerAction> requests;
  bool accept = true;
  PowerResult request(PowerAction action) override {
    requests.push_back(action);
    return accept ? PowerResult{true, {}} : PowerResult{false, QStringLiteral("Access denied")};
  }
};

}  // namespace platform
