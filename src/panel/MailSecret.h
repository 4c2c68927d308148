#pragma once
// Where the mail account's password is kept: the desktop's Secret Service
// when one runs, else the settings file's [Setup] poppassword, scrambled
// (mode 0600). The password is never shown, logged or spoken.
#include <QString>
#include <memory>
#include <optional>

namespace panel {

class MailSecret {
 public:
  virtual ~MailSecret() = default;
  // Stores the password in the Secret Service; false when none runs or it
  // refused.
  virtual bool store(const QString& password) = 0;
  // The password kept there, or nothing.
  virtual std::optional<QString> lookup() = 0;
  virtual void clear() = 0;

  static std::shared_ptr<MailSecret> createReal();
};

// The test double: a Secret Service that runs (or not) in memory.
class MemoryMailSecret final : public MailSecret {
 public:
  explicit MemoryMailSecret(bool running) : running(running) {}
  bool store(const QString& password) override {
    if (!running) return false;
    kept = password;
    return true;
  }
  std::optional<QString> lookup() override { return running ? kept : std::nullopt; }
  void clear() override { kept.reset(); }

  bool running;
  std::optional<QString> kept;
};

// The mail password as stored by the Control Panel: the Secret Service's,
// else the settings file's poppassword unscrambled; empty when there is none
// (a cleared " " or a missing key). For the main window's mail check.
QString storedMailPassword();

// Stores a newly typed mail password: into the Secret Service (the settings
// key then holds the blank " "), else scrambled into the key. Returns the
// text written to [Setup] poppassword.
QString mailPasswordKeyValue(const QString& typed);

}  // namespace panel
