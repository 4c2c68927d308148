// Checking a macro script before the designer saves it.
#include "automation/MacroCheck.h"

#include <QRegularExpression>
#include <optional>

#include "core/Utilities.h"

namespace automation {

namespace {

using commands::Section;

// Ties a step letter to the store section its number points into and to the words used in
// messages. Letters that need no stored record are not listed here.
struct RecordStep {
  QChar letter;
  Section section;
  const char* noun;  // "program"
  const char* nouns;
};

const RecordStep kRecordSteps[] = {
    {u'p', Section::Programs, "program", "programs"},
    {u'w', Section::WebSites, "web site", "web sites"},
    {u'k', Section::SendKeys, "keystroke command", "keystroke commands"},
    {u'm', Section::MouseScripts, "mouse script", "mouse scripts"},
};

// Gives null for a letter that is not a record step. The comparison is exact, so 'P' is not found.
const RecordStep* recordStep(QChar letter) {
  for (const RecordStep& r : kRecordSteps)
    if (r.letter == letter) return &r;
  return nullptr;
}

// A whole number written with digits only (blanks around it allowed).
std::optional<qint64> wholeNumber(const QString& text) {
  // At most nine digits are accepted, so the conversion below cannot overflow. " 7 " gives 7;
  // "-1", "2.5" and an empty text give nothing.
  static const QRegularExpression digits(QStringLiteral("^\\s*[0-9]{1,9}\\s*$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  return text.trimmed().toLongLong();
}

}  // namespace

QString unknownFunctionText() {
  return QStringLiteral(" Unrecognized Function In your script you tried to define, Unable to save this macro script.");
}

// Walks the steps from left to right and stops at the first refusal, so speaks covers only the
// steps before it. "#p2#h25" is read as letter p with argument 2, then h with 25.
MacroCheck checkMacroScript(const QString& script, const std::function<int(Section)>& count) {
  MacroCheck out;
  const QStringList pieces = core::Utilities::SplitNonEmpty(script, QStringLiteral("#"));
  if (pieces.isEmpty()) {
    out.verdict = MacroCheck::Verdict::NoSteps;
    return out;
  }
  for (const QString& piece : pieces) {
    // Relies on the split leaving out empty pieces; at(0) needs at least one character.
    const QChar letter = piece.at(0);
    const QString argument = piece.mid(1);
    // Puts back the "#" that the split removed, so the message can quote the step as written.
    auto refuse = [&](MacroCheck::Verdict v) {
      out.verdict = v;
      out.step = u'#' + piece;
      return out;
    };
    if (letter == u's' || letter == u'a') {
      out.speaks = true;
      continue;
    }
    // Anything written after these letters is not examined.
    if (letter == u'r' || letter == u'<' || letter == u'>' || letter == u'^') continue;
    if (letter == u'h') {
      // 0 and 32767 pass; 32768, a missing number or a sign is refused.
      const auto seconds = wholeNumber(argument);
      if (!seconds || *seconds > kMaxHoldSeconds) return refuse(MacroCheck::Verdict::BadHold);
      continue;
    }
    const RecordStep* r = recordStep(letter);
    if (!r) return refuse(MacroCheck::Verdict::UnknownLetter);
    const auto number = wholeNumber(argument);
    if (!number) return refuse(MacroCheck::Verdict::BadNumber);
    // Record numbers start at 1: with three stored programs 1 to 3 pass, while 0 and 4 are
    // refused.
    if (*number < 1 || *number > count(r->section)) return refuse(MacroCheck::Verdict::NoSuchRecord);
  }
  return out;
}

// Needs the same count function as the check, or the number in the text may not fit the verdict.
QString macroCheckMessage(const MacroCheck& check, const std::function<int(Section)>& count) {
  using V = MacroCheck::Verdict;
  // The step starts with "#", so its letter is at index 1. Where no record step is found, the
  // general word "command" stands in below.
  const RecordStep* r = check.step.size() > 1 ? recordStep(check.step.at(1)) : nullptr;
  switch (check.verdict) {
    case V::Ok: return {};
    case V::NoSteps:
      return QStringLiteral("This macro script holds no steps. Add at least one step before saving it.");
    case V::UnknownLetter: return unknownFunctionText().trimmed();
    case V::BadNumber:
      return QStringLiteral("The step \"%1\" must be followed by the number of a stored %2.")
          .arg(check.step, QString::fromLatin1(r ? r->noun : "command"));
    // "#p7" with three programs ends in "there are 3 programs"; with one it ends in "there is 1
    // program".
    case V::NoSuchRecord: {
      const int n = r ? count(r->section) : 0;
      return QStringLiteral("The step \"%1\" names no stored %2: there %3 %4 %5.")
          .arg(check.step, QString::fromLatin1(r ? r->noun : "command"),
               n == 1 ? QStringLiteral("is") : QStringLiteral("are"), QString::number(n),
               QString::fromLatin1(r ? (n == 1 ? r->noun : r->nouns) : "commands"));
    }
    case V::BadHold:
      return QStringLiteral("The step \"%1\" must hold a whole number of seconds from 0 to %2.")
          .arg(check.step)
          .arg(kMaxHoldSeconds);
  }
  return {};
}

}  // namespace automation
