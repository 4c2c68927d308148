#pragma once
// The command store: every user-defined voice command, kept in eight sections
// of the settings file.
//
// Each section has a count key and, per record, one key per field named
// "field(n)" (no blank, no leading zero). Records are numbered 1 to count
// without gaps, and no record key exists above the count. Every value is
// text, stored and read back exactly; a missing key reads "[NOT FOUND]".
//
// Every change goes to the file in ONE atomic replace (platform::IniFile
// apply): an append writes the new count and all the record's fields
// together, a delete moves the later records down, drops the last record's
// keys and stores the new count together. A crash never leaves a section
// with a record half written, missing or doubled.
//
// All windows that write commands (Control Panel, record editors, mouse
// recorder, macro designer) go through this class; registration, the
// dispatcher and the catalogue read through it.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/IniFile.h"

namespace commands {

// The sections, in the store's order (the order registration reads them).
enum class Section : int {
  Programs,
  SendKeys,
  WebSites,
  DataBase,
  Retorio,
  CartoonScripts,
  MouseScripts,
  Macros,
};
inline constexpr int kSectionCount = 8;

struct SectionLayout {
  Section section;
  QString name;        // the settings-file section: "Programs", "Cartoon Scripts", ...
  QString countKey;    // "totalprograms", "Amountofkeys", "Amountofsites", "Amountofentrys"
  QStringList fields;  // every field, in the order a new record writes them
  QString nameField;   // the field that names the command ("program name", "USAY", ...)
  QString voiceField;  // the voice phrase field; normalise it before saving
};

const SectionLayout& layout(Section section);
// The eight sections in store order.
const std::array<Section, kSectionCount>& allSections();
// The section of a settings-file section name (case-insensitive).
std::optional<Section> sectionNamed(const QString& name);
// "field(n)".
QString recordKey(const QString& field, int record);

// Why a store operation was refused. Nothing has been written when one of
// these is thrown.
class StoreError : public std::runtime_error {
 public:
  enum class Kind {
    NotANumber,    // the count key is missing, empty or holds no number
    OutOfRange,    // the count lies outside -32768..32767, or the section is full
    NegativeCount, // the count key holds a negative number
    NoSuchRecord,  // the record number lies outside 1..count
    UnknownField,  // a field name that the section does not have, or a wrong number of values
  };
  StoreError(Kind kind, Section section, const QString& message);
  Kind kind() const { return kind_; }
  Section section() const { return section_; }
  // The runtime error number the error report records: 13 type mismatch
  // (NotANumber), 6 overflow (OutOfRange), 9 subscript out of range
  // (NegativeCount, NoSuchRecord), 5 invalid call (UnknownField).
  int errorNumber() const;

 private:
  Kind kind_;
  Section section_;
};

// The store's conversion of a count text to a signed 16-bit number: blanks
// around the number are allowed, a fraction is rounded to the nearest whole
// number (halves to the even one). Nothing when the text holds no number;
// throws StoreError(OutOfRange) for a number outside the 16-bit range.
std::optional<qint16> toInt16(const QString& text, Section section);

class CommandStore {
 public:
  // The store in the settings file at this path (the file in use: the
  // program folder's kelmori.ini or the per-user copy).
  explicit CommandStore(QString settingsPath);

  const QString& path() const { return ini_.path(); }

  // The value of one field of one record, exactly as stored; "[NOT FOUND]"
  // when the key is missing.
  QString read(Section section, const QString& field, int record) const;
  // Every field of one record, in the section's field order.
  QStringList readRecord(Section section, int record) const;
  // Some fields of records 1..n, all read from one state of the file:
  // result[f][i] is fields[f] of record i, exactly as stored or "[NOT FOUND]";
  // result[f][0] is empty.
  std::vector<QStringList> readColumns(Section section, const QStringList& fields, int n) const;

  // The count key's text, "[NOT FOUND]" when missing.
  QString countText(Section section) const;
  // The count as a number. Throws StoreError: NotANumber (missing, empty, no
  // number), OutOfRange (outside 16 bits). A negative count is returned.
  qint16 count(Section section) const;

  // Appends a record: values for every field, in the section's field order,
  // stored as given (voice phrases are normalised by the caller, whose box
  // shows the normalised text). Returns the new record's number. Throws
  // StoreError (count not a number, negative, or the section full at 32767;
  // wrong number of values) or platform::IniError (a value with CR or LF,
  // I/O failure); nothing is written then.
  int append(Section section, const QStringList& values);

  struct FieldValue {
    QString field;
    QString value;
  };
  // Changes fields of an existing record (1..count) in one write. Throws
  // StoreError (count unreadable, no such record, unknown field) or
  // platform::IniError; nothing is written then.
  void change(Section section, int record, const std::vector<FieldValue>& values);

  // The compacting delete: removes record `record`, moves every later record
  // one number down, removes the old last record's keys and stores the count
  // less one. A key missing from a record stays missing where the record
  // stays or moves to (nothing is written for it). Keys that are no record
  // key of 1..count stay untouched.
  // Returns false, changing nothing, when the count is 0. Throws StoreError
  // (count missing or not a number, negative, record outside 1..count) or
  // platform::IniError; nothing is written then. `alongside`: further
  // changes (the macros that follow the renumbering) written in the same
  // atomic replace.
  bool remove(Section section, int record, const std::vector<platform::IniFile::Change>& alongside = {});

  // The entry-list rows of a section: "N. " and the name field of record N,
  // for N = 1 to count ("[NOT FOUND]" shown as read). A missing count key is
  // first written as "0"; a count of 0 or below gives no rows. Throws
  // StoreError for a count that is no number or lies above 32767.
  QStringList entryList(Section section);
  // Writes "0" into a missing count key (the panel does this for every
  // section it shows, and for [Macros]). Returns whether it wrote.
  bool ensureCountKey(Section section);

 private:
  qint16 countForChange(Section section) const;

  platform::IniFile ini_;
};

}  // namespace commands
