#pragma once
// Taking the whole keyboard and pointer for one window (the voice security
// lock): while grabbed, every key and every pointer event of the desktop goes
// to that window and the pointer cannot leave it. Other programs of the same
// X server then receive no input.
//
// What a grab on X11 cannot stop: a switch to another virtual terminal
// (Ctrl+Alt+F1..), the X server's own keys, and programs that read input
// devices directly.
#include <QList>
#include <QRect>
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
  // Keeps the grabbed window in charge; called a few times a second while
  // it is grabbed. Any program of the desktop can unmap, move, cover or
  // destroy another's window, and an unmapped window loses the grab: when
  // the window is not shown over `cover`, it is mapped and placed there
  // again; when anything but the `above` windows lies over it, it is raised;
  // the `above` windows (shown windows of this program that must be seen over
  // it) are raised just over it; and the keyboard and pointer are taken
  // again. False when the window no longer exists (another program destroyed
  // it): the caller makes it anew and grabs again.
  virtual bool hold(QWidget* window, const QList<QWidget*>& above, const QRect& cover) = 0;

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
  bool hold(QWidget*, const QList<QWidget*>&, const QRect&) override {
    ++holds;
    return true;
  }

  bool failing = false;
  int grabs = 0;
  int releases = 0;
  int holds = 0;

 private:
  bool grabbed_ = false;
};

}  // namespace platform
