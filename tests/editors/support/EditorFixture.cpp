/*
 * Sets up the settings, a script file and the stored records that the editor tests work on, then
 * lets them open an editor, type into it and read back what was stored. The constructor appends
 * its records before it registers the voice commands, so that registration finds them all. open()
 * selects a row and loads the form, and openEditor() looks the window up in the form registry.
 * Stored values are read after the settings cache is dropped, so they come from the file.
 */
#include "EditorFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "character/MainWindow.h"
#include "core/FormRegistry.h"
#include "editors/EditorForms.h"

namespace editortest {

using commands::Section;

// The note is taken before the base class registers, since afterwards the order could not be told.
// The cast is unchecked, so the host must be a FakeHost.
void OrderLink::AddCommands() {
  savedSpokenBefore.push_back(
      std::static_pointer_cast<agent::FakeHost>(host)->spoken().contains(editors::kChangesSaved));
  RecordingMainLink::AddCommands();
}

EditorFixture::EditorFixture() {
  writeIni(paneltest::fullSettings());
  QDir().mkpath(folder.file(QStringLiteral("scripts")));
  script = folder.file(QStringLiteral("scripts/show time.ztk"));
  QFile f(script);
  f.open(QIODevice::WriteOnly);
  f.write("Peedy\r\nSpeak\r\nHello\r\n");
  f.close();
  commands::CommandStore store(ini());
  store.append(Section::DataBase, {QStringLiteral("555-1234"), QStringLiteral("Ann"), QStringLiteral("[ann]"),
                                   QStringLiteral("1 Road"), QString(), QStringLiteral("Town"), QStringLiteral("ST"),
                                   QStringLiteral("12345"), QStringLiteral("ann@example.org")});
  store.append(Section::CartoonScripts, {QStringLiteral("Show"), QStringLiteral("[play the show]"), script});
  editors::provideEditorForms();
  // Registration counts the character's commands: start from the store's.
  order->AddCommands();
  // Drops the note of the registration just made, so that a test finds only its own. The
  // registrations counter is not reset and stands at 1 when a test begins.
  order->savedSpokenBefore.clear();
}

// The services outlive the fixture, so the delete hook is taken out here and cannot reach into a
// later test.
EditorFixture::~EditorFixture() { character::MainWindow::services().deleteRecord = nullptr; }

editors::RecordEditor* EditorFixture::open(Section section, int row) {
  const editors::EditorKind& kind = editors::editorKind(section);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // windows closed before
  panel::ControlPanel& p = panel();
  // Refills the lists first, so that the row refers to the records as they are stored now.
  p.addthelist();
  if (row >= 0) (p.*(kind.list))->setCurrentRow(row);
  core::loadForm(kind.window);
  return openEditor(section);
}

editors::RecordEditor* EditorFixture::openEditor(Section section) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* w = dynamic_cast<editors::RecordEditor*>(core::loadedForm(editors::editorKind(section).window));
  // A closed window may still be in the registry, so only a visible one counts as open.
  return w && w->isVisible() ? w : nullptr;
}

void EditorFixture::type(editors::RecordEditor* e, const QString& box, const QString& text) {
  QWidget* w = e->box(box);
  ASSERT_NE(w, nullptr) << box.toStdString();
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->setText(text);
  else if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) lines->setPlainText(text);
}

QStringList EditorFixture::record(Section section, int n) const {
  // Without this a read could return values cached before another store object wrote to the file.
  platform::IniFile::clearCache();
  return commands::CommandStore(ini()).readRecord(section, n);
}

QStringList EditorFixture::listRows(Section section) {
  QStringList rows;
  panel::EntryList* list = panel().*(editors::editorKind(section).list);
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

QString EditorFixture::count(Section section) const {
  platform::IniFile::clearCache();
  return commands::CommandStore(ini()).countText(section);
}

}  // namespace editortest
