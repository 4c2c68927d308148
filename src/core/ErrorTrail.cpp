/*
 * Builds a readable trail of an error as it travels up through nested procedures. Each catch block
 * calls ErrorIn, directly or through passOn: for a recorded error the first level writes a header,
 * each level adds a call-stack line, and the growing text travels in the description of the
 * rethrown error. Between the catch and ErrorIn the details sit in one shared ErrState, where the
 * first error saved wins until it is released.
 */
#include "core/ErrorTrail.h"

#include <QCoreApplication>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

#ifndef KELMORI_ERROR_DEBUG
#define KELMORI_ERROR_DEBUG 0
#endif

namespace core {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

ErrState& state() {
  static ErrState s;
  return s;
}

bool& debugFlag() {
  static bool on = KELMORI_ERROR_DEBUG != 0;
  return on;
}

// The standard text of a floating-point number: up to 15 significant digits,
// exponent form "1E+20" for very large or small numbers.
QString doubleText(double d) {
  QString t = QString::number(d, 'g', 15);
  t.replace(u'e', u'E');
  return t;
}

// The amount is held in ten-thousandths: 12345 gives 1.2345, 15000 gives 1.5 after the trailing
// zeros are cut, and -5 gives -0.0005 because the fraction is padded to four digits first.
QString currencyText(std::int64_t scaled) {
  const bool negative = scaled < 0;
  // Negating in unsigned arithmetic keeps the most negative 64-bit value exact, where a signed
  // negation would overflow.
  const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  QString t = QString::number(a / 10000);
  if (const std::uint64_t frac = a % 10000) {
    QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
    while (f.endsWith(u'0')) f.chop(1);
    t += u'.' + f;
  }
  return negative ? u'-' + t : t;
}

// A date-time as the program prints one: the date alone at midnight, the time
// alone on the zero date, otherwise both.
QString dateText(const QDateTime& dt) {
  static const QDate zeroDate(1899, 12, 30);
  if (!dt.isValid()) return QStringLiteral("{?}");
  if (dt.date() == zeroDate) return dt.time().toString(QStringLiteral("h:mm:ss AP"));
  if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("M/d/yyyy"));
  return dt.toString(QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

QString signedDifference(std::int64_t diff) {
  return diff >= 0 ? QStringLiteral("+ %1").arg(diff) : QStringLiteral("- %1").arg(-diff);
}

}  // namespace

bool isAppMessage(std::int32_t number) { return number >= kAppMessageFirst && number <= kAppMessageLast; }

QString appName() {
  if (QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
    return QCoreApplication::applicationName();
  return QStringLiteral("kelmori");
}

QString appVersion() {
  return QStringLiteral("%1.%2.%3").arg(KELMORI_VERSION_MAJOR).arg(KELMORI_VERSION_MINOR).arg(KELMORI_VERSION_REVISION);
}

TrailError::TrailError(std::int32_t n, QString d, QString s)
    : number(n), source(s.isEmpty() ? appName() : std::move(s)), description(std::move(d)) {}

const char* TrailError::what() const noexcept {
  // The text is kept in the object so that the returned pointer outlives the call; the next call
  // to what() replaces it. Building it may throw, which noexcept would turn into termination,
  // hence the fixed fallback.
  try {
    what_ = QStringLiteral("%1 (%2)").arg(description).arg(number).toStdString();
    return what_.c_str();
  } catch (...) {
    return "error";
  }
}

void raise(std::int32_t number, const QString& description, std::uint32_t lastSystemError) {
  TrailError e(number, description);
  e.lastSystemError = lastSystemError;
  throw e;
}

// Translates the exception being handled into a TrailError by rethrowing it, so it belongs inside
// a catch block; elsewhere it returns a default one. The specific standard types stand before
// std::exception, which would otherwise catch them first and give them all 51.
TrailError currentError() {
  const std::exception_ptr ep = std::current_exception();
  if (!ep) return TrailError{};
  try {
    std::rethrow_exception(ep);
  } catch (const TrailError& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return TrailError(7, QStringLiteral("Out of memory"));
  } catch (const platform::IniError& e) {
    return TrailError(75, QString::fromUtf8(e.what()));
  } catch (const std::system_error& e) {
    TrailError v(75, QString::fromLocal8Bit(e.what()));
    v.lastSystemError = static_cast<std::uint32_t>(e.code().value());
    return v;
  } catch (const std::out_of_range& e) {
    return TrailError(9, QString::fromUtf8(e.what()));
  } catch (const std::invalid_argument& e) {
    return TrailError(5, QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    return TrailError(51, QString::fromUtf8(e.what()));
  } catch (...) {
    return TrailError(51, QStringLiteral("Unknown error"));
  }
}

// This marker has number 0, which preserve ignores and ErrorIn could report as lost information,
// so reportIn tests for it before calling ErrorIn.
bool isEndedProcess(const TrailError& e) { return e.number == 0 && e.description == QLatin1String("EndProcess"); }

// ---------------------------------------------------------------------------

QString TrailValue::text() const {
  if (secret_) return QStringLiteral("(hidden)");
  struct Visitor {
    QString operator()(const EmptyValue&) const { return QStringLiteral("{Empty}"); }
    QString operator()(const NullValue&) const { return QStringLiteral("{Null}"); }
    QString operator()(const VbMissing&) const { return {}; }
    QString operator()(bool b) const { return b ? QStringLiteral("True") : QStringLiteral("False"); }
    QString operator()(std::int64_t n) const { return QString::number(n); }
    QString operator()(double d) const { return doubleText(d); }
    QString operator()(const VbCurrency& c) const { return currencyText(c.scaled); }
    QString operator()(const QDateTime& dt) const { return u'\'' + dateText(dt) + u'\''; }
    QString operator()(const QString& s) const { return u'\'' + s + u'\''; }
    QString operator()(const VbObject& o) const {
      return u'{' + (o.className.isEmpty() ? QStringLiteral("Nothing") : o.className) + u'}';
    }
    QString operator()(const std::shared_ptr<VbList>&) const { return QStringLiteral("{Array}"); }
  };
  return std::visit(Visitor{}, data_);
}

TrailValue Secret(TrailValue v) {
  v.secret_ = true;
  return v;
}

VbObject ObjectRef(const QString& className) { return VbObject{className}; }

std::vector<TrailValue> Args::asList() const {
  // An empty list becomes one missing value, whose text is empty, so callStackLine prints Name()
  // for a label without arguments.
  if (values_.empty()) return {TrailValue(VbMissing{})};
  return values_;
}

// ---------------------------------------------------------------------------

bool debugSwitch() { return debugFlag(); }
void setDebugSwitch(bool on) { debugFlag() = on; }

const ErrState& errState() { return state(); }
void resetErrState() { state() = ErrState{}; }

namespace {

// The first error wins: while one is preserved, later ones are dropped, and number 0 counts as no
// error. ErrorIn, or a Yes in AskRetry, clears the flag for the next error.
void preserve(const TrailError& current) {
  ErrState& s = state();
  if (current.number != 0 && !s.preserved) {
    s.saved = current;
    s.preserved = true;
  }
}

}  // namespace

void ErrPreserve() { preserve(currentError()); }

// Returns true when the user wants the failed operation run again; the caller then repeats it, as
// handled() does in its loop. With the debug switch off it saves the error and asks nothing.
bool AskRetry() {
  ErrPreserve();
  if (!debugFlag()) return false;
  ErrState& s = state();
  if (!s.preserved || isAppMessage(s.saved.number) || s.saved.helpFile == QStringLiteral("NoStop")) return false;
  // A recorded error carries the whole report as its description, so only the first line is shown.
  const bool propagated = s.saved.source == kRecordedSource;
  QString description = s.saved.description;
  if (propagated) {
    const int cut = description.indexOf(kCrLf);
    if (cut >= 0) description.truncate(cut);
  }
  const QString text = QStringLiteral("Error: ") + description + (propagated ? QStringLiteral(" (Propagated)") : QString()) +
                       kCrLf + QStringLiteral("Do you want to retry the operation in step mode?") + kCrLf +
                       QStringLiteral("Click YES to retry, NO to move to the caller, CANCEL for no more stops");
  const int answer = platform::service<platform::Dialogs>().message(text, QStringLiteral("Stopped on Error"),
                                                                   platform::Buttons::YesNoCancel,
                                                                   platform::Icon::Critical);
  if (answer == platform::AnswerYes) {
    s.preserved = false;
    return true;
  }
  // The mark stays with the error, because ErrorIn copies helpFile into the one it throws; callers
  // further up then do not ask again.
  if (answer == platform::AnswerCancel) s.saved.helpFile = QStringLiteral("NoStop");
  return false;
}

QString methodName(const QString& label) {
  const int open = label.indexOf(u'(');
  return open < 0 ? label : label.left(open);
}

QString argumentNames(const QString& label) {
  const int open = label.indexOf(u'(');
  if (open < 0) return {};
  QString rest = label.mid(open + 1);
  rest.chop(1);
  return rest;
}

// Writes one level of the trail. With label Calc(a,b) and the values 1 and x it gives Calc(a=1,
// b='x'); values beyond the names stand without one. A value that cannot be turned into text shows
// as {?}, and a failure in the list keeps what was built so far.
QString callStackLine(const QString& label, const Args& values, std::int32_t line, QString* pending) {
  QString list;
  try {
    const QStringList names = argumentNames(label).split(u',');
    const std::vector<TrailValue> vals = values.asList();
    for (std::size_t i = 0; i < vals.size(); ++i) {
      const QString name = i < static_cast<std::size_t>(names.size()) ? names[static_cast<qsizetype>(i)] : QString();
      QString text;
      try {
        text = vals[i].text();
      } catch (...) {
        text = QStringLiteral("{?}");
      }
      // The limit counts the quote marks: a string of 38 characters still fits, one of 39 moves to
      // pending as a Value Of block and shows as {Text}. With a null pending its content is left
      // out.
      if (text.size() > 40 || text.contains(kCrLf)) {
        if (pending) {
          if (!pending->isEmpty()) *pending += kCrLf;
          QString indented = text;
          indented.replace(kCrLf, kCrLf + QStringLiteral("      "));
          *pending += QStringLiteral("    Value Of ") + name + u':' + kCrLf + QStringLiteral("      ") + indented;
        }
        text = QStringLiteral("{Text}");
      }
      if (i) list += QStringLiteral(", ");
      list += name.isEmpty() ? text : name + u'=' + text;
    }
  } catch (...) {
  }
  QString out = QStringLiteral("  Call Stack: ") + methodName(label) + u'(' + list + u')';
  if (line != 0) out += QStringLiteral("  at Line ") + QString::number(line);
  out += u' ';
  if (out.size() < 100) out += QString(100 - out.size(), u'-');
  return out;
}

QString buildHeader(const TrailError& e, const QString& method) {
  static const QString tmpl = QStringLiteral(
      "%Descr% %nl%  Time='%Time%' App='%App%:%Ver%' ADO-version='%ADOVersion%' Computer='%Comp%' %nl%  Method: "
      "%MethodName% %nl%  Number: %ErrNum% = &H%ErrHex% = vbObjectError %ErrNumRel1% = ERRMAP_APP_FIRST "
      "%ErrNumRel2% %ErrStd%%nl%  Source: %Source% %nl%  Description: %Descr%%nl%");
  const QChar mark(8);
  QString text = tmpl;
  // The percent signs become character 8 before values go in, so a percent sign inside a
  // description or source is not taken for a placeholder.
  text.replace(u'%', mark);
  auto put = [&](const char* name, const std::function<QString()>& value) {
    // A value that fails leaves its placeholder, which the last replace turns back into %Name%,
    // and the rest of the header is still filled.
    try {
      text.replace(mark + QString::fromLatin1(name) + mark, value());
    } catch (...) {
    }
  };
  const std::int64_t n = e.number;
  put("nl", [] { return kCrLf; });
  put("MethodName", [&] { return method; });
  put("Comp", [] { return platform::service<platform::SystemInfo>().computerName(); });
  put("Time", [] { return QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yy HH:mm:ss")); });
  put("App", [] { return appName(); });
  put("Ver", [] { return appVersion(); });
  // There is no data-access component on this system.
  put("ADOVersion", [] { return QStringLiteral("?"); });
  put("ErrNum", [&] { return QString::number(e.number); });
  put("ErrHex", [&] { return QString::number(static_cast<std::uint32_t>(e.number), 16).toUpper(); });
  put("ErrNumRel1", [&] { return signedDifference(n - kObjectError); });
  put("ErrNumRel2", [&] { return signedDifference(n - ERR_GENERAL); });
  put("ErrStd", [&] { return e.number == ERR_GENERAL ? QStringLiteral("= ERR_GENERAL") : QString(); });
  put("Source", [&] { return e.source; });
  put("Descr", [&] { return e.description; });
  text.replace(mark, u'%');
  return text;
}

// Codes 0 and 203 give no line. Code 2 gives (2) No such file or directory; a code the C library
// has no text for, or one too large for int, keeps the number alone.
QString systemErrorLine(std::uint32_t code) {
  if (code == 0 || code == 203) return {};
  QString line = QStringLiteral("  API Error: (%1) ").arg(code);
  try {
    if (code <= 0x7fffffffu) {
      if (const char* msg = ::strerrordesc_np(static_cast<int>(code))) {
        QString m = QString::fromLocal8Bit(msg).left(512);
        m.remove(kCrLf).remove(QChar(0));
        line += m;
      }
    }
  } catch (...) {
  }
  return line + kCrLf;
}

// Settles which error counts, adds this level to its report, then throws it on or returns the
// text, as flags say. When A calls B and B fails, B writes the header and its line and throws; A
// finds kRecordedSource, takes the description as the report so far and adds its own line.
QString ErrorIn(const QString& label, const Args& values, int flags, std::int32_t line) {
  ErrState& s = state();
  TrailError current = currentError();
  // 1. Lost details.
  if (current.number == 0 && !s.preserved)
    current = TrailError(ERR_GENERAL, QStringLiteral("ErrorIn: Error information was lost. "
                                                  "To fix: call ErrPreserve before doing anything in error handler."));
  // 2.
  preserve(current);
  s.saved.line = line;
  QString result;
  if (isAppMessage(s.saved.number)) {
    // 3. Application messages are not recorded.
    s.reportText.clear();
    s.pendingValues.clear();
  } else if (flags & kRecord) {
    // 4.
    try {
      if (s.saved.source == kRecordedSource) {
        s.reportText = s.saved.description;
      } else {
        const QString method = methodName(label);
        s.reportText = buildHeader(s.saved, method);
        s.reportText += systemErrorLine(s.saved.lastSystemError);
      }
      s.pendingValues.clear();
      s.reportText += callStackLine(label, values, line, &s.pendingValues) + kCrLf;
      if (!s.pendingValues.isEmpty()) {
        s.reportText += s.pendingValues + kCrLf;
        s.pendingValues.clear();
      }
    } catch (...) {
    }
    // From here on the error carries its own trail, so the next level continues it instead of
    // writing a second header.
    s.saved.source = kRecordedSource;
    s.saved.description = s.reportText;
    result = s.reportText;
  } else {
    result = s.reportText;
  }
  // 6. The current error is set again from the saved one.
  TrailError again;
  again.number = s.saved.number;
  again.source = s.saved.source;
  again.description = s.saved.description;
  again.helpContext = s.saved.helpContext;
  again.helpFile = s.saved.helpFile;
  // Released before the throw; otherwise the next level's preserve would keep this copy and drop
  // the new error.
  s.preserved = false;
  // 7.
  if (flags & kPassOn) throw again;
  return result;
}

// Tail of a procedure that leaves the error to its caller; call it inside a catch block, since
// ErrorIn reads the exception being handled.
void passOn(const QString& label, const Args& values, std::int32_t line) {
  ErrorIn(label, values, kCalledProcedure, line);
  // ErrorIn always throws with kPassOn.
  throw TrailError(ERR_GENERAL, QStringLiteral("ErrorIn did not pass the error on"));
}

}  // namespace core
