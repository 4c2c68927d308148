#pragma once
// Registration of the program's components.
//
// No foreign library is ever loaded or run. The two components the program
// registers are known by their file names and registered by the program
// itself:
// - "kelmoritm.dll", the file manager's context-menu item "Add To Zedod
//   Ovudedudo" for any file, which starts kelmori with the chosen file's path:
//   in the file managers' own action formats and in "Open With"
//   (platform::installFileManagerActions);
// - "LexiconControl.dll", the lexicon control: recorded as registered.
// Any other file cannot be registered: 1 when it is missing or no library,
// 2 for a library (it offers no entry this program could run).
#include <QString>
#include <cstdint>

namespace core {

class ComponentRegistration {
 public:
  // The status: 7 empty name, 1 missing or not loadable, 2 no registration
  // entry, 4 registered; any other value is the number of an unexpected
  // error. Never raises an error.
  std::int32_t Register(const QString& sFileName);
};

// Where the "Open With" entry is installed, and the registry value that
// records the lexicon control.
QString contextMenuEntryPath();
inline const QString kComponentsKey = QStringLiteral("Software\\kelmori\\Components");

}  // namespace core
