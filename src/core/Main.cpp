#include "core/Main.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>

#include "core/AppState.h"
#include "core/EventGuard.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "core/FormWalk.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "core/PasswordScrambler.h"
#include "core/SettingsRepair.h"
#include "core/HandOverMonitor.h"
#include "core/SetupWindow.h"
#include "core/SplashWindow.h"
#include "core/ToastWindow.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/InstanceChannel.h"
#include "platform/Launcher.h"
#include "platform/PasswordHash.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core {

QWidget* loadFormUnfilled(const QString& name);  // FormRegistry.cpp

namespace {

platform::InstanceChannel& channel() { return platform::service<platform::InstanceChannel>(); }

void yieldOnce() { QCoreApplication::processEvents(); }

// The exit code of a start that runme ended: 1 (the start failed and the
// user was told why).
int& startExitCode() {
  static int code = 0;
  return code;
}

// A start that failed: the user is told the error; the exit code.
int tellStartError() {
  const TrailError e = currentError();
  platform::service<platform::Dialogs>().message(e.description, platform::kAppTitle, platform::Buttons::Ok,
                                                 platform::Icon::Critical);
  return 1;
}

// Set once the first start's post-installer has ended: the start goes on
// even when it could not record the installation (it runs again next time).
bool& postInstallerEnded() {
  static bool ended = false;
  return ended;
}

// The core's own windows.
void provideCoreForms() {
  if (!formProvided(QStringLiteral("frmsetup"))) provideForm(QStringLiteral("frmsetup"), [] { return new SetupWindow; });
  if (!formProvided(QStringLiteral("Form2"))) provideForm(QStringLiteral("Form2"), [] { return new SplashWindow; });
  if (!formProvided(QStringLiteral("frmCallList")))
    provideForm(QStringLiteral("frmCallList"), [] { return new HandOverMonitor; });
  if (!formProvided(QStringLiteral("frmAlert6"))) provideForm(QStringLiteral("frmAlert6"), [] { return new ToastWindow; });
}

// "update.new" replaces "update" in one step, ready to run.
void installNewUpdater(const QString& from, const QString& to) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  if (::rename(src.constData(), dst.constData()) != 0)
    raise(75, QStringLiteral("Path/File access error: cannot replace %1 with %2 (%3)")
                  .arg(to, from, QString::fromLocal8Bit(std::strerror(errno))),
          static_cast<std::uint32_t>(errno));
  struct stat st {};
  if (::stat(dst.constData(), &st) == 0) {
    // Executable wherever it is readable.
    const mode_t exec = ((st.st_mode & S_IRUSR) ? S_IXUSR : 0) | ((st.st_mode & S_IRGRP) ? S_IXGRP : 0) |
                        ((st.st_mode & S_IROTH) ? S_IXOTH : 0);
    ::chmod(dst.constData(), st.st_mode | exec);
  }
}

}  // namespace

QString& HandOverText() {
  static QString text;
  return text;
}

QString buildHandOverText(const QStringList& arguments) {
  const QString when = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
  QString safeWhen = when;
  safeWhen.replace(u'\t', u' ');
  return QString::number(QCoreApplication::applicationPid()) + u'\t' + safeWhen + u'\t' + arguments.join(u' ');
}

QString handOverPath(const QString& text) {
  const qsizetype first = text.indexOf(u'\t');
  if (first < 0) return {};
  const qsizetype second = text.indexOf(u'\t', first + 1);
  if (second < 0) return {};
  return text.mid(second + 1);
}

bool WeAreAlone(const QString& sMutex) {
  return guarded(QStringLiteral("Module1.WeAreAlone(sMutex)"), [&] { return Args::single(sMutex); }, [&] {
    try {
      return channel().acquire(sMutex);
    } catch (const std::exception& e) {
      raise(70, QStringLiteral("Permission denied: %1").arg(QString::fromLocal8Bit(e.what())));
    }
  });
}

void HookAdd() {
  guarded(QStringLiteral("Module1.HookAdd"), [] { return Args{}; }, [] {
    if (!channel().holds()) return;  // a later start never takes hand-overs
    if (!channel().listen([](const QByteArray& data) {
          guardEvent(QStringLiteral("Module1.HookHandle"), [&] { HookHandle(data); });
        }))
      raise(70, QStringLiteral("Permission denied: the hand-over socket cannot be opened"));
  });
}

void HookRemove() {
  guarded(QStringLiteral("Module1.HookRemove"), [] { return Args{}; }, [] { channel().stopListening(); });
}

void EndApp() {
  guarded(QStringLiteral("Module1.EndApp"), [] { return Args{}; }, [] { channel().release(); });
}

