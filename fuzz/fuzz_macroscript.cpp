// Macro scripts: any text cut into steps (parse only, nothing runs). Each
// step composed again must give the same step back.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "commands/MacroScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const commands::MacroStep& step : commands::parseMacroScript(script)) {
    if (step.argument.contains(u'#')) __builtin_trap();
    QString stored;
    try {
      stored = commands::composeMacroStep(step.op, step.argument);
    } catch (...) {
      continue;  // a line break in the argument: refused, as it should be
    }
    const auto again = commands::parseMacroScript(stored);
    if (again.size() != 1 || !(again.front() == step)) __builtin_trap();
  }
  return 0;
}
