#pragma once
// Starting programs, documents and addresses. Programs start with an argument
// vector (never through a shell); documents and addresses open with the
// desktop's opener (xdg-open) as one argument. Every start is also appended
// to $KELMORI_LAUNCH_LOG when that is set.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/AddressOpener.h"

namespace platform {

struct LaunchResult {
  bool started = false;
  QString error;  // why the start failed, for the user and the error log
  explicit operator bool() const { return started; }
};

struct WaitResult {
  bool started = false;
  bool finished = false;  // false: still running when the wait ran out
  int exitCode = -1;
  QString error;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts a program with its arguments; returns at once.
  virtual LaunchResult startProgram(const QString& program, const QStringList& arguments,
                                    const QString& workDir = {}) = 0;
  // Opens a document, folder or address with its associated program.
  virtual LaunchResult openDocument(const QString& target) = 0;
  // Opens a "tel:" or "mailto:" address through the desktop's handler of its
  // scheme (platform/AddressOpener.h); done learns whether a handler took
  // it. Returns at once.
  virtual void openAddress(const QString& address, std::function<void(AddressOutcome)> done) = 0;
  // Starts a program and waits for it to end, at most timeoutMs (-1: no
  // limit), without running window events meanwhile.
  virtual WaitResult runAndWait(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
  // Starts a program and returns at once; `ended` runs from the event loop
  // when it has ended (finished: false when it crashed).
  virtual LaunchResult startProgramThen(const QString& program, const QStringList& arguments,
                                        std::function<void(const WaitResult&)> ended) = 0;

  static std::shared_ptr<Launcher> createReal();
};

// Appends one line to $KELMORI_LAUNCH_LOG (when set): the kind of request and
// its data, fields separated by tabs.
void appendLaunchLog(const QString& kind, const QStringList& fields);

// The launcher double: records every request and answers as told.
class RecordingLauncher final : public Launcher {
 public:
  struct Call {
    QString kind;  // "program", "document", "address", "wait"
    QString program;
    QStringList arguments;
    QString workDir;
  };
  std::vector<Call> calls;
  bool succeed = true;
  WaitResult waitAnswer{true, true, 0, {}};
  AddressOutcome addressAnswer{AddressOutcome::Kind::Accepted, {}};

  LaunchResult startProgram(const QString& program, const QStringList& arguments, const QString& workDir) override {
    calls.push_back({QStringLiteral("program"), program, arguments, workDir});
    return succeed ? LaunchResult{true, {}} : LaunchResult{false, QStringLiteral("File not found")};
  }
  LaunchResult openDocument(const QString& target) override {
    calls.push_back({QStringLiteral("document"), target, {}, {}});
    return succeed ? LaunchResult{true, {}} : LaunchResult{false, QStringLiteral("File not found")};
  }
  // Answers at once, as told.
  void openAddress(const QString& address, std::function<void(AddressOutcome)> done) override {
    calls.push_back({QStringLiteral("address"), address, {}, {}});
    done(addressAnswer);
  }
  WaitResult runAndWait(const QString& program, const QStringList& arguments, int) override {
    calls.push_back({QStringLiteral("wait"), program, arguments, {}});
    return waitAnswer;
  }
  // Recorded as "then"; the program "ends" when the test calls endPending().
  std::vector<std::function<void(const WaitResult&)>> pending;
  LaunchResult startProgramThen(const QString& program, const QStringList& arguments,
                                std::function<void(const WaitResult&)> ended) override {
    calls.push_back({QStringLiteral("then"), program, arguments, {}});
    if (!succeed) return {false, QStringLiteral("File not found")};
    pending.push_back(std::move(ended));
    return {true, {}};
  }
  void endPending(int exitCode = 0) {
    auto waiting = std::exchange(pending, {});
    for (auto& f : waiting) f(WaitResult{true, true, exitCode, {}});
  }
};

}  // namespace platform
