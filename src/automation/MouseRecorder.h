#pragma once
// Puts the mouse recorder where the program finds it: "Form15" in the form
// registry, and the voice command engine's mouse hooks (playmouse, startrec,
// stoprec in commands::engineServices()). The program calls this once,
// before start-up fills the registry.
namespace automation {

void installMouseRecorder();

}  // namespace automation
