/*
 * Keeps a list of engine mode identifiers, numbered from 1 for callers, with the chosen engine and
 * speaker; selectEngine has to come before setSpeaker, which marks the control ready only if an
 * engine is selected.
 */
#include "character/RecognizerControl.h"

#include "character/TrainingWizard.h"
#include "core/ErrorTrail.h"

namespace character {

// The mode identifier the character host gives its recogniser.
RecognizerControl::RecognizerControl() : engines_{QStringLiteral("8F4B3A2C-6D1E-4C7B-9E5A-2B7C1D0E3F41")} {}

QString RecognizerControl::engineModeId(int index) const {
  if (index < 1 || index > engineCount()) core::raise(5, QStringLiteral("Invalid procedure call or argument"));
  // Callers count from 1 and the list from 0, so index 1 reads entry 0.
  return engines_.at(index - 1);
}

void RecognizerControl::selectEngine(int index) {
  if (index < 1 || index > engineCount()) core::raise(5, QStringLiteral("Invalid procedure call or argument"));
  selected_ = index;
}

void RecognizerControl::setSpeaker(const QString& name) {
  speaker_ = name;
  if (selected_ > 0) ready_ = 1;
}

void RecognizerControl::tuningDialog(QWidget* owner, const QString& title) {
  TrainingWizard::open(TrainingKind::Commands, title, owner);
}

}  // namespace character
