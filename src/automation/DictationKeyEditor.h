#pragma once
// The two windows that compose a dictation key command (a voice phrase and
// the keys the dictation window types when it hears the phrase): DictationKeyAdder
// "Add Dictation Keyboard Script" adds one at the end of the Control
// Panel's dictation lists, DictationKeyChanger "Change Dictation Key Stroke Command"
// changes the one double-clicked there. Both have the Control Panel write
// the dictation key file; the key palette fills the key string box; the
// help button explains the notation (DictationKeyHelpWindow).
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "commands/DictationKeys.h"
#include "controls/KeyPalette.h"

namespace platform {
class TaskPane;
}

namespace automation {

class DictationKeyEditor : public QWidget {
  Q_OBJECT
 public:
  // The controls; the object names (which language files use) in quotes.
  QLabel* titleLabel = nullptr;              // "Label3": the title line
  QLabel* keysLabel = nullptr;               // "Label2", "Key Combination To Insert:"
  QLineEdit* keysBox = nullptr;              // "Text3": the key string
  QLabel* phraseLabel = nullptr;             // "Label1", "Voice Activation Command:"
  QLineEdit* phraseBox = nullptr;            // "Text2": the voice phrase
  QAbstractButton* helpButton = nullptr;     // "Picture1": opens DictationKeyHelpWindow
  QGroupBox* quickReferenceFrame = nullptr;  // "Frame1", "Keyboard Quick Reference  - "
  controls::KeyPalette* keyPalette = nullptr;

  platform::TaskPane* pane() const { return pane_; }
  // Opens the notation help (DictationKeyHelpWindow).
  void showHelp();

 protected:
  struct Design {
    const char* window;
    const char* caption;
    const char* title;
    const char* pane;
    const char* groupKey;
    const char* groupDescription;
    const char* applyKey;
    const char* applyText;
    const char* closeKey;
    const char* helpTip;
  };
  DictationKeyEditor(const Design& design, QWidget* parent);
  // The window's load: the task pane.
  void buildTaskPane();
  // The apply item; the close item closes.
  virtual void apply() = 0;
  // Why the boxes cannot be stored (empty: they can): an empty box gives
  // `emptyMessage`, a line break the line-break message.
  QString refusal(const QString& emptyMessage) const;
  void warn(const QString& text) const;
  const Design design_;

 private:
  // The task pane's items: apply, or close.
  void taskItemClicked(const QString& key);
  platform::TaskPane* pane_ = nullptr;
};

// What the user is told when a phrase or key string holds a line break.
QString dictationLineBreakMessage();
// What DictationKeyChanger tells when its command is no longer in the lists as loaded.
QString dictationChangedMeanwhileMessage();

// Whether row `row` of the lists still holds the command as it was loaded.
bool dictationRowHolds(const std::vector<commands::DictationKey>& rows, int row, const commands::DictationKey& loaded);

class DictationKeyAdder : public DictationKeyEditor {
  Q_OBJECT
 public:
  explicit DictationKeyAdder(QWidget* parent = nullptr);
  void load();
  platform::TaskPane* taskPane = nullptr;  // pane(): "vbalExplorerBarCtl13"

 protected:
  // Adds the command as the last row of both lists and has the Control
  // Panel write the file.
  void apply() override;
};

class DictationKeyChanger : public DictationKeyEditor {
  Q_OBJECT
 public:
  explicit DictationKeyChanger(QWidget* parent = nullptr);
  // Takes the command of the Control Panel's selected row.
  void load();
  platform::TaskPane* taskPane = nullptr;  // pane(): "vbalExplorerBarCtl14"
  // The row and the command loaded (-1: none).
  int row() const { return row_; }

 protected:
  // Writes the command it loaded, in its own row, once that row still holds
  // it; whatever row is selected meanwhile plays no part.
  void apply() override;

 private:
  int row_ = -1;
  commands::DictationKey loaded_;
};

// DictationKeyHelpWindow "Key Sending Explained": the dictation key notation help.
class DictationKeyHelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit DictationKeyHelpWindow(QWidget* parent = nullptr);
};

}  // namespace automation
