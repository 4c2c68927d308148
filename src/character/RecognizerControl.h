#pragma once
// RecognizerControl: the main window's command-recognition control, as the training
// links and the Control Panel use it. The recogniser behind it is the
// program's one command recogniser (pocketsphinx, US English); it is the
// only engine the control lists.
#include <QString>
#include <QStringList>

class QWidget;

namespace character {

class RecognizerControl {
 public:
  RecognizerControl();
  // Non-zero once an engine has been chosen and a speaker set.
  int ready() const { return ready_; }
  // The numeric setting cleared before an engine is chosen.
  void setInitialized(int value) { initialized_ = value; }
  int initialized() const { return initialized_; }
  int engineCount() const { return static_cast<int>(engines_.size()); }
  // The mode identifier of engine `index` (1..count), without braces.
  // Raises core::TrailError 5 for an index outside the list.
  QString engineModeId(int index) const;
  // Selects engine `index` (1..count); raises core::TrailError 5 otherwise.
  void selectEngine(int index);
  int selectedEngine() const { return selected_; }
  void setSpeaker(const QString& name);
  QString speaker() const { return speaker_; }
  // The control's training dialog (the Voice Command Training Wizard),
  // owned by `owner`, with the title; opens it and returns at once.
  void tuningDialog(QWidget* owner, const QString& title);

  // The mode identifiers of the engines (tests and the host's mode).
  void setEngines(const QStringList& modeIds) { engines_ = modeIds; }

 private:
  QStringList engines_;
  int ready_ = 0;
  int initialized_ = 1;
  int selected_ = 0;
  QString speaker_;
};

}  // namespace character
