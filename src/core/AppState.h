#pragma once
// The program's shared state: the few values that several windows and
// modules read and write. One instance lives for the whole run (appState()).
// Booleans are plain bool here; code that stores or compares -1/0 at an
// interface converts at that edge.
#include <QString>
#include <QVariant>

namespace core {

struct AppState {
  // Settings file in use (the program folder's kelmori.ini, or the per-user
  // copy). The two copies are always assigned together, to the same value.
  QString SettingsPath;
  QString SettingsPath2;

  // A file path handed over on the command line (this start or a later one),
  // waiting for the Control Panel's programs page.
  QString FileToAdd;
  bool FileToAddPending = false;

  // Duplicate repair: empty (invalid QVariant or empty text) when no
  // automatic delete is pending, otherwise the record number to delete.
  QVariant AutoDeletePending = QString();
  QVariant AutoDeleteIndex;

  bool ContinuousListening = false;
  bool DictationActive = false;
  bool Quitting = false;
  bool MainWindowLoaded = false;
  bool CharacterReload = false;
  bool PanelLoaded = false;
  // While true a toast stays on screen.
  bool HoldAlert = false;
  // While the voice security lock is on: the main character's commands,
  // keep-alive, idle chatter and mail check are held.
  bool VoiceLockActive = false;

  // Work text for unscrambled passwords on their way into a password box.
  QString EnigmaResult;

  // Position in the mouse player's steps.
  int MouseStepIndex = 0;
};

// The one instance.
AppState& appState();

// True when AutoDeletePending holds a record number.
bool autoDeletePending();

}  // namespace core
