/*
 * General helpers: starting programs and documents, waiting, file and folder questions, text
 * splitting, and the pointer and window settings. Shell is the most involved: it tries
 * shellExecute first and falls back to startCommandLine, and both find programs through
 * resolveProgram. The pointer counter and the screen saver flag are function-local statics shared
 * by the whole process. Most public functions catch errors only to hand them to passOn with their
 * own name and arguments.
 */
#include "core/Utilities.h"

#include "core/WebAddress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>

#include "core/ErrorTrail.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core::Utilities {
namespace {

// ShellExecute's answers.
constexpr int kStarted = 42;
// The codes for failure must stay at 31 or below and kStarted above it, because Shell tells them
// apart by that limit.
constexpr int kNotFound = 2;
constexpr int kAccessDenied = 5;
constexpr int kNoAssociation = 31;

struct MouseState {
  // Below zero means hidden. overridden records whether the blank cursor is in force now, which
  // can differ from the counter while there is no GUI application.
  int counter = 0;
  bool overridden = false;
};
MouseState& mouse() {
  static MouseState m;
  return m;
}

bool& screenSaverFlag() {
  static bool on = false;
  return on;
}

void applyPointer() {
  MouseState& m = mouse();
  // Without a GUI application only the counter moves; the next hide or show after one exists
  // brings the cursor into line.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  // Qt keeps override cursors on a stack, so the flag ensures one push for one restore; repeated
  // hides would otherwise need as many restores.
  if (m.counter < 0 && !m.overridden) {
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m.overridden = true;
  } else if (m.counter >= 0 && m.overridden) {
    QGuiApplication::restoreOverrideCursor();
    m.overridden = false;
  }
}

TrailValue optionalText(const std::optional<QString>& v) { return v ? TrailValue(*v) : TrailValue(VbMissing{}); }

// A path as stored by the program's settings ("C:\Tools\x.exe") made usable
// here; other paths are kept.
QString usablePath(const QString& path) {
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  // A backslash or a drive letter marks a stored Windows path. Names such as "Zantor.exe" have
  // neither and pass unchanged.
  if (path.contains(u'\\') || drive.match(path).hasMatch()) return platform::localPath(path);
  return path;
}

bool isAddress(const QString& target) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  return scheme.match(target).hasMatch() || target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

bool isProgramFile(const QString& path) {
  const QFileInfo fi(path);
  return fi.isFile() && fi.isExecutable();
}

// The program a name stands for: a path to an executable file, a program
// beside this one or in the program folder ("Zantor.exe" is the program
// Zantor), or one found on the search path. Empty when there is none.
QString resolveProgram(const QString& name) {
  if (name.isEmpty()) return {};
  const QString path = usablePath(name);
  // A name with a folder part is looked for only there, first as given and then without ".exe";
  // the search path is not used.
  if (path.contains(u'/')) {
    if (isProgramFile(path)) return path;
    if (path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) && isProgramFile(path.chopped(4)))
      return path.chopped(4);
    return {};
  }
  // "Zantor.exe" is tried beside this program and on the search path, and only then "Zantor" in
  // the same two places.
  QStringList names{path};
  if (path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) names.append(path.chopped(4));
  for (const QString& n : names) {
    const QString beside = platform::siblingProgram(n);
    if (isProgramFile(beside)) return beside;
    const QString found = QStandardPaths::findExecutable(n);
    if (!found.isEmpty()) return found;
  }
  return {};
}

// A document opens with its associated program. Cartoon scripts open with
// the Zantor beside this program, also where no desktop environment resolves
// the association.
int openDocument(platform::Launcher& launcher, const QString& path) {
  // When Zantor is not there, the script falls through to the ordinary association.
  if (QFileInfo(path).suffix().compare(QStringLiteral("ztk"), Qt::CaseInsensitive) == 0) {
    const QString player = platform::siblingProgram(QStringLiteral("Zantor"));
    if (isProgramFile(player)) return launcher.startProgram(player, {path}) ? kStarted : kAccessDenied;
  }
  return launcher.openDocument(path) ? kStarted : kNoAssociation;
}

