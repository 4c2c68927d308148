#pragma once
// Dialing a telephone number: the number goes to the desktop's handler of
// "tel:" addresses (xdg-open through the Launcher), percent-encoded so that
// no part of it can change what is opened.
#include <QString>
#include <memory>
#include <vector>

namespace platform {

enum class DialResult { Accepted, NoApplication, QueueFull, Refused };

class Dialer {
 public:
  virtual ~Dialer() = default;
  // number: the number to dial; app: the asking program's name; party: the
  // called person's name.
  virtual DialResult dial(const QString& number, const QString& app, const QString& party) = 0;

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
  DialResult dial(const QString& number, const QString& app, const QString& party) override {
    calls.push_back({number, app, party});
    return answer;
  }
};

}  // namespace platform
