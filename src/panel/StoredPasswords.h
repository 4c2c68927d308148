#pragma once
// Checks of the typed passwords the Control Panel stores as hashes: the
// Control Panel password ([Setup] sysklpass) and the voice lock's typed
// password ([Setup] systextpass). A value still in the older scrambled or
// plain form is accepted once and replaced by its hash. Neither value is
// ever shown, logged or spoken.
#include <QString>

namespace panel {

// True when typed matches [Setup] sysklpass.
bool panelPasswordMatches(const QString& typed);
// True when typed matches [Setup] systextpass.
bool lockTextPasswordMatches(const QString& typed);
// The same for any [Setup] key holding such a password.
bool storedPasswordMatches(const QString& key, const QString& typed);

}  // namespace panel