// The first start: the file part as a program, a document or an address.
int shellExecute(const QString& file, const QString& params) {
  // An empty name would otherwise reach the path tests; Shell can produce one from a text that
  // begins with two quotes.
  if (file.isEmpty()) return kNotFound;
  platform::Launcher& launcher = platform::service<platform::Launcher>();
  if (isAddress(file)) return launcher.openDocument(file) ? kStarted : kNoAssociation;
  const QString program = resolveProgram(file);
  if (!program.isEmpty())
    return launcher.startProgram(program, splitCommandLine(params)) ? kStarted : kAccessDenied;
  const QString path = usablePath(file);
  // True for folders too, so these are opened as documents.
  if (QFileInfo::exists(path)) return openDocument(launcher, path);
  // Neither a program nor a file: a bare "www..." address opens like a web
  // command.
  if (file.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
    const QString address = webAddressToOpen(file);
    if (!address.isEmpty()) return launcher.openDocument(address) ? kStarted : kNoAssociation;
  }
  return kNotFound;
}

// The second start: Program as a command line. The program is the shortest
// run of leading words that names one (a quoted first word is taken whole).
void startCommandLine(const QString& commandLine) {
  const QString line = commandLine.trimmed();
  if (line.isEmpty()) raise(5, QStringLiteral("Invalid procedure call or argument"));
  QString program;
  QStringList arguments;
  if (line.startsWith(u'"')) {
    QStringList words = splitCommandLine(line);
    // value(0) gives an empty text when there is no word, and resolveProgram answers that with
    // empty.
    program = resolveProgram(words.value(0));
    arguments = words.mid(1);
  } else {
    qsizetype end = 0;
    // Grows the candidate one blank at a time: "/opt/My Tools/run -x" tries "/opt/My" and then
    // "/opt/My Tools/run", which leaves "-x" as the argument. At the end of the line the whole
    // text is tried once and the loop stops.
    while (program.isEmpty() && end < line.size()) {
      end = line.indexOf(u' ', end + 1);
      if (end < 0) end = line.size();
      program = resolveProgram(line.left(end));
      if (!program.isEmpty()) arguments = splitCommandLine(line.mid(end));
    }
  }
  if (program.isEmpty()) {
    // A document whose path holds blanks, given without quotes.
    const QString path = usablePath(line);
    // Only a plain file counts here, and a document that does not open ends in the same error 53
    // as a missing one.
    if (QFileInfo(path).isFile() && openDocument(platform::service<platform::Launcher>(), path) == kStarted) return;
    raise(53, QStringLiteral("File not found"), ENOENT);
  }
  const platform::LaunchResult r = platform::service<platform::Launcher>().startProgram(program, arguments);
  if (!r) raise(75, r.error.isEmpty() ? QStringLiteral("Path/File access error") : r.error);
}

}  // namespace

