#pragma once
// Dialing a telephone number: the number goes to the desktop's handler of
// "tel:" addresses (Launcher::openAddress), percent-encoded so that no part
// of it can change what is opened. A dial counts as accepted only when a
// handler exists and took it; the answer comes asynchronously.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

enum class DialResult { Accepted, NoApplication, QueueFull, Refused };

class Dialer {
 public:
  virtual ~Dialer() = default;
  // number: the number to dial; app: the asking program's name; party: the
  // called person's name. done gets the result once it is known (from the
  // event loop; a double may answer at once); detail says why a dial failed.
  virtual void dial(const QString& number, const QString& app, const QString& party,
                    std::function<void(DialResult result, const QString& detail)> done) = 0;

  static std::shared_ptr<Dialer> createReal();
};

// "tel:" followed by the number, every character but digits, letters and
// "+-._~" percent-encoded.
QString telAddress(const QString& number);

// The dialer double: records every number and answers as told.
class RecordingDialer final : public Dialer {
 public:
  struct Call {
    QString number, app, party;
  };
  std::vector<Call> calls;
  DialResult answer = DialResult::Accepted;
  void dial(const QString& number, const QString& app, const QString& party,
            std::function<void(DialResult, const QString&)> done) override {
    calls.push_back({number, app, party});
    done(answer, {});
  }
};

}  // namespace platform
