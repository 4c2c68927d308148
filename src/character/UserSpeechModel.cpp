// Naming the user's adapted speech model to the recognisers.
#include "character/UserSpeechModel.h"

#include "agent/SpeakerModel.h"
#include "core/Utilities.h"
#include "panel/ControlPanel.h"
#include "platform/SystemInfo.h"

namespace character {

QString userSpeechPlace() {
  const bool multiUser = panel::panelForm().multiUserBox->Value() != 0;
  return agent::SpeakerModel::userPlace(platform::programFolder(), multiUser, core::Utilities::UserName());
}

void useUserSpeechModel() { agent::SpeakerModel::setPlace(userSpeechPlace()); }

}  // namespace character
