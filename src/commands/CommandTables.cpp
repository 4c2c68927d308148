/*
 * Loads the command records of every section into memory and resolves a command name against them.
 * Data comes in through fromStore, which runs readSection once per section; lookupCommand then
 * searches the finished tables without touching the store. Both directions depend on the field
 * lists behind tableFields, because a field's place in its list is also its column number in the
 * table. Records are numbered from 1, so the searches start there and a record number can be
 * passed on unchanged.
 */
#include "commands/CommandTables.h"

namespace commands {
namespace {

// The rows are picked by the numeric value of Section, so their order must follow that enum.
// Within a row the order matters too: lookupCommand compares names with column 0 of the user
// kinds, so the name field has to stay first there. The contacts row starts with the phone
// instead, and its name column is looked up separately.
std::array<QStringList, kSectionCount> makeTableFields() {
  auto F = [](std::initializer_list<const char*> names) {
    QStringList l;
    for (const char* n : names) l.append(QString::fromLatin1(n));
    return l;
  };
  return {
      F({"program name", "program exe", "voice", "onmenu"}),
      F({"KeyName", "KeySend", "VoiceCommand", "Seeonmenu"}),
      F({"Webname", "Webaddress", "VoiceCommand"}),
      F({"phone", "name", "email", "VoiceCommand"}),
      F({"USAY", "ISAY", "VIS", "ANIMATION", "VOLUME", "PITCH", "SPEED"}),
      F({"CNAME", "CARTOONVC", "CARTOONSCRIPT"}),
      F({"MNAME", "MOUSEVC", "MOUSESCRIPT"}),
      F({"MACRONAME", "MACROVC", "MACROSCRIPT"}),
  };
}

// The dispatcher's order of the user kinds.
constexpr std::array<Section, 7> kDispatchOrder{Section::Programs,       Section::SendKeys,     Section::WebSites,
                                               Section::Retorio,        Section::CartoonScripts, Section::MouseScripts,
                                               Section::Macros};

}  // namespace

const QStringList& CommandTables::tableFields(Section section) {
  static const auto fields = makeTableFields();
  return fields[static_cast<int>(section)];
}

// Everything is read into a local table that replaces the old one in the last step. When the count
// or the columns cannot be read and an exception leaves early, the section keeps its former
// contents.
void CommandTables::readSection(const CommandStore& store, Section section) {
  Table fresh;
  const qint16 n = store.count(section);
  // Checked before readColumns, which takes the count as the number of records to read. Zero is
  // valid and gives a section without records.
  if (n < 0)
    throw StoreError(StoreError::Kind::NegativeCount, section,
                     QStringLiteral("The count of [%1] is negative: %2").arg(layout(section).name).arg(n));
  const QStringList& fields = tableFields(section);
  fresh.count = n;
  fresh.columns = store.readColumns(section, fields, n);
  table(section) = std::move(fresh);
}

CommandTables CommandTables::fromStore(const CommandStore& store) {
  CommandTables t;
  for (Section s : allSections()) t.readSection(store, s);
  return t;
}

QString CommandTables::text(Section section, int fieldIndex, int record) const {
  const Table& t = table(section);
  if (fieldIndex < 0 || fieldIndex >= static_cast<int>(t.columns.size())) return {};
  const QStringList& c = t.columns[fieldIndex];
  // Record 0 passes this test and yields the unused first entry. The size is checked as well as
  // the count, because table() hands out a writable table whose two parts could differ.
  if (record < 0 || record > t.count || record >= c.size()) return {};
  return c[record];
}

QString CommandTables::text(Section section, const QString& field, int record) const {
  // An unknown field gives index -1, which the overload above turns into an empty text.
  return text(section, static_cast<int>(tableFields(section).indexOf(field)), record);
}

const QStringList& dispatchBuiltInNames() {
  static const QStringList names{
      QStringLiteral("hello"),     QStringLiteral("date"),      QStringLiteral("time"),
      QStringLiteral("Explorer"),  QStringLiteral("advmac"),    QStringLiteral("vtrain"),
      QStringLiteral("Close"),     QStringLiteral("startlisten"), QStringLiteral("stoplisten"),
      QStringLiteral("stop"),      QStringLiteral("leftdown"),  QStringLiteral("rightdown"),
      QStringLiteral("doubleclick"), QStringLiteral("Commander Options"), QStringLiteral("Print"),
      QStringLiteral("vcom"),      QStringLiteral("shutdown"),  QStringLiteral("reboot"),
      QStringLiteral("backup"),    QStringLiteral("restore"),   QStringLiteral("importdic"),
      QStringLiteral("fshutdown"), QStringLiteral("logoff"),    QStringLiteral("hang"),
      QStringLiteral("about"),     QStringLiteral("help"),      QStringLiteral("show"),
      QStringLiteral("upd"),       QStringLiteral("startmouse"), QStringLiteral("stopmouse"),
      QStringLiteral("homep"),     QStringLiteral("read"),      QStringLiteral("readwin"),
      QStringLiteral("lock"),      QStringLiteral("dictate"),   QStringLiteral("empty"),
      QStringLiteral("Tutor"),     QStringLiteral("exit"),
  };
  return names;
}

// The first match wins, so a user's record named "date" hides the built-in command of that name,
// and of two records with the same name the lower number runs.
CommandLookup lookupCommand(const CommandTables& tables, const QString& name) {
  CommandLookup out;
  for (Section s : kDispatchOrder) {
    const qint16 n = tables.count(s);
    if (n <= 0) continue;
    const QStringList& names = tables.table(s).columns[0];  // the name field is always kept first
    for (int i = 1; i <= n && i < names.size(); ++i) {
      if (names[i] == name) {
        out.kind = CommandLookup::Kind::Record;
        out.section = s;
        out.record = i;
        return out;
      }
    }
    // Reached only when a non-empty kind held no match. With 3 programs, no key commands and a
    // match among the web sites, the result is 1: the empty kind was skipped above. Macros come
    // last and add nothing.
    if (s != Section::Macros) ++out.eventPassesBefore;
  }
  if (dispatchBuiltInNames().contains(name)) {
    out.kind = CommandLookup::Kind::BuiltIn;
    out.builtIn = name;
    return out;
  }
  const qint16 contacts = tables.count(Section::DataBase);
  // The position is the same for every call, so it is worked out once; with the present field list
  // it is 1.
  static const int nameField = static_cast<int>(CommandTables::tableFields(Section::DataBase).indexOf(QStringLiteral("name")));
  const struct {
    const char* prefix;
    CommandLookup::ContactAction action;
  } passes[] = {{"CL", CommandLookup::ContactAction::Call},
                {"EM", CommandLookup::ContactAction::Mail},
                {"SW", CommandLookup::ContactAction::Show}};
  for (const auto& p : passes) {
    if (!name.startsWith(QLatin1String(p.prefix))) continue;
    // All three prefixes are two characters long, so "CLBob" leaves "Bob". A prefix of another
    // length would need this number changed. When no contact fits, the kind stays None.
    const QString rest = name.mid(2);
    for (int i = 1; i <= contacts; ++i) {
      if (tables.text(Section::DataBase, nameField, i) == rest) {
        out.kind = CommandLookup::Kind::Contact;
        out.section = Section::DataBase;
        out.record = i;
        out.contact = p.action;
        return out;
      }
    }
  }
  return out;
}

}  // namespace commands
