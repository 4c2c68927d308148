#pragma once
// The error framework every error tail goes through.
//
// An error travels as a thrown core::TrailError holding the seven fields of the
// current error. A procedure that other code calls ends its body in a catch
// block that records its level and passes the error on:
//
//   QString Utilities::sReplace(const QString& line, const QString& what, const QString& with) {
//     try {
//       ...
//     } catch (...) {
//       core::passOn(u"Module1.sReplace(SearchLine,SearchFor,ReplaceWith)", {line, what, with});
//     }
//   }
//
// An event handler ends with core::reportIn(...) (ErrorReport.h), which
// records the last level and hands the report to ReportError. Procedures
// that number their lines keep an `int line` and pass it as the last
// argument. With the debug switch on, core::guarded() also offers the
// step-and-retry prompt and runs the body again on Yes.
//
// Application messages (numbers kAppMessageFirst..kAppMessageLast) are not
// failures: they pass every level unchanged and are shown to the user.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

namespace core {

// The component error base (vbObjectError) and the numbers built on it.
inline constexpr std::int32_t kObjectError = static_cast<std::int32_t>(0x80040000u);
inline constexpr std::int32_t kAppMessageFirst = static_cast<std::int32_t>(0x80041065u);
inline constexpr std::int32_t kAppMessageLast = static_cast<std::int32_t>(0x8004144Du);
inline constexpr std::int32_t ERR_GENERAL = static_cast<std::int32_t>(0x8004144Eu);

// The source the framework gives an error once a level has recorded it.
inline const QString kRecordedSource = QStringLiteral("HuntERR.ErrorIn");

bool isAppMessage(std::int32_t number);

// The program's own name (the running program's file name without
// extension) and version text "1.4.9".
QString appName();
QString appVersion();

// The current error.
class TrailError : public std::exception {
 public:
  TrailError() = default;
  // An error raised by the program's own code: the source is the program's
  // name unless given.
  TrailError(std::int32_t number, QString description, QString source = {});

  std::int32_t number = 0;
  QString source;
  QString description;
  QString helpFile;
  std::int32_t helpContext = 0;
  std::int32_t line = 0;
  std::uint32_t lastSystemError = 0;  // errno of the failed call, 0 when none

  const char* what() const noexcept override;

 private:
  mutable std::string what_;
};

// Raises a TrailError with the program's own name as source.
[[noreturn]] void raise(std::int32_t number, const QString& description, std::uint32_t lastSystemError = 0);

// The error in flight inside a catch block, as a TrailError; foreign exceptions
// get a number of their own kind and their message as description. Outside a
// catch block: an error with number 0.
TrailError currentError();

// True for the error that EndProcess (FormRegistry.h) leaves its caller with
// in tests, where an ended-process hook stands in for the end of the
// process: nothing failed.
bool isEndedProcess(const TrailError& e);

// ---------------------------------------------------------------------------
// Argument values as the call-stack line shows them.

struct EmptyValue {};
struct NullValue {};
struct VbMissing {};  // an optional parameter that was not given
struct VbCurrency {
  std::int64_t scaled = 0;  // the amount times 10,000
};
struct VbObject {
  QString className;  // empty: a reference to no object
};
class TrailValue;
using VbList = std::vector<TrailValue>;

class TrailValue {
 public:
  using Data = std::variant<EmptyValue, NullValue, VbMissing, bool, std::int64_t, double, VbCurrency, QDateTime, QString,
                            VbObject, std::shared_ptr<VbList>>;

