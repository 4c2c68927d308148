// Deleting one stored command while keeping macros pointed at the same
// commands.
#include "editors/RecordDelete.h"

#include <QStringList>

#include "commands/MacroScript.h"
#include "platform/IniFile.h"

namespace editors {

using commands::Section;

// Keeps macro scripts in step with a deletion. deleteRecordKeepingMacros reads the stored macros,
// lets renumberMacroScript rewrite the scripts that name records of the section, and hands the
// results to the store along with the removal. A null letter from this function skips the macro
// pass. macroChangeMessage turns the collected changes into text for the user.
QChar macroStepLetter(Section section) {
  switch (section) {
    case Section::Programs: return QLatin1Char('p');
    case Section::WebSites: return QLatin1Char('w');
    case Section::SendKeys: return QLatin1Char('k');
    case Section::MouseScripts: return QLatin1Char('m');
    default: return {};
  }
}

// With program 3 deleted, steps p2, p3 and p5 become p2 and p4: 2 lies below and stays, 3 is
// dropped, 5 moves down by one.
std::optional<RenumberedScript> renumberMacroScript(const QString& script, Section section, int deleted) {
  const QChar letter = macroStepLetter(section);
  if (letter.isNull()) return std::nullopt;
  std::vector<commands::MacroStep> steps = commands::parseMacroScript(script);
  RenumberedScript out;
  bool changed = false;
  std::vector<commands::MacroStep> kept;
  kept.reserve(steps.size());
  for (commands::MacroStep& step : steps) {
    if (step.op == letter) {
      std::optional<qint16> n;
      try {
        // When the conversion throws, n stays empty, both tests below fail and the step is kept as
        // written.
        n = commands::toInt16(step.argument, section);
      } catch (const commands::StoreError&) {
      }
      if (n && *n == deleted) {
        out.stepRemoved = true;
        changed = true;
        continue;
      }
      if (n && *n > deleted) {
        step.argument = QString::number(*n - 1);
        changed = true;
      }
    }
    kept.push_back(step);
  }
  // Leaving before the script is composed again keeps an unaffected macro out of the write.
  if (!changed) return std::nullopt;
  for (const commands::MacroStep& step : kept) out.script += commands::composeMacroStep(step.op, step.argument);
  return out;
}

DeleteOutcome deleteRecordKeepingMacros(commands::CommandStore& store, Section section, int record) {
  DeleteOutcome outcome;
  std::vector<platform::IniFile::Change> macroChanges;
  if (!macroStepLetter(section).isNull()) {
    // A [Macros] count that cannot be read means no macro to follow.
    qint16 n = 0;
    try {
      n = store.count(Section::Macros);
    } catch (const commands::StoreError&) {
      n = 0;
    }
    if (n > 0) {
      const QString nameField = QStringLiteral("MACRONAME");
      const QString scriptField = QStringLiteral("MACROSCRIPT");
      const auto columns = store.readColumns(Section::Macros, {nameField, scriptField}, n);
      // Records count from 1, and the columns are indexed by record number.
      for (int i = 1; i <= n; ++i) {
        const QString& script = columns[1][i];
        // A macro without a script entry has nothing to renumber.
        if (script == platform::IniFile::NotFound) continue;
        const auto renumbered = renumberMacroScript(script, section, record);
        if (!renumbered) continue;
        outcome.macros.push_back({i, columns[0][i], script, renumbered->script, renumbered->stepRemoved});
        macroChanges.push_back({commands::layout(Section::Macros).name, commands::recordKey(scriptField, i),
                                renumbered->script});
      }
    }
  }
  // The scripts were worked out against the old numbers, so they must go in together with the
  // removal.
  outcome.deleted = store.remove(section, record, macroChanges);
  // Nothing was written, so no macro may be reported as changed.
  if (!outcome.deleted) outcome.macros.clear();
  return outcome;
}

QString macroChangeMessage(const std::vector<MacroChange>& changes) {
  if (changes.empty()) return {};
  QStringList renumbered;
  QStringList removed;
  // A macro that lost a step is listed only as removed, even if other steps of it were renumbered.
  for (const MacroChange& c : changes) (c.stepRemoved ? removed : renumbered) << QLatin1Char('"') + c.name + QLatin1Char('"');
  QString text;
  if (!renumbered.isEmpty())
    text += QStringLiteral("These macros now name the commands they used by their new numbers: %1.")
                .arg(renumbered.join(QStringLiteral(", ")));
  if (!removed.isEmpty()) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QStringLiteral("These macros used the deleted command; that step was taken out of them: %1.")
                .arg(removed.join(QStringLiteral(", ")));
  }
  return text;
}

}  // namespace editors
