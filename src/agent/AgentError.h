#pragma once
// The errors of the character layer. Each carries the 32-bit error number the
// program's error handlers compare (the program converts it into its own error
// type at the call site).
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace agent {

// The numbers, as signed 32-bit values (what the handlers compare).
namespace err {
inline constexpr int32_t FileNotFound = static_cast<int32_t>(0x80070002);        // character file missing
inline constexpr int32_t ServerUnavailable = static_cast<int32_t>(0x80042502);   // the character server cannot start
inline constexpr int32_t UnknownAnimation = static_cast<int32_t>(0x80042003);    // the character lacks the animation
inline constexpr int32_t DuplicateCommand = static_cast<int32_t>(0x80042007);    // a command of that name exists
inline constexpr int32_t TtsNotInstalled = static_cast<int32_t>(0x80042013);     // the voice's engine is not installed
inline constexpr int32_t InvalidCharacterFile = static_cast<int32_t>(0x80042101); // a file that is no character file
inline constexpr int32_t InvalidArgument = static_cast<int32_t>(0x80070057);     // a bad argument (empty name, unknown type)
inline constexpr int32_t AlreadyLoaded = static_cast<int32_t>(0x80042508);       // a character of that identifier is loaded
inline constexpr int32_t ObjectMissing = 91;  // a character used after it was unloaded
}  // namespace err

class AgentError : public std::runtime_error {
 public:
  AgentError(int32_t number, const QString& description)
      : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
  int32_t number() const { return number_; }
  const QString& description() const { return description_; }

 private:
  int32_t number_;
  QString description_;
};

}  // namespace agent
