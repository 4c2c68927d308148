#pragma once
// The windows of this folder in the form registry: the macro designer
// "Form18", the macro list "Form19", the macro quick reference "Form21", the
// dictation key add and change windows "Form13" and "Form14" and their help
// "Form22". The program calls this once, before start-up fills the registry.
namespace automation {

void provideAutomationForms();

}  // namespace automation
