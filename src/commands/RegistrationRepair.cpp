/*
 * Works out which stored record to delete when a command is refused as a duplicate, and what to
 * tell the user. Nothing is deleted here: the decision names the section, record, editor window
 * and procedure for the caller to use. The step version filters out everything but records and
 * passes the rest to the version that works from a progress value.
 */
#include "commands/RegistrationRepair.h"

namespace commands {
namespace {

struct Owner {
  const char* text;
  const char* window;
  const char* procedure;
};

const Owner& ownerOf(Section s) {
  // Indexed by the numeric value of Section, so the entries must keep the order of the enum.
  static const Owner owners[kSectionCount] = {
      {"Duplicate entry found in PROGRAMS section [Number ", "Form7", "deletecommand"},
      {"Duplicate entry found in SENDKEYS section [Number ", "Form8", "deleteit"},
      {"Duplicate entry found in WEBSITES section [Number ", "Form9", "deleteweb"},
      {"Duplicate entry found in DATABASE section [Number ", "Form10", "deletedata"},
      {"Duplicate entry found in Retorio section [Number ", "Form11", "deletespeak"},
      {"Duplicate entry found in Cartoon Scripts section [Number ", "Form12", "deletecommand"},
      {"There is a duplicate entry under the Mouse Scripts section [Number ", "Form16", "deletecommand"},
      {"There is a duplicate entry under the Macros section [Number ", "Form20", "deletecommand"},
  };
  return owners[static_cast<int>(s)];
}

}  // namespace

RepairDecision duplicateRepair(int progressValue, int recordNumber, bool quitCommand) {
  RepairDecision d;
  const auto section = sectionOfMarker(progressValue);
  // The flag is needed because "exit" is added while a section's marker may still stand, for
  // example 85 after Macros, and would otherwise pass for a record.
  if (quitCommand || !section) return d;
  const Owner& o = ownerOf(*section);
  d.deleteRecord = true;
  d.section = *section;
  d.record = recordNumber;
  d.title = QStringLiteral("Auto Correcting Error");
  d.message = QString::fromLatin1(o.text) + QString::number(recordNumber) + QStringLiteral("] \r\nDeleting Now.");
  d.editorWindow = QString::fromLatin1(o.window);
  d.deleteProcedure = QString::fromLatin1(o.procedure);
  return d;
}

RepairDecision duplicateRepair(const RegistrationStep& refused) {
  if (refused.kind != RegistrationStep::Kind::Add || !refused.section) return RepairDecision{};
  return duplicateRepair(refused.progress, refused.record, false);
}

}  // namespace commands
