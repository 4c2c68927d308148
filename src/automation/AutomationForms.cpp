// Puts the macro windows where the program finds them by name.
#include "automation/AutomationForms.h"

#include <QPointer>

#include "automation/DictationKeyEditor.h"
#include "automation/MacroDesigner.h"
#include "automation/MacroListWindow.h"
#include "automation/MacroReferenceWindow.h"
#include "core/FormRegistry.h"

namespace automation {

void provideAutomationForms() {
  core::provideForm(QStringLiteral("Form18"), [] {
    // A list that cannot be filled goes to the opener; the window goes too.
    auto* w = new MacroDesigner;
    try {
      w->fillLists();
    } catch (...) {
      delete w;
      throw;
    }
    return w;
  });
  core::provideForm(QStringLiteral("Form19"), [] {
    auto* w = new MacroListWindow;
    w->load();
    return w;
  });
  core::provideForm(QStringLiteral("Form21"), [] { return new MacroReferenceWindow; });
  core::provideForm(QStringLiteral("Form13"), [] {
    auto* w = new DictationKeyAdder;
    w->load();
    return w;
  });
  core::provideForm(QStringLiteral("Form14"), [] {
    auto* w = new DictationKeyChanger;
    w->load();
    return w;
  });
  core::provideForm(QStringLiteral("Form22"), [] { return new DictationKeyHelpWindow; });
}

}  // namespace automation
