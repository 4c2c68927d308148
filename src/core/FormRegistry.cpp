/*
 * Creates the program's windows by name on first use and keeps track of those still alive.
 * provideForm stores a factory under a lower-case key; load() runs it, remembers the window in a
 * QPointer and hands it to noteLoadedWindow, whose order CloseAll later walks backwards.
 * formObject, loadForm and hideForm reach load() through guarded(), so that a failure is recorded
 * before it goes on to the caller. They raise an error until fillFormRegistry has run, while
 * loadFormUnfilled skips that condition.
 */
#include "core/FormRegistry.h"

#include <QApplication>
#include <QHash>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "core/AppState.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"

namespace core {
namespace {

// window turns null by itself when the widget is destroyed, so the next load calls the factory
// again.
struct Entry {
  FormFactory factory;
  QPointer<QWidget> window;
  bool loading = false;
};

struct Registry {
  QHash<QString, Entry> entries;  // key: the name in lower case
  bool filled = false;
  QList<QPointer<QWidget>> loadOrder;
  std::function<void()> endHook;
};

Registry& reg() {
  static Registry r;
  return r;
}

QString key(const QString& name) { return name.toLower(); }

// Returns null for an unknown name. A known name gets an empty entry on its first lookup, even
// from loadedForm. The pointer leads into the hash, and a later insertion can move the entries, so
// don't hold it across code that may look up another name.
Entry* entryOf(const QString& name) {
  auto it = reg().entries.find(key(name));
  if (it == reg().entries.end()) {
    if (!formNames().contains(name, Qt::CaseInsensitive) && !directFormNames().contains(name, Qt::CaseInsensitive))
      return nullptr;
    it = reg().entries.insert(key(name), Entry{});
  }
  return &it.value();
}

// The window of a registered name, loaded when needed.
QWidget* load(const QString& name, bool mustBeFilled) {
  Entry* e = entryOf(name);
  if (!e || (mustBeFilled && !reg().filled))
    raise(5, QStringLiteral("Invalid procedure call or argument: no window is registered as \"%1\"").arg(name));
  if (e->window) return e->window;
  if (!e->factory)
    raise(5, QStringLiteral("Invalid procedure call or argument: the window \"%1\" is not part of this build").arg(name));
  // A factory may itself ask for the window it is building; this turns such a request into error 5
  // instead of running the factory a second time.
  if (e->loading)
    raise(5, QStringLiteral("Invalid procedure call or argument: the window \"%1\" is still loading").arg(name));
  e->loading = true;
  QWidget* w = nullptr;
  try {
    w = e->factory();
  } catch (...) {
    // Without this reset, each later attempt to open the window would fail as still loading.
    entryOf(name)->loading = false;
    throw;
  }
  // Looked up afresh because the factory may have added entries for other windows and so moved
  // this one.
  e = entryOf(name);
  e->loading = false;
  if (!w) return nullptr;  // its load event unloaded it again
  // A window that has not named itself gets the listed spelling, whatever case the caller used: a
  // request for "FORM2" gives "Form2".
  if (w->objectName().isEmpty()) {
    for (const QStringList* names : {&formNames(), &directFormNames()})
      for (const QString& n : *names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) w->setObjectName(n);
  }
  // Closing must destroy the window, since that is what clears the entry and lets the name load
  // afresh.
  w->setAttribute(Qt::WA_DeleteOnClose, true);
  e->window = w;
  noteLoadedWindow(w);
  return w;
}

}  // namespace

const QStringList& formNames() {
  static const QStringList names = {
      QStringLiteral("frmsetup"), QStringLiteral("Form2"),     QStringLiteral("Form1"),
      QStringLiteral("Dialog"),   QStringLiteral("frmAbout"),  QStringLiteral("frmCallList"),
      QStringLiteral("frm_Menu3"), QStringLiteral("Form16"),   QStringLiteral("Form15"),
      QStringLiteral("Form14"),   QStringLiteral("Form13"),    QStringLiteral("Form12"),
      QStringLiteral("Form11"),   QStringLiteral("Form10"),    QStringLiteral("Form9"),
      QStringLiteral("Form8"),    QStringLiteral("Form7"),     QStringLiteral("Form6"),
      QStringLiteral("Form3"),    QStringLiteral("Form4"),     QStringLiteral("Form5"),
      QStringLiteral("Form17"),   QStringLiteral("frmOptions"), QStringLiteral("Form18"),
      QStringLiteral("Form19"),   QStringLiteral("Form20"),    QStringLiteral("Form21"),
      QStringLiteral("Form22"),   QStringLiteral("Form23"),    QStringLiteral("frmAlert6"),
  };
  return names;
}

const QStringList& directFormNames() {
  static const QStringList names = {QStringLiteral("frmMain")};
  return names;
}

// A new factory takes effect at the next load; a window already loaded stays as it is.
bool provideForm(const QString& name, FormFactory factory) {
  Entry* e = entryOf(name);
  if (!e) return false;
  e->factory = std::move(factory);
  return true;
}

bool formProvided(const QString& name) {
  Entry* e = entryOf(name);
  return e && e->factory;
}

// Entries that already hold a factory are kept, so providers can run before this step.
void fillFormRegistry() {
  for (const QString& n : formNames()) entryOf(n);
  reg().filled = true;
}

bool formRegistryFilled() { return reg().filled; }

QWidget* loadedForm(const QString& name) {
  Entry* e = entryOf(name);
  return e ? e->window.data() : nullptr;
}

QWidget* formObject(const QString& name) {
  return guarded(QStringLiteral("Module1.hideForm(strFormName)"), [&] { return Args::single(name); },
                 [&] { return load(name, true); });
}

void loadForm(const QString& strFormName) {
  guarded(QStringLiteral("Module1.loadForm(strFormName)"), [&] { return Args::single(strFormName); }, [&] {
    QPointer<QWidget> w = load(strFormName, true);
    if (!w) return;  // unloaded by its own load event
    w->show();
    // Showing runs event handlers that may close and delete the window, so the pointer is tested
    // again before use.
    if (w) {
      w->raise();
      w->activateWindow();
    }
  });
}

void hideForm(const QString& strFormName) {
  guarded(QStringLiteral("Module1.hideForm(strFormName)"), [&] { return Args::single(strFormName); }, [&] {
    QPointer<QWidget> w = load(strFormName, true);
    if (w) w->hide();
  });
}

// Main's receiver window loads before the registry is filled.
QWidget* loadFormUnfilled(const QString& name) { return load(name, false); }

void noteLoadedWindow(QWidget* window) {
  if (!window) return;
  auto& order = reg().loadOrder;
  // Destroyed windows are dropped here, and one already listed keeps its first position.
  order.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
  for (const auto& p : order)
    if (p == window) return;
  order.append(window);
}

QList<QPointer<QWidget>> loadedWindows() {
  QList<QPointer<QWidget>> alive;
  for (const auto& p : reg().loadOrder)
    if (p) alive.append(p);
  return alive;
}

void CloseAll() {
  if (appState().Quitting) {
    QList<QPointer<QWidget>> windows = loadedWindows();
    // Walks a copy, so windows going away don't disturb the index: with three windows, n runs 3,
    // 2, 1 and reads positions 2, 1, 0.
    for (qsizetype n = windows.size(); n > 0; --n) {
      QPointer<QWidget> w = windows.at(n - 1);
      // Closing one window may have destroyed another that comes later in the walk.
      if (!w) continue;
      try {
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->close();
      } catch (...) {
      }
    }
    // Top-level windows that never joined the list.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isWindow() && w->isVisible()) {
        try {
          w->close();
        } catch (...) {
        }
      }
    }
    // The program ends once the running handlers have returned.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    return;
  }
  // Each step has its own try block, so a failing EndApp still lets HookRemove and EndProcess run.
  try {
    EndApp();
  } catch (...) {
  }
  try {
    HookRemove();
  } catch (...) {
  }
  EndProcess();
}

void EndProcess() {
  if (reg().endHook) {
    reg().endHook();
    // The function must not return, so with a hook set it throws number 0 to unwind the caller.
    throw TrailError(0, QStringLiteral("EndProcess"));  // tests: leave the caller like an ended process
  }
  // _exit does not flush stdio buffers, so pending output is written out first.
  std::fflush(nullptr);
  ::_exit(1);
}

// The end-process hook is not cleared here; setEndProcessHook with an empty function does that.
void resetFormRegistryForTests() {
  for (auto& e : reg().entries)
    if (e.window) delete e.window.data();
  reg().entries.clear();
  reg().filled = false;
  reg().loadOrder.clear();
}

void setEndProcessHook(std::function<void()> hook) { reg().endHook = std::move(hook); }

}  // namespace core
