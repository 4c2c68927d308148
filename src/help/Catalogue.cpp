// The lines of the command catalogue, for the window and for the printout.
#include "help/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

#include "commands/DictationKeys.h"
#include "core/ErrorTrail.h"
#include "core/TextNumbers.h"
#include "platform/IniFile.h"
#include "platform/SystemInfo.h"

namespace help {

namespace {

// The built-in block: the window's line, the printout's wording where it
// differs, and the printout's row.
struct BuiltIn {
  // The window lists the entries in the order of the table, so a new command's position there
  // decides where it appears on screen.
  const char* window;
  const char* printed;  // null: as in the window
  // Used as a sorting key and never printed. Left Mouse Click, for instance, stands twelfth in the
  // window but has row 21, after Read Selection with row 20.
  int printedRow;
};

constexpr BuiltIn kBuiltIns[] = {
    {"Kelmora Control Panel, Voice Control Panel, Options", "Kelmora Control Panel,Voice Control Panel,Options", 1},
    {"[Kelmora] Help", nullptr, 2},
    {"Voice Training, Voice Training Wizard", nullptr, 3},
    {"Advanced Macro Designer", nullptr, 4},
    {"About [Kelmora]", nullptr, 5},
    {"Kelmora Homepage", nullptr, 6},
    {"View Voice Commands", nullptr, 7},
    {"Print Voice Commands", nullptr, 8},
    {"Stop, Stop All Actions", nullptr, 9},
    {"Start Mouse Recording, Start Recording Mouse", nullptr, 10},
    {"Stop Mouse Recording, Stop Recording Mouse", nullptr, 11},
    {"Left Mouse Click, Left Mouse Button", nullptr, 21},
    {"Right Mouse Click, Right Mouse Button", nullptr, 22},
    {"Double Click, Double Click Mouse", nullptr, 23},
    {"Dictate, Start Dictation, Dictate Document", nullptr, 12},
    {"Stop Dictation, Control (if in dictation mode do not press the listen key)",
     "Stop Dictation, Control (While in dictation mode do not press scroll lock)", 13},
    {"Shutdown computer, Shutdown, turn of my computer", nullptr, 14},
    {"Kelmora Tutor", nullptr, 15},
    {"Reboot Computer, Reset Computer, Reboot", nullptr, 16},
    {"Log Off Computer, Log Off", nullptr, 17},
    {"Windows Explorer", nullptr, 18},
    {"Hello", nullptr, 19},
    {"Read Selection, Read", nullptr, 20},
    {"Read Selection From Window (Char. right click function only)",
     "Read selection from window (Char. right click function only)", 24},
    {"What Date Is It", nullptr, 25},
    {"What Time Is It", nullptr, 26},
    {"Quit Kelmora, End Kelmora, Goodbye", nullptr, 27},
    {"Close, Close Program", nullptr, 28},
    {"hang up [phone]", nullptr, 29},
    {"Secure Computer", nullptr, 30},
    {"Empty Recycle Bin", nullptr, 31},
    {"Print File", nullptr, 32},
    {"Backup My Settings, Restore My Settings", nullptr, 33},
    {"Backup Settings, Restore Settings", nullptr, 34},
    {"Import dictionary", nullptr, 35},
};

// Describes how one section of the settings file becomes a block. The count is read from countKey
// and each phrase from a key made of field and number, such as voice(1), voice(2) and so on.
struct SectionRow {
  const char* section;
  const char* countKey;
  const char* field;
  const char* heading;
  // A database phrase "Anna" is listed as "(call / e-mail / show) Anna"; the other sections leave
  // it empty.
  const char* prefix;  // before each phrase
};

constexpr SectionRow kSections[] = {
    {"Programs", "totalprograms", "voice", "OPENING PROGRAMS - VOICE COMMANDS", ""},
    {"WebSites", "Amountofsites", "VoiceCommand", "OPENING WEBSITES - VOICE COMMANDS", ""},
    {"SendKeys", "Amountofkeys", "VoiceCommand", "KEYBOARD MARCROS - VOICE COMMANDS", ""},
    {"DataBase", "Amountofentrys", "VoiceCommand", "DATABASE - VOICE COMMANDS", "(call / e-mail / show) "},
    {"Retorio", "Amountofentrys", "USAY", "RETORIO - VOICE COMMANDS", ""},
    {"Cartoon Scripts", "Amountofentrys", "CARTOONVC", "CARTOON SCRIPTS - VOICE COMMANDS", ""},
    {"Mouse Scripts", "Amountofentrys", "MOUSEVC", "MOUSE SCRIPTS - VOICE COMMANDS", ""},
    {"Macros", "Amountofentrys", "MACROVC", "ADVANCED MACRO SCRIPTS - VOICE COMMANDS", ""},
};

QString equals(int n) { return QString(n, u'='); }

// The highest record number of `field` stored in the section (0: none).
long long lastStoredRecord(const platform::IniFile& ini, const QString& section, const QString& field) {
  // The field name is escaped and the pattern anchored, so that just keys of the exact form
  // voice(12) match. At most 18 digits are accepted because such a number always fits a long long;
  // longer ones are passed over.
  const QRegularExpression re(QStringLiteral("^%1\\((\\d{1,18})\\)$").arg(QRegularExpression::escape(field)),
                              QRegularExpression::CaseInsensitiveOption);
  long long last = 0;
  for (const QString& key : ini.keys(section)) {
    const QRegularExpressionMatch m = re.match(key);
    // The keys may come in any order, so the largest number is kept: voice(7) followed by voice(2)
    // gives 7.
    if (m.hasMatch()) last = std::max(last, m.captured(1).toLongLong());
  }
  return last;
}

}  // namespace

QString catalogueDictationFile() { return QDir(platform::programFolder()).filePath(QStringLiteral("dictation.dat")); }

// Adds each line to out as soon as it is known, which is why a caller can still show the first
// part after an exception. out is not cleared, so the caller decides what it starts with.
void buildCatalogue(CatalogueFor target, const QString& settingsFile, const QString& dictationFile,
                    std::vector<platform::PrintLine>& out) {
  const bool print = target == CatalogueFor::Print;
  auto add = [&](const QString& text, bool bold = false) { out.push_back({text, bold}); };

  // The built-in commands.
  add(equals(41), true);
  add(QStringLiteral("KELMORA BUILT IN VOICE COMMANDS"), true);
  add(equals(41), true);
  // Pointers are sorted instead of the entries, because the table is constant and the window needs
  // its original order.
  std::vector<const BuiltIn*> rows;
  for (const BuiltIn& b : kBuiltIns) rows.push_back(&b);
  if (print)
    std::stable_sort(rows.begin(), rows.end(), [](const BuiltIn* a, const BuiltIn* b) { return a->printedRow < b->printedRow; });
  // The separate printed wording is taken for the printout when there is one; otherwise both
  // targets share the window's text.
  for (const BuiltIn* b : rows) add(QString::fromUtf8(print && b->printed ? b->printed : b->window));

  // The commands of dictation mode.
  const int width = print ? 49 : 56;
  add(equals(width));
  add(QStringLiteral("KELMORA DEFAULT DICTATION ONLY COMMANDS"));
  add(QStringLiteral("Commands listed bellow only works after entering "));
  add(print ? QStringLiteral("dictation mode by saying start dictation.        ")
            : QStringLiteral("dictation mode by saying <start dictation> or <dictate>."));
  add(equals(width));
  // Every phrase of the dictation key file; a last phrase without its key
  // string is listed, then reported.
  std::vector<commands::DictationKey> keys;
  // Keeps the phrase without a key past the catch block, so that the error can be raised after the
  // phrases that were read have been listed.
  std::optional<QString> unpaired;
  try {
    keys = commands::readDictationKeys(dictationFile);
  } catch (const commands::DictationFileError& e) {
    // For other kinds of failure there is nothing to list, so error 53 leaves at once; the
    // headings already added remain.
    if (e.kind() != commands::DictationFileError::Kind::Unpaired) core::raise(53, QStringLiteral("File not found"));
    keys = e.pairsRead();
    unpaired = e.unpairedPhrase();
  }
  add(QStringLiteral("Stop Dictation, Control (While in dictation mode do not press scroll lock)"));
  add(QStringLiteral("search Internet for <SEARCH KEYWORDS>"));
  for (const commands::DictationKey& k : keys) add(k.phrase);
  if (unpaired) {
    add(*unpaired);
    // Leaves before the settings file is read, so the catalogue then ends with the unpaired phrase
    // and has no section blocks.
    core::raise(62, QStringLiteral("Input past end of file"));
  }

  // One block per section that holds records.
  const platform::IniFile ini(settingsFile);
  const platform::IniFile::Snapshot store = ini.snapshot();
  for (const SectionRow& s : kSections) {
    const QString section = QString::fromUtf8(s.section);
    const QString field = QString::fromUtf8(s.field);
    // Read as a double, so a count too large for an integer, or one with a fraction, can still be
    // handled below.
    const double count = core::CDbl(store.read(section, QString::fromUtf8(s.countKey)));
    // A section without records gets no heading either.
    if (count == 0) continue;
    add(equals(41), true);
    add(QString::fromUtf8(s.heading), true);
    add(equals(41), true);
    // A count below 1, such as 0.5 or a negative one, leaves the heading alone. Written with a
    // negation so that a NaN, which fails every comparison, stops here too.
    if (!(count >= 1)) continue;
    // With record 7 as the last one stored, the limit is 107.
    const long long limit = lastStoredRecord(ini, section, field) + kMissingRecordsListed;
    // A count of 2000000000 is then cut to 107, while 3.7 gives 3. The minimum is taken before the
    // conversion, so the double is in range when it becomes an integer.
    const long long last = static_cast<long long>(std::min<double>(std::floor(count), static_cast<double>(limit)));
    // Every number up to last gets its line, also one whose record is missing in between, so the
    // position in the block equals the record number.
    for (long long n = 1; n <= last; ++n)
      add(QString::fromUtf8(s.prefix) + store.read(section, QStringLiteral("%1(%2)").arg(field).arg(n)));
  }
}

}  // namespace help
