#pragma once
// The record editor: the small window in which the user changes or deletes
// one stored command. Every editor window (ProgramEditor programs, WebSiteEditor web sites,
// ContactEditor contacts, ReplyEditor spoken replies, CartoonScriptEditor cartoon scripts, ...) is
// this window configured by its row of the editor table (EditorKinds.h).
//
// load() takes the record number (record()) once, from the opening list's
// selected row, and shows that record; every edit sets the change flag. The task
// pane's items:
//  - Apply (only after an edit): refuses with a message when no record is
//    shown (record() = 0), a required box is empty, the new name is one another
//    command already has, a script location names no file, or the record
//    was changed or moved while the window was open (then writing would
//    overwrite another record); otherwise writes the record in one write,
//    refills the Control Panel's lists, registers every voice command again
//    and says " Changes Saved" (in the kind's order), and closes.
//  - Delete: deletes the record shown (not whatever row is selected now),
//    renumbers the macros that follow it, refills the lists, registers the
//    voice commands again and closes.
//  - Close: closes without writing.
// The window may be closed by a re-registration that runs inside its own
// Apply (a duplicate repair in its own section): it touches nothing after
// that.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "editors/EditorKinds.h"

class QAbstractButton;
class QGridLayout;
class QVBoxLayout;
class QLabel;

namespace platform {
class TaskPane;
}

namespace editors {

class RecordEditor : public QWidget {
  Q_OBJECT

 public:
  explicit RecordEditor(const EditorKind& kind, QWidget* parent = nullptr);
  ~RecordEditor() override;

  const EditorKind& kind() const { return kind_; }
  // The window's load: the record of the opening list's selected row.
  void load();
  // The record shown (0: none).
  int record() const { return record_; }
  bool changed() const { return changed_; }

  platform::TaskPane* pane() const { return pane_; }
  // A box by its control name (null when the kind has no such box).
  QWidget* box(const QString& name) const;
  QString boxText(const QString& name) const;
  void setBoxText(const QString& name, const QString& text);

  // The task pane's click ("<window>.<pane>_ItemClick(itm)").
  void taskItemClicked(const QString& key);
  void apply();
  void deleteRecord();

 protected:
  // The kind's extra items ("Design New Cartoon Script", "Test Run Macro").
  virtual void design() {}
  virtual void testRun() {}
  // After the boxes are filled (the cartoon editor sets its caption).
  virtual void afterLoad() {}
  // Adds a browse button "..." for a box; its click runs `browse`.
  QWidget* addBrowseButton(const QString& name, const QString& forBox);
  // Puts a widget (a key palette) under the boxes.
  void addBelowBoxes(QWidget* widget);
  // Adds a small help button "?" beside a box; the caller connects it.
  QAbstractButton* addHelpButton(const QString& name, const QString& forBox, const QString& tooltip);
  // A browse button's click for a script location: the Control Panel's
  // shared dialog opens in the program folder's "scripts" folder with the
  // file name `pattern` ("*.ztk"); the chosen file's full path goes into the
  // box, a cancel leaves it. The change flag is set either way.
  void browseScript(const QString& forBox, const QString& pattern, const QString& filter);
  void markChanged() { changed_ = true; }

 private:
  void buildControls();
  QAbstractButton* addSideButton(const QString& name, const QString& forBox, const QString& text,
                                 const QString& accessibleName);
  void buildTaskPane();
  void listenReset();
  // The refusals of apply(), in order; empty: apply() may write.
  QString refusal();
  bool recordStillShown() const;
  void normaliseBoxes();
  QStringList values() const;

  const EditorKind& kind_;
  int record_ = 0;
  bool changed_ = false;
  // The record as load() read it, every field of the section.
  QStringList loaded_;
  platform::TaskPane* pane_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QVBoxLayout* right_ = nullptr;
  QLabel* note_ = nullptr;
};

// The delete procedure of a kind, as registration's duplicate repair and the
// delete item run it: removes `record`, renumbers the macros, refills the
// Control Panel's lists, closes the kind's editor when it is open and tells
// the user which macros changed. `byUser`: the voice commands are also
// registered again (registration starts over by itself after a repair).
// Errors go to the caller under "<window>.<procedure>".
void deleteProcedure(const EditorKind& kind, int record, bool byUser);

// What registration calls for a duplicate: the owning editor's delete of
// record AutoDeleteIndex. AutoDeletePending is empty again on every way out.
void deleteForRepair(const QString& editorWindow, const QString& procedure);

// The messages the editors show.
QString noRecordMessage();
QString changedMeanwhileMessage();
QString nameTakenMessage(const QString& name);
QString noScriptFileMessage();

}  // namespace editors
