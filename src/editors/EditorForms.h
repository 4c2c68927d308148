#pragma once
// The record editors in the form registry ("Form7", "Form8", "Form9",
// "Form10", "Form11", "Form12", "Form16", "Form20"; the keystroke help
// "Form23"), and the duplicate repair of registration routed through the
// owning editor's delete procedure
// (character::MainWindow::services().deleteRecord). The program calls this once,
// before start-up fills the registry.
namespace editors {

void provideEditorForms();

}  // namespace editors
