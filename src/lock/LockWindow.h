#pragma once
// LockWindow: the voice security lock. A black, nearly opaque window over every
// screen, above all others, with the keyboard and the pointer taken (the
// pointer hidden and held in the middle), until the user speaks the voice
// password to the lock's own character ("Character2", on the main window's
// character host) or types the typed password while a ten-second countdown
// runs (Enter, or a click on the notice line, starts it).
//
// While the lock is on, the main character stays hidden and its commands,
// keep-alive, idle chatter and mail check are held (AppState
// VoiceLockActive): only the password does anything.
//
// Another program of the desktop cannot take the lock away: while it is on,
// the window comes back over every screen, on top, with the keyboard and
// pointer taken again, within a moment of being unmapped, moved, covered or
// destroyed, and the lock character stays in sight over it.
//
// The window opens by name ("Form6") and loads afresh each time. Its load
// refuses to lock, putting back everything it did, when a password is not
// set, the lock character cannot be loaded or the keyboard and pointer
// cannot be taken; the opener then tells the user why.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "agent/Host.h"

namespace lock {

class LockWindow : public QWidget {
  Q_OBJECT
 public:
  // Runs the load; throws (with everything undone) when the lock cannot
  // engage.
  LockWindow();
  ~LockWindow() override;

  // The controls, with their object names (the names language files use).
  QLineEdit* passwordBox = nullptr;   // "Text1"
  QLabel* noticeLine = nullptr;       // "Label1": a click starts the countdown
  QLabel* countdownLabel = nullptr;   // "Label2": the seconds left
  QLabel* secondInfoLine = nullptr;   // "Label3"
  QLabel* promptLabel = nullptr;      // "Label4"
  QLabel* firstInfoLine = nullptr;    // "Label6"
  QLabel* leftCornerMark = nullptr;   // "Image1"
  QLabel* rightCornerMark = nullptr;  // "Image2"
  QLabel* lockPicture = nullptr;      // "Image3"
  QLabel* titleLabel = nullptr;       // "Image4": "Kelmora Voice Security"
  QTimer* idleTimer = nullptr;        // "Timer6": pins the pointer, 10 ms
  QTimer* countdownTimer = nullptr;   // "Timer4": the countdown tick, 1000 ms

  // The main window's character host, and the lock's own character on it.
  agent::Host* characterHost = nullptr;
  agent::CharacterPtr lockCharacter;
  bool unlocked = false;
  // The voice password: the lock character's only command.
  QString voicePassword;

  void load();
  void loadLockCharacter();
  // A key typed to the window (13: Enter starts the countdown, listening).
  void keyTyped(int keyAscii);
  // A click on the notice line starts the countdown.
  void noticeClicked();
  // The idle tick: the pointer held in the middle, the countdown shown full.
  void pinPointer();
  // The countdown tick: unlocks on the typed password, ends at 0.
  void countDown();
  // The host's command event: the voice password unlocks.
  void onCommand(const agent::UserInput& UserInput);

  // The middle of the window in screen pixels.
  QPoint centre() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The eleven moves of the pointer to the middle, with five event passes
  // between them. False when the lock ended (or the window went) meanwhile:
  // the caller then stops at once.
  bool pinCursor();
  // One pass over pending events; false as pinCursor.
  bool pump();
  void startCountdown(bool listen);
  void unlock();
  // Puts back what a load that failed had done.
  void undo();
  // The guard's tick: the window shown, on top and grabbed again (see above).
  void keepHeld();
  bool typedPasswordGiven();

  bool mouseHidden_ = false;
  bool characterLoaded_ = false;
  bool holding_ = false;
  QTimer* guard_ = nullptr;  // keepHeld, a few times a second while locked
  QRect cover_;              // every screen
  QString lastChecked_;
};

// The reason the lock cannot be used with the settings as stored ("" when
// both passwords are set).
QString lockUnusableReason();

// Provides "Form6" to the form registry.
void provideLockForm();

}  // namespace lock
