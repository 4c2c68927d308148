// Cartoon scripts (".ztk"): any bytes read as a script by the editor and by
// the player. The editor takes every file; what the player takes it takes
// with the editor's steps; a script saved and read again gives the same steps.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "cartoon/ScriptFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const cartoon::ReadResult editor = cartoon::parseScript(bytes, cartoon::ReadMode::Editor);
  if (!editor.script) __builtin_trap();
  const cartoon::ReadResult player = cartoon::parseScript(bytes, cartoon::ReadMode::Player);
  if (player.script && player.script->steps != editor.script->steps) __builtin_trap();
  const QByteArray saved = cartoon::serializeScript(*editor.script);
  const cartoon::ReadResult again = cartoon::parseScript(saved, cartoon::ReadMode::Player);
  if (!again.script || again.script->steps != editor.script->steps) __builtin_trap();
  return 0;
}
