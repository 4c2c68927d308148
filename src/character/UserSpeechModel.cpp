// Naming the user's adapted speech model to the recognisers.
#include "character/UserSpeechModel.h"

#include "agent/SpeakerModel.h"
#include "core/Module1.h"
#include "panel/frmOptions.h"
#include "platform/SystemInfo.h"

namespace character {

QString userSpeechPlace() {
  const bool multiUser = panel::panelForm().Check16->Value() != 0;
  return agent::SpeakerModel::userPlace(platform::programFolder(), multiUser, core::Module1::UserName());
}

void useUserSpeechModel() { agent::SpeakerModel::setPlace(userSpeechPlace()); }

}  // namespace character
