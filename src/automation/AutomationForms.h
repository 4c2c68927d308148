#pragma once
// The macro windows in the form registry: the macro designer "Form18", the
// macro list "Form19" and the macro quick reference "Form21". The program
// calls this once, before start-up fills the registry.
namespace automation {

void provideAutomationForms();

}  // namespace automation
