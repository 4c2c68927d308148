// The window walk seam of test builds (see FormWalk.h).
#include "core/FormWalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include "core/AppState.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"

namespace core {

#if defined(KELMORI_TEST_SEAMS) && KELMORI_TEST_SEAMS
namespace {

// QSaveFile writes to a temporary file and puts it in place at commit, so a test polling the
// folder can't read half an answer. If the file can't be opened, nothing is written.
void writeWhole(const QString& path, const QString& text) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(text.toUtf8());
  f.commit();
}

struct Walk {
  QDir folder;
  QList<QPointer<QWidget>> before;  // open when the walk began: never closed by it
  QPointer<QWidget> opened;
  bool listed = false;
  bool busy = false;  // a window's load may wait in a nested event loop

  bool openBefore(QWidget* w) const {
    for (const QPointer<QWidget>& p : before)
      if (p == w) return true;
    return false;
  }

  // A tick that arrives while an earlier one waits in a nested event loop returns at once. Done
  // clears busy on every way out, exceptions included.
  void tick() {
    if (busy) return;
    busy = true;
    struct Done {
      bool& b;
      ~Done() { b = false; }
    } done{busy};
    step();
  }

  void step() {
    if (!listed) {
      // Until start-up is complete each tick ends here, so the snapshot in before includes the
      // windows that start-up opened.
      if (!formRegistryFilled() || !appState().MainWindowLoaded) return;
      before = loadedWindows();
      QString list;
      for (const QString& n : formNames())
        list += n + (formProvided(n) ? QStringLiteral("\tbuilt\n") : QStringLiteral("\tplaceholder\n"));
      writeWhole(folder.filePath(QStringLiteral("forms.txt")), list);
      listed = true;
    }
    QFile request(folder.filePath(QStringLiteral("open.txt")));
    if (!request.exists() || !request.open(QIODevice::ReadOnly)) return;
    const QString name = QString::fromUtf8(request.readAll()).trimmed();
    request.close();
    // Removed before the window opens, so that one request is not served again by the next tick.
    request.remove();
    // A request may name a window that was already open, and opened then points to it; the check
    // keeps that window from being closed at the next request.
    if (opened && !openBefore(opened)) opened->close();
    QString answer;
    try {
      loadForm(name);
      // Null here means the window closed itself while loading or showing, which is answered as
      // "closed".
      opened = loadedForm(name);
      answer = opened ? name + QStringLiteral("\topen\t") + opened->windowTitle() : name + QStringLiteral("\tclosed");
    } catch (const TrailError& e) {
      answer = name + QStringLiteral("\tfailed\t") + e.description;
    } catch (const std::exception& e) {
      answer = name + QStringLiteral("\tfailed\t") + QString::fromUtf8(e.what());
    }
    writeWhole(folder.filePath(QStringLiteral("opened.txt")), answer + u'\n');
  }
};

}  // namespace

void startFormWalk() {
  const QString folder = qEnvironmentVariable("KELMORI_FORM_WALK");
  if (folder.isEmpty() || !QCoreApplication::instance()) return;
  // Set only after the checks above, so a call made before the application object exists doesn't
  // block a later one.
  static bool started = false;
  if (started) return;
  started = true;
  auto* walk = new Walk{QDir(folder), {}, {}, false};
  auto* timer = new QTimer(qApp);
  timer->setInterval(200);
  QObject::connect(timer, &QTimer::timeout, timer, guardedSlot(QStringLiteral("FormWalk.tick"), [walk] { walk->tick(); }));
  // The timer belongs to the application object, and the walk is freed with the timer whose ticks
  // use it.
  QObject::connect(timer, &QObject::destroyed, [walk] { delete walk; });
  timer->start();
}
#else
void startFormWalk() {}
#endif

}  // namespace core
