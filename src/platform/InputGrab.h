#pragma once
// Taking the whole keyboard and pointer for one window (the voice security
// lock): while grabbed, every key and every pointer event of the desktop goes
// to that window and the pointer cannot leave it. Other programs of the same
// X server then receive no input.
//
// What a grab on X11 cannot stop: a switch to another virtual terminal
// (Ctrl+Alt+F1..), the X server's own keys, and programs that read input
// devices directly.
#include <QString>
#include <memory>

class QWidget;

namespace platform {

class InputGrab {
 public:
  virtual ~InputGrab() = default;
  // Takes the keyboard and the pointer (confined to the window) for a shown
  // window. True when both were had; on false nothing stays grabbed and
  // errorText() says why.
  virtual bool grab(QWidget* window) = 0;
  // Gives both back (nothing when nothing is grabbed).
  virtual void release() = 0;
  virtual bool grabbed() const = 0;
  virtual QString errorText() const = 0;

  // The X11 grab on the program's own display connection (so that the keys
  // reach the window's widgets as usual).
  static std::shared_ptr<InputGrab> createReal();
};

// For tests: grabs nothing, records what was asked and can be told to fail.
class RecordingInputGrab final : public InputGrab {
 public:
  bool grab(QWidget* window) override;
  void release() override;
  bool grabbed() const override { return grabbed_; }
  QString errorText() const override { return failing ? QStringLiteral("Another program holds the keyboard") : QString(); }

  bool failing = false;
  int grabs = 0;
  int releases = 0;

 private:
  bool grabbed_ = false;
};

}  // namespace platform
