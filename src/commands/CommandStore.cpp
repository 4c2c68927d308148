/*
 * Stores command records as numbered keys in a settings file, guided by one layout per section
 * that gives the count key and the field order. Nothing is cached between calls: each operation
 * that needs the count reads it again and converts it with toInt16(). Changes check their input
 * first, then collect a list of key changes and hand it to IniFile::apply() in one call. Readers
 * of several keys take one snapshot, so their results cannot mix two states of the file.
 */
#include "commands/CommandStore.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

namespace commands {
namespace {

using platform::IniFile;

std::array<SectionLayout, kSectionCount> makeLayouts() {
  auto L = [](Section s, const char* name, const char* countKey, std::initializer_list<const char*> fields,
              const char* nameField, const char* voiceField) {
    SectionLayout l{s, QString::fromLatin1(name), QString::fromLatin1(countKey), {}, QString::fromLatin1(nameField),
                    QString::fromLatin1(voiceField)};
    for (const char* f : fields) l.fields.append(QString::fromLatin1(f));
    return l;
  };
  // The rows must stand in the order of the Section enum, because layout() uses the enum value as
  // an index: Macros is 7 and takes the last row. The field order matters too, since append()
  // pairs values with fields by position.
  return {
      L(Section::Programs, "Programs", "totalprograms", {"program name", "program exe", "voice", "onmenu"},
        "program name", "voice"),
      L(Section::SendKeys, "SendKeys", "Amountofkeys", {"KeyName", "KeySend", "VoiceCommand", "Seeonmenu"}, "KeyName",
        "VoiceCommand"),
      L(Section::WebSites, "WebSites", "Amountofsites", {"Webname", "Webaddress", "VoiceCommand"}, "Webname",
        "VoiceCommand"),
      L(Section::DataBase, "DataBase", "Amountofentrys",
        {"phone", "name", "VoiceCommand", "address", "address2", "city", "state", "postcode", "email"}, "name",
        "VoiceCommand"),
      L(Section::Retorio, "Retorio", "Amountofentrys", {"USAY", "ISAY", "VIS", "ANIMATION", "VOLUME", "PITCH", "SPEED"},
        "USAY", "USAY"),
      L(Section::CartoonScripts, "Cartoon Scripts", "Amountofentrys", {"CNAME", "CARTOONVC", "CARTOONSCRIPT"}, "CNAME",
        "CARTOONVC"),
      L(Section::MouseScripts, "Mouse Scripts", "Amountofentrys", {"MNAME", "MOUSEVC", "MOUSESCRIPT"}, "MNAME",
        "MOUSEVC"),
      L(Section::Macros, "Macros", "Amountofentrys", {"MACRONAME", "MACROVC", "MACROSCRIPT"}, "MACRONAME", "MACROVC"),
  };
}

// Built at the first call and kept until the program ends, so the references that layout() hands
// out stay valid.
const std::array<SectionLayout, kSectionCount>& layouts() {
  static const auto l = makeLayouts();
  return l;
}

QString describe(Section s) { return QStringLiteral("[%1]").arg(layout(s).name); }

bool isField(const SectionLayout& l, const QString& field) { return l.fields.contains(field); }

}  // namespace

const SectionLayout& layout(Section section) { return layouts()[static_cast<int>(section)]; }

const std::array<Section, kSectionCount>& allSections() {
  static const std::array<Section, kSectionCount> all{Section::Programs,       Section::SendKeys,
                                                      Section::WebSites,       Section::DataBase,
                                                      Section::Retorio,        Section::CartoonScripts,
                                                      Section::MouseScripts,   Section::Macros};
  return all;
}

// Blanks are trimmed from the name asked for and case is ignored, so " macros " finds Macros.
// Blanks inside count: "MouseScripts" does not find "Mouse Scripts".
std::optional<Section> sectionNamed(const QString& name) {
  for (const SectionLayout& l : layouts())
    if (l.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return l.section;
  return std::nullopt;
}

QString recordKey(const QString& field, int record) {
  return field + u'(' + QString::number(record) + u')';
}

StoreError::StoreError(Kind kind, Section section, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind), section_(section) {}

int StoreError::errorNumber() const {
  switch (kind_) {
    case Kind::NotANumber: return 13;
    case Kind::OutOfRange: return 6;
    case Kind::NegativeCount:
    case Kind::NoSuchRecord: return 9;
    case Kind::UnknownField: return 5;
  }
  return 5;
}

std::optional<qint16> toInt16(const QString& text, Section section) {
  // Accepts forms such as "12", " +3. ", ".5" and "1e3". Empty text, "12a", "1,000" and "[NOT
  // FOUND]" do not match and give nothing, which count() turns into NotANumber.
  static const QRegularExpression number(
      QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)[ \\t]*$"));
  const auto m = number.match(text);
  if (!m.hasMatch()) return std::nullopt;
  bool ok = false;
  // The C locale keeps the point as the decimal sign whatever the system's language. Text that has
  // the form of a number but is too big for a double, such as "1e999", is reported as out of
  // range, not as no number.
  const double v = QLocale::c().toDouble(m.captured(1), &ok);
  if (!ok || !std::isfinite(v)) {
    throw StoreError(StoreError::Kind::OutOfRange, section,
                     QStringLiteral("The count of %1 is too large: %2").arg(describe(section), text));
  }
  // The range is tested after rounding, so the edges follow the rounded value: "32767.4" becomes
  // 32767 and passes, while "32767.5" becomes 32768 and is refused. In the same way "2.5" gives 2
  // and "3.5" gives 4.
  const double r = std::nearbyint(v);  // to the nearest, halves to the even one
  if (r < -32768.0 || r > 32767.0)
    throw StoreError(StoreError::Kind::OutOfRange, section,
                     QStringLiteral("The count of %1 lies outside -32768 to 32767: %2").arg(describe(section), text));
  return static_cast<qint16>(r);
}

CommandStore::CommandStore(QString settingsPath) : ini_(std::move(settingsPath)) {}

QString CommandStore::read(Section section, const QString& field, int record) const {
  return ini_.read(layout(section).name, recordKey(field, record));
}

QStringList CommandStore::readRecord(Section section, int record) const {
  const SectionLayout& l = layout(section);
  const IniFile::Snapshot file = ini_.snapshot();
  QStringList out;
  out.reserve(l.fields.size());
  for (const QString& f : l.fields) out.append(file.read(l.name, recordKey(f, record)));
  return out;
}

std::vector<QStringList> CommandStore::readColumns(Section section, const QStringList& fields, int n) const {
  const QString& name = layout(section).name;
  const IniFile::Snapshot file = ini_.snapshot();
  std::vector<QStringList> out(static_cast<size_t>(fields.size()));
  for (qsizetype f = 0; f < fields.size(); ++f) {
    QStringList& column = out[static_cast<size_t>(f)];
    // One place more than n, for the empty entry at index 0 that lets a record's number serve as
    // its index. A negative n counts as 0 here, and the column then holds just that entry.
    column.reserve(std::max(n, 0) + 1);
    column.append(QString());
    for (int i = 1; i <= n; ++i) column.append(file.read(name, recordKey(fields[f], i)));
  }
  return out;
}

QString CommandStore::countText(Section section) const {
  const SectionLayout& l = layout(section);
  return ini_.read(l.name, l.countKey);
}

qint16 CommandStore::count(Section section) const {
  const QString text = countText(section);
  const auto n = toInt16(text, section);
  // A missing key arrives here as the text "[NOT FOUND]", which is no number either. The
  // comparison below only chooses the message; the error kind is the same.
  if (!n) {
    const SectionLayout& l = layout(section);
    throw StoreError(StoreError::Kind::NotANumber, section,
                     text == IniFile::NotFound
                         ? QStringLiteral("The count key %1 of %2 is missing").arg(l.countKey, describe(section))
                         : QStringLiteral("The count key %1 of %2 holds no number: \"%3\"")
                               .arg(l.countKey, describe(section), text));
  }
  return *n;
}

// Stricter than count(), which lets a negative number through to readers. append() and change()
// use this one, so neither can work out a record number from a negative count.
qint16 CommandStore::countForChange(Section section) const {
  const qint16 n = count(section);
  if (n < 0)
    throw StoreError(StoreError::Kind::NegativeCount, section,
                     QStringLiteral("The count of %1 is negative: %2").arg(describe(section)).arg(n));
  return n;
}

int CommandStore::append(Section section, const QStringList& values) {
  const SectionLayout& l = layout(section);
  if (values.size() != l.fields.size())
    throw StoreError(StoreError::Kind::UnknownField, section,
                     QStringLiteral("A record of %1 has %2 fields, not %3")
                         .arg(describe(section))
                         .arg(l.fields.size())
                         .arg(values.size()));
  // Every value is checked before the count is read and the batch is built, so a line break in the
  // last value refuses the whole record.
  for (const QString& v : values) IniFile::checkValue(v);
  const qint16 n = countForChange(section);
  // Tested before adding one, so the stored count still fits the 16 bits that toInt16() accepts.
  // At 32766 one more record goes in, as number 32767.
  if (n == 32767)
    throw StoreError(StoreError::Kind::OutOfRange, section,
                     QStringLiteral("%1 is full: it holds 32767 records").arg(describe(section)));
  const int record = n + 1;
  std::vector<IniFile::Change> changes;
  changes.reserve(values.size() + 1);
  // The count first, then the fields in their order, as every writer of the
  // store has always done; the whole batch lands in one replace.
  changes.push_back({l.name, l.countKey, QString::number(record)});
  for (int f = 0; f < l.fields.size(); ++f) changes.push_back({l.name, recordKey(l.fields[f], record), values[f]});
  ini_.apply(changes);
  return record;
}

void CommandStore::change(Section section, int record, const std::vector<FieldValue>& values) {
  const SectionLayout& l = layout(section);
  for (const FieldValue& v : values) {
    // Field names compare with case, so "webname" is refused where the layout says "Webname". One
    // unknown name refuses the whole call, including the valid fields before it.
    if (!isField(l, v.field))
      throw StoreError(StoreError::Kind::UnknownField, section,
                       QStringLiteral("%1 has no field \"%2\"").arg(describe(section), v.field));
    IniFile::checkValue(v.value);
  }
  const qint16 n = countForChange(section);
  if (record < 1 || record > n)
    throw StoreError(StoreError::Kind::NoSuchRecord, section,
                     QStringLiteral("%1 has no record %2 (it holds %3)").arg(describe(section)).arg(record).arg(n));
  std::vector<IniFile::Change> changes;
  changes.reserve(values.size());
  for (const FieldValue& v : values) changes.push_back({l.name, recordKey(v.field, record), v.value});
  ini_.apply(changes);
}

bool CommandStore::remove(Section section, int record, const std::vector<IniFile::Change>& alongside) {
  const SectionLayout& l = layout(section);
  const qint16 n = count(section);
  // An empty section returns before the record number is looked at, so no number raises an error
  // there.
  if (n == 0) return false;
  if (n < 0)
    throw StoreError(StoreError::Kind::NegativeCount, section,
                     QStringLiteral("The count of %1 is negative: %2").arg(describe(section)).arg(n));
  if (record < 1 || record > n)
    throw StoreError(StoreError::Kind::NoSuchRecord, section,
                     QStringLiteral("%1 has no record %2 to delete (it holds %3)")
                         .arg(describe(section))
                         .arg(record)
                         .arg(n));

  // Take every record as it stands (nothing: the key is missing).
  const int fieldCount = static_cast<int>(l.fields.size());
  // One row more than n, so that a record's own number is its row and row 0 stays unused. With 3
  // records of 4 fields there are 16 slots, and field 1 of record 2 sits at 2 * 4 + 1 = 9.
  std::vector<std::optional<QString>> old(static_cast<size_t>(n + 1) * fieldCount);
  auto at = [&](int rec, int f) -> std::optional<QString>& { return old[static_cast<size_t>(rec) * fieldCount + f]; };
  const IniFile::Snapshot file = ini_.snapshot();
  for (int i = 1; i <= n; ++i)
    for (int f = 0; f < fieldCount; ++f) at(i, f) = file.value(l.name, recordKey(l.fields[f], i));

  std::vector<IniFile::Change> changes;
  for (int k = 1; k < n; ++k) {
    // Slots below the deleted record keep their own content, and the others take the next
    // record's. Deleting 2 of 4 fills slot 1 from 1, slot 2 from 3 and slot 3 from 4. Slot 4 is
    // dropped after the loop.
    const int from = k < record ? k : k + 1;
    for (int f = 0; f < fieldCount; ++f) {
      // A missing key stays missing: it is removed, never written as the
      // text a reader gets for it.
      const std::optional<QString>& value = at(from, f);
      // Comparing optionals keeps a missing key apart from one with empty text, so moving one over
      // the other is still a change. Slots below the deleted record compare with themselves and
      // add nothing to the batch.
      if (at(k, f) == value) continue;  // already holds it (or both are missing)
      changes.push_back({l.name, recordKey(l.fields[f], k), value});
    }
  }
  // The last number goes away whichever record was deleted, since its content has already moved
  // down. When the last or only record is deleted, this and the new count are the section's only
  // changes.
  for (int f = 0; f < fieldCount; ++f) changes.push_back({l.name, recordKey(l.fields[f], n), std::nullopt});
  changes.push_back({l.name, l.countKey, QString::number(n - 1)});
  changes.insert(changes.end(), alongside.begin(), alongside.end());
  ini_.apply(changes);
  return true;
}

bool CommandStore::ensureCountKey(Section section) {
  const SectionLayout& l = layout(section);
  // Only a missing key is filled. A key that is present but empty or without a number stays as it
  // is, and count() then throws for it.
  if (ini_.read(l.name, l.countKey) != IniFile::NotFound) return false;
  ini_.write(l.name, l.countKey, QStringLiteral("0"));
  return true;
}

QStringList CommandStore::entryList(Section section) {
  // Has to come before count(), which would throw NotANumber for a missing key; after this a new
  // section simply gives no rows.
  ensureCountKey(section);
  const SectionLayout& l = layout(section);
  const qint16 n = count(section);
  QStringList rows;
  // Leaves before reserve(), which must not be given a negative size.
  if (n <= 0) return rows;
  rows.reserve(n);
  const IniFile::Snapshot file = ini_.snapshot();
  // Each record gives a row even when its name key is missing, so the row index is always the
  // record number less one: record 2 without a name becomes "2. [NOT FOUND]" at index 1.
  for (int i = 1; i <= n; ++i)
    rows.append(QString::number(i) + QStringLiteral(". ") + file.read(l.name, recordKey(l.nameField, i)));
  return rows;
}

}  // namespace commands
