// Puts the record editors where the program finds them: the form registry
// and the main window's duplicate repair.
#include "editors/EditorForms.h"

#include <QPointer>

#include "character/MainWindow.h"
#include "core/FormRegistry.h"
#include "editors/ContactEditor.h"
#include "editors/ReplyEditor.h"
#include "editors/CartoonScriptEditor.h"
#include "editors/MouseScriptEditor.h"
#include "editors/MacroEditor.h"
#include "editors/KeySendingHelpWindow.h"
#include "editors/KeystrokeEditor.h"
#include "editors/ProgramEditor.h"
#include "editors/WebSiteEditor.h"

namespace editors {

namespace {

// Registers a factory for one editor class. The window is created and loaded when the factory
// runs, not when it is registered.
template <class W>
void provide(const char* name) {
  core::provideForm(QString::fromLatin1(name), [] {
    auto* w = new W;
    // Loading may end with the window deleted. The guard then turns null, so the caller gets a
    // null pointer instead of a dangling one.
    QPointer<RecordEditor> guard(w);
    w->load();
    return guard.data();
  });
}

}  // namespace

// Each name here must equal the window name in that editor's row of the kinds table. The help
// window has no record to load, so it bypasses the template.
void provideEditorForms() {
  provide<ProgramEditor>("Form7");
  provide<KeystrokeEditor>("Form8");
  provide<WebSiteEditor>("Form9");
  provide<ContactEditor>("Form10");
  provide<ReplyEditor>("Form11");
  provide<CartoonScriptEditor>("Form12");
  provide<MouseScriptEditor>("Form16");
  provide<MacroEditor>("Form20");
  core::provideForm(QStringLiteral("Form23"), [] { return new KeySendingHelpWindow; });
  character::MainWindow::services().deleteRecord = &deleteForRepair;
}

}  // namespace editors
