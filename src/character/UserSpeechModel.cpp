// Naming the user's adapted speech model to the recognisers, and telling
// the user on screen when it could not be used.
#include "character/UserSpeechModel.h"

#include "agent/AcousticSetup.h"
#include "agent/SpeakerModel.h"
#include "core/Toast.h"
#include "core/Utilities.h"
#include "panel/ControlPanel.h"
#include "platform/SystemInfo.h"

#include <utility>

namespace character {

QString userSpeechPlace() {
  const bool multiUser = panel::panelForm().multiUserBox->Value() != 0;
  return agent::SpeakerModel::userPlace(platform::programFolder(), multiUser, core::Utilities::UserName());
}

void useUserSpeechModel() {
  agent::SpeakerModel::setPlace(userSpeechPlace());
  // A model of the user's that failed its check: a notice slides up.
  static bool connected = false;
  if (std::exchange(connected, true)) return;
  agent::AcousticSetup& setup = agent::AcousticSetup::instance();
  QObject::connect(&setup, &agent::AcousticSetup::modelRefused, &setup, [](const QString&, const QString& why) {
    core::Toast notice;
    notice.title = QStringLiteral("Kelmora");
    notice.message = why;
    notice.show();
  });
}

}  // namespace character
