// Filling the macro windows' lists from the command store.
#include "automation/StoreLists.h"

#include "panel/PanelSettings.h"

namespace automation {

QString settingsFile() { return panel::settingsPath(); }

QStringList storeNames(commands::Section section) {
  commands::CommandStore store(settingsFile());
  store.ensureCountKey(section);
  const qint16 count = store.count(section);
  if (count <= 0) return {};
  const QString nameField = commands::layout(section).nameField;
  return store.readColumns(section, {nameField}, count).at(0).mid(1);
}

}  // namespace automation