bool checkControlPanelPassword(const QString& typed) {
  platform::IniFile ini(appState().SettingsPath);
  const QString stored = ini.read(QStringLiteral("Setup"), QStringLiteral("sysklpass"));
  if (platform::isPasswordHash(stored)) return platform::verifyPassword(stored, typed);
  bool match = typed == stored;
  if (!match) {
    try {
      match = typed == PasswordScrambler::EnigmaDecrypt(stored);
    } catch (...) {
      match = false;
    }
  }
  if (match) {
    try {
      ini.write(QStringLiteral("Setup"), QStringLiteral("sysklpass"), platform::hashPassword(typed));
    } catch (...) {
      // The old form stays; it is replaced at the next success.
    }
  }
  return match;
}

namespace {

// The Control Panel password prompt is open (one at a time, whoever asks).
bool gPasswordPromptOpen = false;
// The hand-over's Control Panel step is queued, running, or waiting for a
// prompt to be answered. Hand-overs that come meanwhile only leave their
// path in FileToAdd: the step in progress shows the latest one.
bool gHandOverQueued = false;
bool gHandOverBusy = false;
bool gHandOverWaiting = false;

const QString kHookHandleLabel = QStringLiteral("Module1.HookHandle(hwnd,lngMsg,wParam,lParam)");

void queueHandOverStep();

// Shows the handed-over path on the Control Panel's programs page, asking
// for the password first when the panel is not open. `merged`: the step
// waited for a prompt that has now been answered; it opens nothing itself.
void showHandOverInPanel(bool merged) {
  AppState& s = appState();
  QPointer<QWidget> panel = loadedForm(QStringLiteral("frmOptions"));
  if (!(panel && panel->isVisible())) {
    if (merged) return;  // the answer it waited for did not open the panel
    platform::IniFile ini(s.SettingsPath);
    if (ini.read(QStringLiteral("Setup"), QStringLiteral("sysklpassenabled")) == QLatin1String("1") &&
        !askControlPanelPassword())
      return;
    loadForm(QStringLiteral("frmOptions"));
    panel = loadedForm(QStringLiteral("frmOptions"));
    if (!panel) return;
  }
  // Open but minimised: brought back.
  if (panel->isMinimized()) panel->setWindowState(panel->windowState() & ~Qt::WindowMinimized);
  for (const char* frame : {"FrameAdvanced", "FrameCartoon", "FrameDatabase", "FrameDictation", "FrameKey",
                            "FrameSpeak", "FrameWeb", "FrameSetup", "FrameMouse"}) {
    if (QWidget* f = panel->findChild<QWidget*>(QString::fromLatin1(frame))) f->hide();
  }
  if (QWidget* f = panel->findChild<QWidget*>(QStringLiteral("FramePrograms"))) {
    f->show();
    f->repaint();
  }
  if (auto* box = panel->findChild<QLineEdit*>(QStringLiteral("Text3"))) box->setText(s.FileToAdd);
  panel->raise();
  panel->activateWindow();
  panel->setFocus();
}

void runHandOverStep() {
  gHandOverQueued = false;
  if (gHandOverBusy || gPasswordPromptOpen) {
    gHandOverWaiting = true;  // taken up again when that ends
    return;
  }
  const bool merged = std::exchange(gHandOverWaiting, false);
  gHandOverBusy = true;
  const auto done = qScopeGuard([] {
    gHandOverBusy = false;
    if (gHandOverWaiting && !gPasswordPromptOpen) queueHandOverStep();
  });
  handled(kHookHandleLabel, [] { return Args{0, 74, 0, 0}; }, [&] { showHandOverInPanel(merged); });
}

// The step runs from the event loop, never inside the socket's handler; at
// most one is queued at a time.
void queueHandOverStep() {
  if (gHandOverQueued) return;
  gHandOverQueued = true;
  QTimer::singleShot(0, QCoreApplication::instance(), guardedSlot(kHookHandleLabel, [] { runHandOverStep(); }));
}

}  // namespace

bool askControlPanelPassword() {
  // One prompt at a time: while one is open, another request is answered
  // "no" at once (the open prompt stands for it; a hand-over waits for it).
  if (gPasswordPromptOpen) return false;
  gPasswordPromptOpen = true;
  const auto closed = qScopeGuard([] {
    gPasswordPromptOpen = false;
    if (gHandOverWaiting && !gHandOverBusy) queueHandOverStep();
  });
  const std::optional<QString> typed = platform::service<platform::Dialogs>().input(
      QStringLiteral("Enter Control Panel Password"), QStringLiteral("Password Protected"), QString(), true);
  if (!typed) return false;
  return checkControlPanelPassword(*typed);
}