  TrailValue() : data_(VbMissing{}) {}
  TrailValue(EmptyValue v) : data_(v) {}
  TrailValue(NullValue v) : data_(v) {}
  TrailValue(VbMissing v) : data_(v) {}
  TrailValue(bool v) : data_(v) {}
  TrailValue(int v) : data_(std::int64_t{v}) {}
  TrailValue(long v) : data_(std::int64_t{v}) {}
  TrailValue(long long v) : data_(static_cast<std::int64_t>(v)) {}
  TrailValue(unsigned v) : data_(std::int64_t{v}) {}
  TrailValue(unsigned long v) : data_(static_cast<std::int64_t>(v)) {}
  TrailValue(short v) : data_(std::int64_t{v}) {}
  TrailValue(double v) : data_(v) {}
  TrailValue(float v) : data_(double{v}) {}
  TrailValue(VbCurrency v) : data_(v) {}
  TrailValue(const QDateTime& v) : data_(v) {}
  TrailValue(const QString& v) : data_(v) {}
  TrailValue(const char16_t* v) : data_(QString::fromUtf16(v)) {}
  TrailValue(const char* v) : data_(QString::fromUtf8(v)) {}
  TrailValue(VbObject v) : data_(std::move(v)) {}
  TrailValue(VbList list) : data_(std::make_shared<VbList>(std::move(list))) {}

  const Data& data() const { return data_; }
  bool isSecret() const { return secret_; }
  bool isMissing() const { return std::holds_alternative<VbMissing>(data_); }

  // The value's text in an argument list (the secret marker: "(hidden)").
  QString text() const;

  friend TrailValue Secret(TrailValue v);

 private:
  Data data_;
  bool secret_ = false;
};

// Marks an argument that holds a secret (a password): the report shows
// "(hidden)" in its place.
TrailValue Secret(TrailValue v);
// An object reference as the report names it: its class name, or Nothing.
VbObject ObjectRef(const QString& className);

// The argument values of one level: none, one, or one per parameter.
class Args {
 public:
  Args() = default;  // a procedure without parameters
  Args(std::initializer_list<TrailValue> values) : values_(values), isList_(values.size() != 1) {}
  // A list of values, one per parameter (any count).
  static Args list(std::vector<TrailValue> values) {
    Args a;
    a.values_ = std::move(values);
    a.isList_ = true;
    return a;
  }
  // Exactly one value, even a list.
  static Args single(TrailValue v) {
    Args a;
    a.values_.push_back(std::move(v));
    return a;
  }
  // The values as the argument list takes them: a single value is a list of
  // one; no parameters give one missing value.
  std::vector<TrailValue> asList() const;

 private:
  std::vector<TrailValue> values_;
  bool isList_ = false;
};

// ---------------------------------------------------------------------------
// The framework's state and steps.

// Flags of ErrorIn.
inline constexpr int kPassOn = 1;
inline constexpr int kRecord = 2;
inline constexpr int kCalledProcedure = 35;  // 1 + 2 + 32
inline constexpr int kEventHandler = 42;     // 2 + 8 + 32

// The debug switch: off unless the build turns it on (KELMORI_ERROR_DEBUG)
// or a setting/test switches it.
bool debugSwitch();
void setDebugSwitch(bool on);

// Saves the current error unless one is saved already.
void ErrPreserve();
// The first call of every tail. True (debug switch only): run the failing
// step again.
bool AskRetry();
// Records one level. With kPassOn it throws the error on to the caller;
// otherwise it returns the report text.
QString ErrorIn(const QString& label, const Args& values, int flags, std::int32_t line = 0);

// The tail of a procedure that other code calls (flags 35), from a catch
// block: records this level and throws the error on.
[[noreturn]] void passOn(const QString& label, const Args& values = {}, std::int32_t line = 0);

// Runs body; on an error, runs the tail with flags 35 (the retry prompt with
// the debug switch on). argsFn gives the argument values at the moment of the
// error.
template <class Body, class ArgsFn>
decltype(auto) guarded(const QString& label, ArgsFn&& argsFn, Body&& body) {
  for (;;) {
    try {
      return body();
    } catch (...) {
      if (AskRetry()) continue;
      passOn(label, argsFn());
    }
  }
}

// Module state, for the report routine and the tests.
struct ErrState {
  TrailError saved;
  bool preserved = false;
  QString reportText;
  QString pendingValues;
};
const ErrState& errState();
void resetErrState();  // tests

// Pieces of the report (exposed for the report routine and the tests).
QString methodName(const QString& label);
QString argumentNames(const QString& label);
QString callStackLine(const QString& label, const Args& values, std::int32_t line, QString* pending);
QString buildHeader(const TrailError& e, const QString& method);
QString systemErrorLine(std::uint32_t code);

}  // namespace core