void WaitMilliseconds(qint64 ms) {
  if (ms <= 0) {
    QCoreApplication::processEvents();
    return;
  }
  QElapsedTimer since;
  since.start();
  // Runs until more than ms has passed, so a round that ends early is followed by another for the
  // rest.
  while (since.elapsed() <= ms) {
    const qint64 left = ms - since.elapsed() + 1;
    // A QEventLoop needs an application object; without one the thread simply sleeps.
    if (!QCoreApplication::instance()) {
      QThread::msleep(static_cast<unsigned long>(left));
      continue;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // QTimer takes an int, so a round is capped at 2^30 ms, about 12 days, and longer waits take
    // several rounds.
    deadline.start(static_cast<int>(std::min<qint64>(left, 1 << 30)));
    loop.exec();
  }
}

void Wait(int TimeToWait) {
  try {
    // Widened before multiplying, because 3,000,000 seconds in milliseconds no longer fit an int.
    // Zero or less handles pending events once and returns.
    WaitMilliseconds(TimeToWait <= 0 ? 0 : static_cast<qint64>(TimeToWait) * 1000);
  } catch (...) {
    passOn(QStringLiteral("Module1.Wait(TimeToWait)"), {TimeToWait});
  }
}

QString UserName() {
  try {
    return platform::service<platform::SystemInfo>().userName();
  } catch (...) {
    // passOn must not return, since no value is given after it; the other functions with a result
    // rely on this as well.
    passOn(QStringLiteral("Module1.UserName"));
  }
}

bool FileExists(const QString& path) {
  try {
    // True means a file that can be opened for reading; a folder or an unreadable file gives
    // false. The set-up's load therefore makes the user's files anew when the existing one cannot
    // be read.
    if (path.isEmpty() || QFileInfo(path).isDir()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    f.close();
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
// Stops at one character so that the root "/" survives; "/a/b//" becomes "/a/b". The set-up passes
// put the Windows folder in front of text that brings its own separator.
QString withoutTrailingSeparator(QString dir) {
  while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
  return dir;
}
}  // namespace

QString GetWindowsDir() {
  try {
    return withoutTrailingSeparator(platform::service<platform::SystemInfo>().windowsDir());
  } catch (...) {
    passOn(QStringLiteral("Module1.GetWindowsDir"));
  }
}

QString GetSystemDir() {
  try {
    return withoutTrailingSeparator(platform::service<platform::SystemInfo>().systemDir());
  } catch (...) {
    passOn(QStringLiteral("Module1.GetSystemDir"));
  }
}

// Changes the caller's Program: a leading quoted part loses its quotes.
int Shell(QString& Program, int ShowCmd, const std::optional<QString>& WorkDir) {
  try {
    QString file;
    if (Program.startsWith(u'"')) {
      const qsizetype close = Program.indexOf(u'"', 1);
      if (close > 0) {
        // For "ab" in quotes followed by -x the closing quote is at 3, so Program becomes ab -x
        // and file its first 2 characters. Without a closing quote the whole text, quote included,
        // is taken as the file.
        Program = Program.mid(1, close - 1) + Program.mid(close + 1);
        file = Program.left(close - 1);
      } else {
        file = Program;
      }
    } else {
      const qsizetype blank = Program.indexOf(u' ');
      file = blank < 0 ? Program : Program.left(blank);
    }
    QString params = Program.mid(file.size());
    while (params.startsWith(u' ')) params.remove(0, 1);

    const int code = shellExecute(file, params);
    if (code > 31) return code;
    // Program has lost its quotes by now, so a path with blanks is found again by the growing
    // search. If this start fails it raises an error; if it works, the caller still gets the first
    // start's code of 31 or below.
    startCommandLine(Program);
    return code;
  } catch (...) {
    passOn(QStringLiteral("Module1.Shell(Program,ShowCmd,WorkDir)"), {Program, ShowCmd, optionalText(WorkDir)});
  }
}

QString sReplace(const QString& SearchLine, const QString& SearchFor, const QString& ReplaceWith) {
  try {
    const qsizetype at = SearchLine.indexOf(SearchFor, 0, Qt::CaseSensitive);
    // An empty SearchFor is found at 0, so without this test ReplaceWith would be put in front of
    // the line.
    if (SearchFor.isEmpty() || at < 0) return SearchLine;
    return SearchLine.left(at) + ReplaceWith + SearchLine.mid(at + SearchFor.size());
  } catch (...) {
    passOn(QStringLiteral("Module1.sReplace(SearchLine,SearchFor,ReplaceWith)"), {SearchLine, SearchFor, ReplaceWith});
  }
}

QStringList SplitNonEmpty(const QString& Text, const QString& Delimiter, int Limit, Qt::CaseSensitivity Compare) {
  QStringList pieces;
  if (Text.isEmpty()) return pieces;
  // An empty delimiter would match without moving forward, and the loop below would not end.
  if (Delimiter.isEmpty()) {
    pieces.append(Text);
    return pieces;
  }
  qsizetype from = 0;
  QStringList all;
  for (;;) {
    // Limit counts pieces before the empty ones are dropped: "a,,b,c" split at commas with Limit 3
    // gives "a", "" and "b,c", of which two are returned. Zero or less means no limit.
    if (Limit > 0 && all.size() == Limit - 1) {
      all.append(Text.mid(from));
      break;
    }
    const qsizetype at = Text.indexOf(Delimiter, from, Compare);
    if (at < 0) {
      all.append(Text.mid(from));
      break;
    }
    all.append(Text.mid(from, at - from));
    from = at + Delimiter.size();
  }
  for (const QString& p : all)
    if (!p.isEmpty()) pieces.append(p);
  return pieces;
}

void hidemouse() {
  try {
    MouseState& m = mouse();
    // Goes down at least once and on until below zero, so one call hides the pointer whatever the
    // counter was: 3 ends at -1, and -1 at -2.
    do {
      --m.counter;
    } while (m.counter >= 0);
    applyPointer();
  } catch (...) {
    passOn(QStringLiteral("Module1.hidemouse"));
  }
}

void showmouse() {
  try {
    MouseState& m = mouse();
    // The mirror of hidemouse: one call shows the pointer again after any number of hides, so -3
    // ends at 0 and 0 at 1.
    do {
      ++m.counter;
    } while (m.counter < 0);
    applyPointer();
  } catch (...) {
    passOn(QStringLiteral("Module1.showmouse"));
  }
}

int mouseDisplayCounter() { return mouse().counter; }

void CenterForm(QWidget* xfrm) {
  try {
    // Raised inside the try so that the error leaves with this function's name; the arguments then
    // carry an empty class name.
    if (!xfrm) raise(91, QStringLiteral("Object variable or With block variable not set"));
    const QScreen* screen = xfrm->screen() ? xfrm->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    // The frame size includes the title bar and borders, so the window as seen is centred.
    const QSize size = xfrm->frameGeometry().size();
    xfrm->move(area.left() + area.width() / 2 - size.width() / 2, area.top() + area.height() / 2 - size.height() / 2);
  } catch (...) {
    passOn(QStringLiteral("Module1.CenterForm(xfrm)"),
           Args::single(ObjectRef(xfrm ? QString::fromLatin1(xfrm->metaObject()->className()) : QString())));
  }
}

int MakeTransparent(QWidget* hwnd, int Perc) {
  try {
    // Out of range is answered with 1, before the null test and without touching the window;
    // success is 0.
    if (Perc < 0 || Perc > 255) return 1;
    if (!hwnd) raise(91, QStringLiteral("Object variable or With block variable not set"));
    // Opacity belongs to top-level windows, so a child widget changes its whole window. 0 is
    // invisible, 128 about half and 255 opaque.
    hwnd->window()->setWindowOpacity(Perc / 255.0);
    return 0;
  } catch (...) {
    passOn(QStringLiteral("Module1.MakeTransparent(hwnd,Perc)"),
           {ObjectRef(hwnd ? QString::fromLatin1(hwnd->metaObject()->className()) : QString()), Perc});
  }
}

void DisableCtrlAltDelete(bool bDisabled) {
  try {
    // Only stores the flag that screenSaverRunning returns.
    screenSaverFlag() = bDisabled;
  } catch (...) {
    passOn(QStringLiteral("Module1.DisableCtrlAltDelete(bDisabled)"), {bDisabled});
  }
}

bool screenSaverRunning() { return screenSaverFlag(); }

QStringList splitCommandLine(const QString& text) {
  QStringList out;
  QString current;
  bool inQuotes = false;
  // Tells an empty quoted argument from no argument: two quotes alone give an empty entry, while a
  // run of blanks gives none. Quotes may also stand inside a word, so a"b c"d becomes ab cd, and
  // an unclosed quote runs to the end.
  bool any = false;
  for (const QChar c : text) {
    if (c == u'"') {
      inQuotes = !inQuotes;
      any = true;
    } else if ((c == u' ' || c == u'\t') && !inQuotes) {
      if (any) out.append(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) out.append(current);
  return out;
}

}  // namespace core::Utilities
