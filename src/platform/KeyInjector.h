#pragma once
// Keyboard events for whatever window has the keyboard focus.
//
// The real backend injects through the X server's XTest extension and types
// characters as the current keyboard layout produces them: it looks each
// character up in the server's keymap and adds the layout's own level
// modifiers (Shift, AltGr) around the key; a character the layout lacks is
// typed through a spare (unused) keycode that is temporarily given that
// character and restored afterwards. Every key the injector pressed is
// released by releaseAll(), which callers run on every way out.
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {

class KeyInjectorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyInjector {
 public:
  enum class Modifier { Shift, Ctrl, Alt };

  virtual ~KeyInjector() = default;

  // Starts a run of key events (the real backend reads the current keymap
  // once per run). Throws KeyInjectorError when no keyboard can be reached.
  virtual void begin() = 0;
  // Ends a run: every event has reached the window system when it returns.
  virtual void end() = 0;

  virtual void press(Modifier m) = 0;
  virtual void release(Modifier m) = 0;

  // One press and release of the key that types ch on the current layout,
  // with the level modifiers the layout needs for it that are not already
  // held. Held modifiers stay as they are (a held Shift turns "a" into "A").
  virtual void tapCharacter(char32_t ch) = 0;
  // Types exactly ch: like tapCharacter, but a held Shift that the layout's
  // level for ch does not want is let go around the key (and pressed again).
  virtual void typeCharacter(char32_t ch) = 0;

  // One press and release of a named key, by its virtual-key number (8
  // Backspace, 9 Tab, 13 Enter, 27 Escape, 33..40 paging and cursor keys,
  // 45/46 Insert/Delete, 96..111 keypad, 112..135 F1..F24, ...). A number
  // with no key on this system sends nothing.
  virtual void tapKey(int virtualKey) = 0;

  // Releases every key and modifier this injector still holds down.
  virtual void releaseAll() = 0;

  static std::shared_ptr<KeyInjector> createReal();
};

// The double: records every event as a line of text ("down Shift",
// "up Shift", "char a" for tapCharacter, "type #" for typeCharacter, "key 9"),
// and knows which modifiers it holds.
class RecordingKeyInjector final : public KeyInjector {
 public:
  std::vector<QString> events;
  int runs = 0;
  bool held[3] = {false, false, false};
  // Throws from tapCharacter when it meets this character (fault tests).
  char32_t failOn = 0;

  void begin() override { ++runs; }
  void end() override {}
  void press(Modifier m) override;
  void release(Modifier m) override;
  void tapCharacter(char32_t ch) override;
  void typeCharacter(char32_t ch) override;
  void tapKey(int virtualKey) override;
  void releaseAll() override;

  bool anyHeld() const { return held[0] || held[1] || held[2]; }
  static QString name(Modifier m);
};

}  // namespace platform
