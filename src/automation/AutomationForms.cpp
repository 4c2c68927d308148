// Puts the macro windows where the program finds them by name.
#include "automation/AutomationForms.h"

#include <QPointer>

#include "automation/DictationKeyEditor.h"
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
  core::provideForm(QStringLiteral("Form13"), [] {
    auto* w = new Form13;
    w->Form_Load();
    return w;
  });
  core::provideForm(QStringLiteral("Form14"), [] {
    auto* w = new Form14;
    w->Form_Load();
    return w;
  });
  core::provideForm(QStringLiteral("Form22"), [] { return new Form22; });
}

}  // namespace automation
