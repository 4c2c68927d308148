#pragma once
// The speech engine's own dialogs, opened by name from the main window's
// training links, the Control Panel's speech items and the "vtrain" command:
// "MicTraining" (the Microphone Wizard), "UserTraining" (the Dictation
// Training Wizard), "AddRemoveWord" (the user dictionary),
// "RecoProfileProperties" (the dictation recogniser's options), and the
// character's speech property sheet and the recogniser's tuning dialog.
#include <QPointer>
#include <QString>

class QWidget;

namespace character {

// The names of the dialogs that have no name of their own in the speech API.
inline constexpr const char16_t* kSpeechPropertySheet = u"SpeechPropertySheet";
inline constexpr const char16_t* kRecognitionTuning = u"RecognitionTuning";

// Shows the one window held in `slot` (made by `make` when there is none,
// deleted when closed) and brings it forward.
template <class W, class Make>
void showOne(QPointer<W>& slot, Make make) {
  if (!slot) {
    slot = make();
    slot->setAttribute(Qt::WA_DeleteOnClose);
  }
  slot->show();
  slot->raise();
  slot->activateWindow();
}

// Opens the dialog `name` titled `title` (or brings an open one forward).
// False when there is no such dialog: the caller tells the user.
bool openSpeechDialog(const QString& name, const QString& title, QWidget* owner = nullptr);

}  // namespace character
