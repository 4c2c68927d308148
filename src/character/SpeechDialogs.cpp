// Which window each speech dialog name opens.
#include "character/SpeechDialogs.h"

#include "character/DictationOptionsDialog.h"
#include "character/DictionaryEditor.h"
#include "character/MicrophoneWizard.h"
#include "character/SpeechOptionsDialog.h"
#include "character/SpeechTuningDialog.h"
#include "character/TrainingWizard.h"

namespace character {

// Matches the name exactly, including case, against six dialog names and passes the title and
// owner to the matching window's static open(). Each match returns true at once. An empty or
// unknown name opens nothing and returns false. Of the training kinds, only dictation can be
// reached from here.
bool openSpeechDialog(const QString& name, const QString& title, QWidget* owner) {
  if (name == u"MicTraining") {
    MicrophoneWizard::open(title, owner);
    return true;
  }
  if (name == u"UserTraining") {
    TrainingWizard::open(TrainingKind::Dictation, title, owner);
    return true;
  }
  if (name == u"AddRemoveWord") {
    DictionaryEditor::open(title, owner);
    return true;
  }
  if (name == u"RecoProfileProperties") {
    DictationOptionsDialog::open(title, owner);
    return true;
  }
  if (name == kRecognitionTuning) {
    SpeechTuningDialog::open(title, owner);
    return true;
  }
  if (name == kSpeechPropertySheet) {
    SpeechOptionsDialog::open(title, owner);
    return true;
  }
  return false;
}

}  // namespace character
