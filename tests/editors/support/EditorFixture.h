#pragma once
// The record editors in process: the Control Panel's fixture (a settings
// file, a character on a FakeHost, a recording main window, scripted
// dialogs) with the editors provided to the form registry and the duplicate
// repair routed through them, a store holding records of every kind the
// editors show, and a main window link that notes whether " Changes Saved"
// was already said when the voice commands were registered again.
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>

#include "../../panel/support/PanelFixture.h"
#include "commands/CommandStore.h"
#include "editors/EditorKinds.h"
#include "editors/RecordEditor.h"
#include "platform/SystemInfo.h"
#include "platform/TaskPane.h"

namespace editortest {

class OrderLink : public panel::RecordingMainLink {
 public:
  using RecordingMainLink::RecordingMainLink;
  void AddCommands() override;
  // For each registration: whether " Changes Saved" had been said before it.
  std::vector<bool> savedSpokenBefore;
};

class EditorFixture : public paneltest::PanelFixture {
 public:
  EditorFixture();
  ~EditorFixture() override;

  // Opens the kind's editor the way a double click on row `row` of its list
  // does (row -1: no row selected).
  editors::RecordEditor* open(commands::Section section, int row);
  // The editor window of a kind while it is open (shown and not closed).
  editors::RecordEditor* openEditor(commands::Section section);
  void type(editors::RecordEditor* e, const QString& box, const QString& text);
  QStringList record(commands::Section section, int n) const;
  QStringList listRows(commands::Section section);
  QString count(commands::Section section) const;
  std::vector<QString> messages() const { return dialogs->messages(); }
  QString settingsFile() const { return ini(); }

  QString script;  // an existing cartoon script file
  std::shared_ptr<OrderLink> order = std::make_shared<OrderLink>(host);
  platform::ScopedService<panel::MainLink> orderGuard{order};
};

}  // namespace editortest