void HookHandle(const QByteArray& data) {
  // Runs inside the socket's event: it only takes the text in. The Control
  // Panel step (which may ask for the password) is queued to the event loop.
  handled(kHookHandleLabel, [] { return Args{0, 74, 0, 0}; }, [&] {
    QString text = QString::fromUtf8(data);
    if (const qsizetype zero = text.indexOf(QChar(0)); zero >= 0) text.truncate(zero);
    HandOverText() = text;
    if (auto* list = dynamic_cast<HandOverMonitor*>(loadedForm(QStringLiteral("frmCallList")))) {
      try {
        list->addCall(text);
      } catch (...) {
      }
    }
    const QString path = handOverPath(text);
    if (path.isEmpty()) return;
    AppState& s = appState();
    s.FileToAdd = path;
    s.FileToAddPending = true;
    // Until the Control Panel is part of the program the path waits in
    // FileToAdd for it.
    if (!formProvided(QStringLiteral("frmOptions"))) return;
    queueHandOverStep();
  });
}

bool runme() {
  return guarded(QStringLiteral("Module1.runme"), [] { return Args{}; }, [] {
    AppState& s = appState();
    s.CharacterReload = false;
    s.AutoDeletePending = QString();
    if (!postInstallerEnded() && !Utilities::FileExists(platform::programFile(QStringLiteral("install.dat")))) {
      // The user's first start: the post-installer records the user, and
      // when it has ended (having told the user of anything that went
      // wrong) the start goes on from here, all in one go. The window's
      // thread does not wait for it meanwhile.
      const QString program = platform::programPath(QStringLiteral("klinstall"));
      const platform::LaunchResult started = platform::service<platform::Launcher>().startProgramThen(
          program, {}, [](const platform::WaitResult&) {
            postInstallerEnded() = true;
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
              try {
                if (!runme()) QCoreApplication::exit(startExitCode());
              } catch (...) {
                QCoreApplication::exit(tellStartError());
              }
            });
          });
      if (!started) raise(53, started.error);
      return true;
    }
    const QString newUpdater = platform::programFile(QStringLiteral("update.new"));
    if (Utilities::FileExists(newUpdater)) {
      installNewUpdater(newUpdater, platform::programFile(QStringLiteral("update")));
      yieldOnce();
      Utilities::Wait(3);
    }
    yieldOnce();
    s.SettingsPath = platform::programFile(QStringLiteral("kelmori.ini"));
    s.SettingsPath2 = s.SettingsPath;
    // A writer killed in the middle of a write leaves its temporary file
    // (which may hold a secret); no other writer of ours runs yet.
    platform::IniFile::removeLeftovers(s.SettingsPath);
    // A settings file that cannot be used gives way to the factory settings;
    // when even that fails the user has been told why and the start ends.
    if (!repairSettingsFileAtStart(s.SettingsPath)) {
      startExitCode() = 1;
      return false;
    }
    // Numbers out of their range are brought into it (and recorded once:
    // the file keeps the corrected values).
    handled(QStringLiteral("Module1.correctSettingValues"), [&] {
      recordSettingCorrections(QStringLiteral("Settings brought into range at start: ") + s.SettingsPath,
                               correctSettingValues(s.SettingsPath));
    });
    provideCoreForms();
    fillFormRegistry();
    startFormWalk();
    hideForm(QStringLiteral("frmsetup"));
    return true;
  });
}

std::optional<int> Main(const QStringList& arguments) {
  installEventGuard();
  // A start of its own: an earlier start's post-installer counts for nothing.
  postInstallerEnded() = false;
  try {
    return guarded(QStringLiteral("Module1.Main"), [] { return Args{}; }, [&]() -> std::optional<int> {
      Language::LOAD_LANGUAGE_FILE();
      HandOverText() = buildHandOverText(arguments);
      if (!WeAreAlone(kMutexName)) {
        const auto result = channel().send(kMutexName, HandOverText().toUtf8(), kHandOverWaitMs);
        if (result == platform::InstanceChannel::SendResult::NoReceiver)
          platform::service<platform::Dialogs>().message(QStringLiteral("No Window"), platform::kAppTitle,
                                                         platform::Buttons::Ok);
        return 0;
      }
      provideCoreForms();
      auto* receiver = dynamic_cast<HandOverMonitor*>(loadFormUnfilled(QStringLiteral("frmCallList")));
      if (receiver) receiver->addCall(HandOverText());
      const QString path = handOverPath(HandOverText());
      if (!path.isEmpty()) {
        appState().FileToAdd = path;
        appState().FileToAddPending = true;
      }
      if (!runme()) return startExitCode();
      return std::nullopt;
    });
  } catch (...) {
    return tellStartError();
  }
}

}  // namespace core
