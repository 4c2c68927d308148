// Puts the macro windows where the program finds them by name.
#include "automation/AutomationForms.h"

#include <QPointer>

#include "automation/Form18.h"
#include "automation/Form19.h"
#include "automation/Form21.h"
#include "core/FormRegistry.h"

namespace automation {

void provideAutomationForms() {
  core::provideForm(QStringLiteral("Form18"), [] {
    // A list that cannot be filled goes to the opener; the window goes too.
    auto* w = new Form18;
    try {
      w->addthelistcom();
    } catch (...) {
      delete w;
      throw;
    }
    return w;
  });
  core::provideForm(QStringLiteral("Form19"), [] {
    auto* w = new Form19;
    w->Form_Load();
    return w;
  });
  core::provideForm(QStringLiteral("Form21"), [] { return new Form21; });
}

}  // namespace automation
