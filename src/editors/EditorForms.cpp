// Puts the record editors where the program finds them: the form registry
// and the main window's duplicate repair.
#include "editors/EditorForms.h"

#include <QPointer>

#include "character/Form1.h"
#include "core/FormRegistry.h"
#include "editors/Form10.h"
#include "editors/Form11.h"
#include "editors/Form12.h"
#include "editors/Form16.h"
#include "editors/Form20.h"
#include "editors/Form23.h"
#include "editors/Form8.h"
#include "editors/Form7.h"
#include "editors/Form9.h"

namespace editors {

namespace {

template <class W>
void provide(const char* name) {
  core::provideForm(QString::fromLatin1(name), [] {
    auto* w = new W;
    QPointer<RecordEditor> guard(w);
    w->Form_Load();
    return guard.data();
  });
}

}  // namespace

void provideEditorForms() {
  provide<Form7>("Form7");
  provide<Form8>("Form8");
  provide<Form9>("Form9");
  provide<Form10>("Form10");
  provide<Form11>("Form11");
  provide<Form12>("Form12");
  provide<Form16>("Form16");
  provide<Form20>("Form20");
  core::provideForm(QStringLiteral("Form23"), [] { return new Form23; });
  character::Form1::services().deleteRecord = &deleteForRepair;
}

}  // namespace editors
