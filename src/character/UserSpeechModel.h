#pragma once
// The user's place for the adapted speech model (the program folder, or the
// user's own names under "users/" in multi-user mode), and naming it to the
// recognisers at start-up so that they load the user's trained model (and
// a notice on screen when that model failed its check).
#include <QString>

namespace character {

// The user's place as the Control Panel's multi-user setting says now.
QString userSpeechPlace();
// Tells the recognisers created from now on to load the model of
// userSpeechPlace() when the user trained one.
void useUserSpeechModel();

}  // namespace character
