// The main window, the Control Panel and their links join the form registry
// before start-up fills it (main() provides a stand-in "Form1" only when no
// real one is provided); the command dispatcher receives the character's
// commands.
#include "character/Form1.h"
#if __has_include("commands/Dispatcher.h")
#include "commands/Dispatcher.h"
#define KELMORI_HAS_DISPATCHER 1
#endif

namespace {

struct CharacterForms {
  CharacterForms() {
    character::provideCharacterForms();
#ifdef KELMORI_HAS_DISPATCHER
    commands::installDispatcher();
#endif
  }
};
const CharacterForms provided;

}  // namespace
