// The voice security lock window.
#include "lock/LockWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QThread>

#include "agent/CharacterWindow.h"
#include "character/MainWindow.h"
#include "core/AppState.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/PasswordScrambler.h"
#include "panel/StoredPasswords.h"
#include "platform/InputGrab.h"
#include "platform/IniFile.h"
#include "platform/Service.h"

namespace lock {

namespace {

// Locks the whole desktop until a voice or typed password arrives. The constructor builds the
// controls and runs load(), which checks the stored passwords, loads a second character to hear
// the voice password, covers the screens and grabs keyboard and pointer. One timer then pins the
// pointer while idle, another runs the countdown, and a guard timer takes the screen back if it is
// lost. Both password paths set unlocked and then call unlock(); a failed load goes through
// undo(). Several methods let events run, and after such a pass the window may be unlocked or
// deleted.
constexpr int px(int twips) { return twips / 15; }
const QString kLockId = QStringLiteral("Character2");
const QString kSetup = QStringLiteral("Setup");
// How long the load tries to take the keyboard and pointer from a program
// that holds them (a menu that is open, a drag).
constexpr int kGrabTryMs = 3000;
// How often the lock checks that it still holds the screen.
constexpr int kGuardMs = 200;

QString readSetup(const QString& key) {
  return platform::IniFile(core::appState().SettingsPath).read(kSetup, key);
}

bool blank(const QString& stored) { return stored == platform::IniFile::NotFound || stored.trimmed().isEmpty(); }

QLabel* label(QWidget* parent, const char* name, QColor colour, double points, bool bold) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  QFont f = l->font();
  if (points > 0) f.setPointSizeF(points);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

}  // namespace

QString lockUnusableReason() {
  const QString typed = readSetup(QStringLiteral("systextpass"));
  const QString voice = readSetup(QStringLiteral("sysvoicepass"));
  // The voice password is also decrypted, since stored text that decrypts to nothing would give
  // load() an empty phrase to listen for. The blank() test comes first and keeps a missing value
  // away from the decryption.
  const bool noVoice = blank(voice) || core::PasswordScrambler::EnigmaDecrypt(voice).trimmed().isEmpty();
  if (blank(typed) || noVoice)
    return QStringLiteral(
        "Voice security needs both a typed and a voice password. Enter both on the Control Panel's General Program "
        "Options page and save them first.");
  return {};
}

LockWindow::LockWindow() {
  setObjectName(QStringLiteral("Form6"));
  setWindowTitle(QString());
  // No title bar, no frame, above every other window, out of the window
  // manager's hands (it can neither move nor close it).
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setCursor(Qt::BlankCursor);

  passwordBox = new QLineEdit(this);
  passwordBox->setObjectName(QStringLiteral("Text1"));
  passwordBox->setEchoMode(QLineEdit::Password);
  passwordBox->setFrame(false);
  passwordBox->setAccessibleName(QStringLiteral("Password"));
  passwordBox->setStyleSheet(QStringLiteral("background: black; color: rgb(0,255,255);"));
  QFont big = passwordBox->font();
  big.setPointSize(24);
  big.setBold(true);
  passwordBox->setFont(big);
  // px() drops the fraction: 6000, 4320, 3660 and 552 twips become 400, 288, 244 and 36 pixels
  // (552 / 15 is 36.8).
  passwordBox->setGeometry(px(6000), px(4320), px(3660), px(552));
  passwordBox->setEnabled(false);

  promptLabel = label(this, "Label4", QColor(0, 255, 255), 9.75, true);
  promptLabel->setText(QStringLiteral("Press the ENTER key to type or speak password ."));
  promptLabel->setGeometry(px(1080), px(5760), px(5895), px(315));
  promptLabel->setBuddy(passwordBox);
  countdownLabel = label(this, "Label2", QColor(255, 0, 0), 12, true);
  // countDown() reads the seconds back out of this text, so it must begin with the number.
  countdownLabel->setText(QStringLiteral("10"));
  countdownLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  countdownLabel->setGeometry(px(6000), px(5160), px(6255), px(495));
  noticeLine = label(this, "Label1", QColor(64, 64, 64), 0, false);
  noticeLine->setText(QStringLiteral("This computer is locked. Press ENTER or click here to type the password."));
  noticeLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  noticeLine->setGeometry(px(3120), px(8760), px(6855), px(255));
  firstInfoLine = label(this, "Label6", Qt::white, 8.25, true);
  firstInfoLine->setGeometry(px(960), px(6840), px(9615), px(255));
  secondInfoLine = label(this, "Label3", QColor(224, 224, 224), 0, false);
  secondInfoLine->setGeometry(px(960), px(7320), px(8775), px(255));
  leftCornerMark = label(this, "Image1", Qt::cyan, 0, false);
  leftCornerMark->setGeometry(px(480), px(480), px(480), px(480));
  rightCornerMark = label(this, "Image2", Qt::cyan, 0, false);
  rightCornerMark->setGeometry(px(11280), px(480), px(480), px(480));
  titleLabel = label(this, "Image4", QColor(0, 255, 255), 20, true);
  titleLabel->setText(QStringLiteral("Kelmora Voice Security"));
  titleLabel->setAlignment(Qt::AlignCenter);
  titleLabel->setGeometry(px(1080), px(480), px(10080), px(1380));
  lockPicture = label(this, "Image3", QColor(0, 255, 255), 0, false);
  lockPicture->setGeometry(px(360), px(3600), px(5820), px(2040));
  for (QLabel* l : {leftCornerMark, rightCornerMark}) l->setText(QStringLiteral("\u25C6"));

  idleTimer = new QTimer(this);
  idleTimer->setObjectName(QStringLiteral("Timer6"));
  idleTimer->setInterval(10);
  countdownTimer = new QTimer(this);
  countdownTimer->setObjectName(QStringLiteral("Timer4"));
  countdownTimer->setInterval(1000);
  connect(idleTimer, &QTimer::timeout, this, core::guardedSlot(QStringLiteral("Form6.Timer6_Timer"), this, &LockWindow::pinPointer));
  connect(countdownTimer, &QTimer::timeout, this, core::guardedSlot(QStringLiteral("Form6.Timer4_Timer"), this, &LockWindow::countDown));
  guard_ = new QTimer(this);
  guard_->setInterval(kGuardMs);
  connect(guard_, &QTimer::timeout, this, core::guardedSlot(QStringLiteral("Form6.KeepHeld"), this, &LockWindow::keepHeld));
  noticeLine->installEventFilter(this);

  try {
    load();
  } catch (...) {
    // A constructor that throws gets no destructor call, so what load() took has to be given back
    // here, before the error is passed on.
    undo();
    core::passOn(QStringLiteral("Form6.Form_Load"));
  }
}

LockWindow::~LockWindow() {
  // Never leave the desktop taken, whatever ends the window.
  if (holding_ || characterLoaded_ || mouseHidden_) {
    try {
      undo();
    } catch (...) {
    }
  }
}

// The top left corner counts because screens can lie left of or above the primary one: a frame of
// 3840 by 1080 starting at x -1920, y 0 has its middle at (0, 540).
QPoint LockWindow::centre() const {
  const QRect g = frameGeometry();
  return g.topLeft() + QPoint(g.width() / 2, g.height() / 2);
}

void LockWindow::load() {
  if (core::Language::Load_from_Lang_File(this)) return;
  core::Utilities::MakeTransparent(this, 230);
  // Only a lock that can be opened again is closed: both passwords stored.
  if (const QString why = lockUnusableReason(); !why.isEmpty()) core::raise(5, why);
  loadLockCharacter();
  voicePassword = core::PasswordScrambler::EnigmaDecrypt(readSetup(QStringLiteral("sysvoicepass"))).trimmed();
  lockCharacter->commands().add(QStringLiteral("password"), QStringLiteral("password"), voicePassword, true, false);
  connect(characterHost, &agent::Host::command, this,
          core::guardedSlot(QStringLiteral("Form6.Agent1_Command(UserInput)"), this, &LockWindow::onCommand));
  // From here on the main character is held.
  holding_ = true;
  core::appState().VoiceLockActive = true;
  countdownTimer->stop();
  passwordBox->clear();
  unlocked = false;
  // Every screen.
  QRect all;
  // United into one rectangle: two 1920 by 1080 screens side by side give 3840 by 1080.
  for (QScreen* s : QGuiApplication::screens()) all = all.united(s->geometry());
  if (all.isEmpty() && QGuiApplication::primaryScreen()) all = QGuiApplication::primaryScreen()->geometry();
  setGeometry(all);
  cover_ = all;
  core::Utilities::hidemouse();
  mouseHidden_ = true;
  show();
  raise();
  activateWindow();
  // The keyboard and the pointer: a program that holds them (an open menu)
  // may let go in a moment.
  platform::InputGrab& grab = platform::service<platform::InputGrab>();
  QElapsedTimer tried;
  tried.start();
  // Tries about every 50 ms and gives up once more than 3000 ms have passed; the error raised then
  // reaches undo() through the constructor.
  while (!grab.grab(this)) {
    if (tried.elapsed() > kGrabTryMs)
      core::raise(5, QStringLiteral("The screen could not be locked: ") + grab.errorText());
    QCoreApplication::processEvents();
    QThread::msleep(50);
  }
  lockCharacter->show();
  idleTimer->start();
  guard_->start();
  keepHeld();
  // The event passes of the grab loop may already have brought the voice password, and unlock()
  // has then put everything back.
  if (unlocked) return;
  // A false result can also mean that the window is gone, so no member may be touched after it.
  if (!pinCursor()) return;
  setFocus();
}

// Puts the character named in the settings on the main window's host, under an id of its own.
// Raises 91 when there is no main window or host, and 53 when the character cannot be loaded.
void LockWindow::loadLockCharacter() {
  const QString file = readSetup(QStringLiteral("DefaultAgent"));
  QPointer<LockWindow> self(this);
  QCoreApplication::processEvents();
  if (!self) return;
  character::MainWindow* main = character::mainWindow();
  if (!main || !main->characterHost) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  characterHost = main->characterHost;
  try {
    // A lock character left behind by an earlier lock goes first.
    if (characterHost->character(kLockId)) characterHost->unload(kLockId);
    lockCharacter = characterHost->load(kLockId, file);
    characterLoaded_ = true;
  } catch (...) {
    core::raise(53, QStringLiteral("Cannot load character") + QStringLiteral("Please visit ") +
                        character::MainWindow::webSite() + QStringLiteral(" and download character"));
  }
}

bool LockWindow::pump() {
  QPointer<LockWindow> self(this);
  QCoreApplication::processEvents();
  // Tests self before unlocked, because a deleted window has no member left to read.
  return self && !self->unlocked;
}

bool LockWindow::pinCursor() {
  QPointer<LockWindow> self(this);
  QCursor::setPos(centre());
  for (int i = 0; i < 5; ++i) {
    if (!pump()) return false;
    QCursor::setPos(centre());
    QCursor::setPos(centre());
  }
  return true;
}

void LockWindow::keepHeld() {
  // load() calls this right after event passes that may have unlocked the window; showing it again
  // would then cover the desktop with no lock on.
  if (unlocked || !holding_) return;
  platform::InputGrab& grab = platform::service<platform::InputGrab>();
  if (!isVisible()) {
    show();
    raise();
  }
  // The lock character (and its balloon) over the lock window.
  const QList<QWidget*> above = agent::shownCharacterWindows();
  if (grab.hold(this, above, cover_)) return;
  // Another program destroyed the window: a new one in its place.
  hide();
  // Drops what is left of the native window but keeps this object and its child widgets; show()
  // then makes a new one. The earlier grab was for the old window, so it is taken again.
  destroy(true, false);
  setGeometry(cover_);
  show();
  raise();
  activateWindow();
  grab.grab(this);
  grab.hold(this, above, cover_);
}

void LockWindow::pinPointer() {
  if (!pump()) return;
  if (!pinCursor()) return;
  // Gives the next countdown its full length. If Enter came during the event passes, the countdown
  // has already started, but its first tick is still a second away, so nothing is lost.
  countdownLabel->setText(QStringLiteral("10"));
}

// The two timers take turns, as the idle tick would keep writing 10 over the running count. The
// box is enabled before setFocus(), since a disabled widget does not take the focus.
void LockWindow::startCountdown(bool listen) {
  idleTimer->stop();
  countdownTimer->start();
  passwordBox->setEnabled(true);
  passwordBox->setFocus();
  if (listen && lockCharacter) lockCharacter->listen(true);
}

void LockWindow::keyTyped(int keyAscii) {
  if (keyAscii == 13) startCountdown(true);
}

void LockWindow::noticeClicked() {
  core::guardEvent(QStringLiteral("Form6.Label1_Click"), [&] { startCountdown(false); });
}

bool LockWindow::typedPasswordGiven() {
  const QString text = passwordBox->text();
  // The stored password is a slow hash: each new text is checked once.
  if (text.isEmpty() || text == lastChecked_) return false;
  // Noted before the test, so wrong text costs one hash and not one a second while it stays in the
  // box. countDown() clears it at 0, and the same text can be tried again in the next countdown.
  lastChecked_ = text;
  return panel::lockTextPasswordMatches(text);
}

void LockWindow::countDown() {
  // The label is the counter. The first tick takes the text before the first space, 10, and writes
  // 9 with the words after it; the next reads 9 and writes 8. The tenth writes 0 and ends the
  // countdown.
  const int value = countdownLabel->text().section(u' ', 0, 0).toInt() - 1;
  countdownLabel->setText(QString::number(value) + QStringLiteral("  Seconds to write or say a password."));
  passwordBox->setFocus();
  // Tested before the check for 0, so a password finished in the last second still unlocks.
  if (typedPasswordGiven()) {
    unlocked = true;
    unlock();
    return;
  }
  if (!pump()) return;
  if (!pinCursor()) return;
  activateWindow();
  if (countdownLabel->text().section(u' ', 0, 0).toInt() == 0) {
    countdownTimer->stop();
    idleTimer->start();
    passwordBox->clear();
    lastChecked_.clear();
    passwordBox->setEnabled(false);
  }
}

void LockWindow::onCommand(const agent::UserInput& UserInput) {
  // The host also carries the main character, so commands for another character id are passed
  // over.
  if (UserInput.characterId != kLockId) return;
  if (UserInput.name == u"password") {
    if (unlocked) return;
    unlocked = true;
    unlock();
    return;
  }
  if (!pump()) return;
  if (!pinCursor()) return;
  activateWindow();
}

namespace {

// The lock character goes once it has said its last sentence (unloading it
// at once would cut the sentence off), or after a while at the latest. A
// lock opened again meanwhile keeps its own new character.
void retireLockCharacter(agent::Host* host, const agent::CharacterPtr& c, const agent::RequestPtr& said) {
  if (!host || !c) return;
  const QPointer<agent::Host> h(host);
  const std::weak_ptr<agent::Character> mine(c);
  auto unload = [h, mine] {
    // A new lock uses the same id, so the character itself is compared and not just the id. The
    // weak pointer gives null once the old character is gone, and that matches nothing here.
    const agent::CharacterPtr now = h ? h->character(kLockId) : nullptr;
    if (now && now == mine.lock()) h->unload(kLockId);
  };
  if (!said || said->done()) {
    unload();
    return;
  }
  // Holds both connections below; whichever fires first deletes it and so cancels the other. As a
  // child of the host it also goes when the host does.
  auto* watch = new QObject(host);
  QObject::connect(host, &agent::Host::requestComplete, watch,
                   core::guardedSlot(QStringLiteral("Form6.LockCharacterDone"), [watch, said, unload](const agent::RequestPtr& r) {
                     if (!r || r->id != said->id) return;
                     // Not inside the host's own event: from the event loop.
                     QTimer::singleShot(0, watch->parent(), core::guardedSlot(QStringLiteral("Form6.LockCharacterDone"), unload));
                     // The unload queued above hangs on the host, not on watch, so this deletion
                     // cannot cancel it.
                     watch->deleteLater();
                   }));
  QTimer::singleShot(15000, watch, core::guardedSlot(QStringLiteral("Form6.LockCharacterDone"), [watch, unload] {
                       unload();
                       watch->deleteLater();
                     }));
}

}  // namespace

void LockWindow::unlock() {
  QPointer<LockWindow> self(this);
  // What the unlock needs after its event passes, whatever becomes of the
  // window meanwhile.
  agent::Host* host = characterHost;
  agent::CharacterPtr retiring = lockCharacter;
  const bool loaded = characterLoaded_;
  core::Utilities::showmouse();
  mouseHidden_ = false;
  agent::RequestPtr said;
  if (retiring) said = retiring->speak(QStringLiteral(" Correct Password!"));
  // The timers stop before the event pass below, so that no tick can grab or pin again after the
  // release.
  countdownTimer->stop();
  idleTimer->stop();
  guard_->stop();
  countdownLabel->setText(QStringLiteral("10"));
  passwordBox->setEnabled(false);
  platform::service<platform::InputGrab>().release();
  QCoreApplication::processEvents();
  if (retiring) retiring->listen(false);
  if (self) {
    // From here retireLockCharacter() does the unloading; with the flag cleared, undo() in the
    // destructor cannot cut the sentence off.
    self->characterLoaded_ = false;
    self->lockCharacter.reset();
  }
  if (loaded) retireLockCharacter(host, retiring, said);
  QCoreApplication::processEvents();
  core::appState().VoiceLockActive = false;
  if (self) self->holding_ = false;
  if (character::MainWindow* main = character::mainWindow(); main && main->AgentCharacter) main->AgentCharacter->show();
  // Closed from the event loop, never inside another handler's event pass.
  if (self) QMetaObject::invokeMethod(self, &QWidget::close, Qt::QueuedConnection);
}

// Runs after a load that failed at any stage and from the destructor, so it must also work when
// little or nothing was taken. Each flag falls before its step, and a second call does not repeat
// that step.
void LockWindow::undo() {
  platform::service<platform::InputGrab>().release();
  if (mouseHidden_) {
    mouseHidden_ = false;
    core::Utilities::showmouse();
  }
  idleTimer->stop();
  countdownTimer->stop();
  guard_->stop();
  if (characterLoaded_) {
    characterLoaded_ = false;
    if (lockCharacter) lockCharacter->listen(false);
    if (characterHost && characterHost->character(kLockId)) characterHost->unload(kLockId);
  }
  lockCharacter.reset();
  if (holding_) {
    holding_ = false;
    core::appState().VoiceLockActive = false;
  }
  hide();
}

void LockWindow::closeEvent(QCloseEvent* event) {
  core::guardEvent(QStringLiteral("Form6.Form_Unload(Cancel)"), [&] {
    // Refuses to close until a password was given; the close that unlock() queues passes because
    // unlocked is set by then.
    if (!unlocked) event->ignore();
    else event->accept();
  });
}

void LockWindow::keyPressEvent(QKeyEvent* key) {
  // Keys the password box leaves (Enter, the listening key) and every key
  // while the box is disabled come here.
  core::guardEvent(QStringLiteral("Form6.Form_KeyPress(KeyAscii)"), [&] {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) keyTyped(13);
    // The listening key reaches the lock while it holds the keyboard.
    else if (key->key() == Qt::Key_ScrollLock && !key->isAutoRepeat() && lockCharacter)
      lockCharacter->listen(true);
  });
}

bool LockWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == noticeLine && event->type() == QEvent::MouseButtonPress) {
    noticeClicked();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void provideLockForm() {
  // The constructor does the whole load, so a refused lock comes out of this function as an
  // exception and not as a window.
  core::provideForm(QStringLiteral("Form6"), [] { return new LockWindow; });
}

}  // namespace lock
