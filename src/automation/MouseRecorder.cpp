// The mouse recorder's window and the engine's mouse hooks.
#include "automation/MouseRecorder.h"

#include <QPointer>

#include "automation/MouseRecorderWindow.h"
#include "commands/Dispatcher.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"

namespace automation {

namespace {

// The recorder window, loaded hidden first when it is not loaded.
MouseRecorderWindow& recorder() {
  auto* w = core::formAs<MouseRecorderWindow>(QStringLiteral("Form15"));
  if (!w) core::raise(91, QStringLiteral("Object variable or With block variable not set: Form15"));
  return *w;
}

}  // namespace

void installMouseRecorder() {
  core::provideForm(QStringLiteral("Form15"), [] {
    auto* w = new MouseRecorderWindow;
    QPointer<MouseRecorderWindow> guard(w);
    w->load();
    return static_cast<QWidget*>(guard.data());
  });
  commands::EngineServices& engine = commands::engineServices();
  engine.playmouse = [](const QString& themfile) { recorder().playmouse(themfile); };
  engine.startrec = [] { recorder().startrec(); };
  engine.stoprec = [] { recorder().stoprec(); };
}

}  // namespace automation
