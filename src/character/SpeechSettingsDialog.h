#pragma once
// What the speech settings windows (Speech and Sound Options, Speech Tuning,
// Dictation Speech Options) share: labelled boxes reachable by Alt+letter
// and named for assistive tools, whole numbers checked against their range
// with the reason shown in the window, OK and Cancel, and one open window
// of each kind.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

#include "character/SpeechDialogs.h"
#include "platform/IniFile.h"

class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace character {

// The whole number under [Setup] `key`, or `fallback` when it is missing,
// not a number or outside low..high.
int storedNumber(const platform::IniFile::Snapshot& ini, const QString& key, int low, int high, int fallback);

class SpeechSettingsDialog : public QDialog {
  Q_OBJECT
 protected:
  SpeechSettingsDialog(const QString& objectName, const QString& title, QWidget* owner);

  // A row "caption: box" holding `value`, taking whole numbers low..high.
  QLineEdit* addNumber(const QString& caption, const QString& objectName, int value, int low, int high);
  // A row "caption: box" (the caption's Alt+letter reaches the box).
  void addLabelled(const QString& caption, QWidget* box, const QString& objectName);
  // A row of its own (a check box), named for assistive tools by its text.
  void addRow(QWidget* box, const QString& objectName, const QString& text);
  // The problem line, then OK and Cancel (OK runs accept(), Cancel reject()).
  QDialogButtonBox* addButtons();
  // The number in `box` when it lies in low..high; otherwise the problem
  // line says `reason` and nothing is returned.
  std::optional<int> numberIn(const QLineEdit* box, int low, int high, const QString& reason);
  void clearProblem();
  void setProblem(const QString& text);

 private:
  QFormLayout* form_ = nullptr;
  QLabel* problem_ = nullptr;
};

}  // namespace character
