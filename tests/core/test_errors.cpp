// The error framework: what each level records and what reaches the caller.
#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>
#include <stdexcept>

#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Service.h"
#include "TestHelpers.h"

using namespace core;

namespace {

// Checks how an error collects its history on the way up and what each caller gets to see. raise
// starts the error, each passOn adds its level and throws on, and reportIn ends the chain with a
// log record or a plain message, depending on the number. Further tests cover how argument values
// are written in a stack line, how other exceptions are turned into numbered errors, and when
// guarded offers a retry. Error state and debug switch are global, so the fixture resets them
// before and after each test.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetErrState();
    setDebugSwitch(false);
  }
  void TearDown() override {
    resetErrState();
    setDebugSwitch(false);
  }
  testing_support::ProgramFolder folder{false};
  // The test keeps this pointer to queue answers beforehand and to read the recorded questions
  // afterwards.
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> guard{dialogs};
};

// B fails; A and the handler each record their level.
void procB(std::int32_t number) {
  try {
    raise(number, QStringLiteral("B failed"));
  } catch (...) {
    // The recorded value is a fixed 7 and not the number, so the expected entry "Mod.B(x=7)" is
    // the same in every case.
    passOn(QStringLiteral("Mod.B(x)"), {TrailValue(7)});
  }
}

void procA(const QString& text) {
  // Lives outside the try block so that the handler can pass on the last line reached, here 20.
  int line = 0;
  try {
    line = 20;
    // The number travels as decimal text, with a minus sign for the values from &H80000000 up, and
    // becomes the error number again here.
    procB(text.toInt());
  } catch (...) {
    passOn(QStringLiteral("Mod.A(text,flag)"), {text, true}, line);
  }
}

// A procedure without a tail: the error passes it unchanged.
void noTail(const QString& text) { procA(text); }

// Holds the number the outermost level caught. It is global, so the test clears it before each run
// to avoid reading an old value.
std::int32_t seenByHandler = 0;
void handler(const QString& text) {
  try {
    // Goes through the procedure without a handler, which must leave no entry in the call stack.
    noTail(text);
  } catch (const TrailError& e) {
    seenByHandler = e.number;
    try {
      // Throws the same error again, so that reportIn runs in a catch-all handler as in an
      // ordinary event procedure, after the number has been noted.
      throw;
    } catch (...) {
      reportIn(QStringLiteral("Form9.Command1_Click"));
    }
  }
}

struct ChainCase {
  std::uint32_t number;
  // True when the number stands for a message to the user, shown in a dialog and not logged.
  bool appMessage;
};

class ErrorChain : public ErrorsTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ErrorChain, ThreeLevelsRecordOnceEachOrPassAMessageThrough) {
  const ChainCase c = GetParam();
  const auto number = static_cast<std::int32_t>(c.number);
  seenByHandler = 0;
  // From here the error passes Mod.B, Mod.A and the handler, three levels that record, and one
  // between them that does not.
  handler(QString::number(number));
  EXPECT_EQ(seenByHandler, number);
  EXPECT_EQ(errState().saved.number, number);
  const QString log = QString::fromUtf8(testing_support::readAll(errorLogPath()));
  if (c.appMessage) {
    // For a message, the levels on the way add nothing: no report text, no log file, just the
    // description in one dialog.
    EXPECT_TRUE(errState().reportText.isEmpty());
    EXPECT_FALSE(QFile::exists(errorLogPath()));
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].text, QStringLiteral("B failed"));
    EXPECT_EQ(dialogs->asked[0].title, QStringLiteral("Exception"));
    EXPECT_EQ(dialogs->asked[0].icon, platform::Icon::None);
    // The checks below apply only to errors that produce a report.
    return;
  }
  EXPECT_TRUE(dialogs->asked.empty());
  const QString report = errState().reportText;
  // Only the innermost level writes the head of the report. The others add just their stack line.
  EXPECT_EQ(report.count(QStringLiteral("  Method: ")), 1);
  EXPECT_TRUE(report.contains(QStringLiteral("  Method: Mod.B \r\n")));
  const qsizetype b = report.indexOf(QStringLiteral("  Call Stack: Mod.B(x=7) -"));
  const qsizetype a = report.indexOf(QStringLiteral("  Call Stack: Mod.A(text='") + QString::number(number) +
                                     QStringLiteral("', flag=True)  at Line 20 -"));
  const qsizetype h = report.indexOf(QStringLiteral("  Call Stack: Form9.Command1_Click() -"));
  // indexOf gives -1 for a missing text, so these three comparisons prove that all entries exist
  // and that they run from the innermost level outwards.
  EXPECT_GE(b, 0);
  EXPECT_GT(a, b);
  EXPECT_GT(h, a);
  // Three and not four, since the procedure without a handler is absent.
  EXPECT_EQ(report.count(QStringLiteral("  Call Stack: ")), 3);
  EXPECT_EQ(log, report + QStringLiteral("\r\n\r\n\r\n"));
}

// The values sit on both sides of the limits: &H80041065 and &H8004144D are the first and last
// message numbers tested, while &H80041064 and &H8004144E just outside them are logged as errors.
INSTANTIATE_TEST_SUITE_P(Numbers, ErrorChain,
                         ::testing::Values(ChainCase{53, false}, ChainCase{0x80041065u, true},
                                           ChainCase{0x8004144Du, true}, ChainCase{0x80041064u, false},
                                           ChainCase{0x8004144Eu, false}, ChainCase{0x80070002u, false}));

TEST_F(ErrorsTest, EachCallerSeesTheNumberAndTheReportSoFar) {
  try {
    procA(QStringLiteral("53"));
    // Reached only if nothing was thrown. Without it the test would pass silently in that case.
    FAIL() << "no error reached the caller";
  } catch (const TrailError& e) {
    EXPECT_EQ(e.number, 53);
    EXPECT_EQ(e.source, kRecordedSource);
    // The description that reaches the caller is no longer the bare text but the report built so
    // far, beginning with that text and already containing the entry of Mod.A.
    EXPECT_TRUE(e.description.startsWith(QStringLiteral("B failed \r\n")));
    EXPECT_TRUE(e.description.contains(QStringLiteral("Call Stack: Mod.A(")));
  }
}

struct ValueCase {
  const char* label;
  std::vector<TrailValue> values;
  // Chooses between Args::single and Args::list below. With true, values must not be empty.
  bool single;          // one value rather than a list
  const char* list;     // what stands between the parentheses
  const char* pending;  // the "Value Of" blocks, or ""
};

class ArgumentList : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ArgumentList, ShowsEachValueAsTheTableSays) {
  const ValueCase& c = GetParam();
  const Args args = c.single ? Args::single(c.values.at(0)) : Args::list(c.values);
  QString pending;
  // Texts that do not fit the stack line are put into pending, and {Text} takes their place in the
  // line.
  const QString line = callStackLine(QString::fromUtf8(c.label), args, 0, &pending);
  const QString head = QStringLiteral("  Call Stack: ") + methodName(QString::fromUtf8(c.label)) + u'(' +
                       QString::fromUtf8(c.list) + QStringLiteral(") ");
  EXPECT_EQ(line.left(head.size()), head) << line.toStdString();
  // Dashes fill the line to 100 characters. A longer one keeps its length and is not cut.
  EXPECT_EQ(line.size(), std::max<qsizetype>(100, head.size()));
  EXPECT_EQ(pending, QString::fromUtf8(c.pending));
}

const QString k40 = QString(38, u'x');  // 40 characters once quoted
// 39 characters and two quotes make 41, one more than still fits into the line.
const QString k41 = QString(39, u'x');

// Among the less obvious cases, a currency value counts ten-thousandths, so -15000 is shown as
// -1.5. A quote inside a text is not doubled. Any text with a line break goes to the "Value Of"
// blocks however short it is, its further lines indented by six blanks. Surplus values appear
// without a name, and surplus names are dropped.
INSTANTIATE_TEST_SUITE_P(
    Values, ArgumentList,
    ::testing::Values(
        ValueCase{"M.P", {}, false, "", ""},  // no parameters: "()"
        ValueCase{"M.P(a)", {TrailValue(5)}, true, "a=5", ""},
        ValueCase{"M.P(a)", {TrailValue(VbList{TrailValue(1), TrailValue(2)})}, true, "a={Array}", ""},
        ValueCase{"M.P(a,b,c,d)", {TrailValue(EmptyValue{}), TrailValue(NullValue{}), TrailValue(VbMissing{}), TrailValue(false)},
                  false, "a={Empty}, b={Null}, c=, d=False", ""},
        ValueCase{"M.P(a,b,c)", {TrailValue(2.5), TrailValue(VbCurrency{-15000}), TrailValue(1e20)}, false,
                  "a=2.5, b=-1.5, c=1E+20", ""},
        ValueCase{"M.P(a,b)", {TrailValue(ObjectRef(QStringLiteral("TextBox"))), TrailValue(ObjectRef({}))}, false,
                  "a={TextBox}, b={Nothing}", ""},
        ValueCase{"M.P(a)", {TrailValue(QDateTime(QDate(2005, 12, 14), QTime(23, 56, 1)))}, true,
                  "a='12/14/2005 11:56:01 PM'", ""},
        ValueCase{"M.P(a)", {TrailValue(QStringLiteral("it's"))}, true, "a='it's'", ""},
        ValueCase{"M.P(a)", {TrailValue(k40)}, true, "a='xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'", ""},
        ValueCase{"M.P(a)", {TrailValue(k41)}, true, "a={Text}",
                  "    Value Of a:\r\n      'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'"},
        ValueCase{"M.P(a,b)", {TrailValue(QStringLiteral("one\r\ntwo")), TrailValue(QStringLiteral("x\r\ny"))}, false,
                  "a={Text}, b={Text}",
                  "    Value Of a:\r\n      'one\r\n      two'\r\n    Value Of b:\r\n      'x\r\n      y'"},
        ValueCase{"M.P(a)", {TrailValue(1), TrailValue(2)}, false, "a=1, 2", ""},        // more values than names
        ValueCase{"M.P(a,b,c)", {TrailValue(1), TrailValue(2)}, false, "a=1, b=2", ""},  // fewer values
        ValueCase{"M.P(user,pass)", {TrailValue(QStringLiteral("bob")), Secret(QStringLiteral("s3cret"))}, false,
                  "user='bob', pass=(hidden)", ""}));

TEST(CallStackLine, LineNumbersAndDashes) {
  // The text before the dashes has 20 characters, so 80 dashes follow. With the line number it has
  // 33, which leaves 67.
  EXPECT_EQ(callStackLine(QStringLiteral("M.P"), Args(), 0, nullptr),
            QStringLiteral("  Call Stack: M.P() ") + QString(80, u'-'));
  EXPECT_EQ(callStackLine(QStringLiteral("M.P"), Args(), 145, nullptr),
            QStringLiteral("  Call Stack: M.P()  at Line 145 ") + QString(67, u'-'));
  // 100 characters or more: no dashes at all.
  const QString longName = QString(85, u'n');
  const QString l = callStackLine(QStringLiteral("M.") + longName, Args(), 0, nullptr);
  // 14 characters of heading, 87 of method name, the brackets and a blank make 104, already past
  // 100. The blank at the end stays.
  EXPECT_EQ(l, QStringLiteral("  Call Stack: M.") + longName + QStringLiteral("() "));
  EXPECT_FALSE(l.endsWith(u'-'));
}

TEST_F(ErrorsTest, LostDetailsBecomeErrGeneral) {
  // Called with the state cleared and no error raised, so there are no details to record. The
  // report then explains the loss and uses ERR_GENERAL as its number.
  const QString report = ErrorIn(QStringLiteral("M.P"), {}, kRecord);
  EXPECT_EQ(errState().saved.number, ERR_GENERAL);
  EXPECT_TRUE(report.startsWith(QStringLiteral("ErrorIn: Error information was lost. To fix: call ErrPreserve "
                                               "before doing anything in error handler. \r\n")));
  EXPECT_TRUE(report.contains(QStringLiteral("= ERRMAP_APP_FIRST + 0 = ERR_GENERAL\r\n")));
}

TEST_F(ErrorsTest, ForeignExceptionsBecomeErrors) {
  struct Case {
    std::function<void()> thrower;
    std::int32_t number;
    const char* description;
  };
  // An index out of range has its own number, 9, and a failure of the settings file has 75. Other
  // standard exceptions get 51 with their own text, and a thrown value that is no exception class
  // gets 51 with "Unknown error".
  const Case cases[] = {
      {[] { throw platform::IniError("value holds a line end"); }, 75, "value holds a line end"},
      {[] { throw std::runtime_error("boom"); }, 51, "boom"},
      {[] { throw std::out_of_range("index 9"); }, 9, "index 9"},
      {[] { throw 42; }, 51, "Unknown error"},
  };
  for (const Case& c : cases) {
    try {
      try {
        c.thrower();
      } catch (...) {
        // Converts whatever is being handled into a TrailError, which is why the outer handler can
        // catch that one type in all cases.
        passOn(QStringLiteral("M.P"));
      }
    } catch (const TrailError& e) {
      EXPECT_EQ(e.number, c.number);
      EXPECT_TRUE(e.description.startsWith(QString::fromUtf8(c.description) + QStringLiteral(" \r\n")))
          << e.description.toStdString();
    }
  }
}

TEST_F(ErrorsTest, RetryPromptStepsAgainWithTheDebugSwitchOn) {
  setDebugSwitch(true);
  // The answer has to be queued before the call, because the question comes up inside guarded.
  dialogs->answer(platform::AnswerYes);
  int runs = 0;
  const int result = guarded(QStringLiteral("M.Flaky"), [] { return Args(); }, [&] {
    // Fails on the first run only, so the Yes answer leads to a second run that returns 7 to the
    // caller as if nothing had happened.
    if (++runs == 1) raise(11, QStringLiteral("Division by zero"));
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(dialogs->asked.size(), 1u);
  EXPECT_EQ(dialogs->asked[0].title, QStringLiteral("Stopped on Error"));
  EXPECT_EQ(dialogs->asked[0].icon, platform::Icon::Critical);
  EXPECT_EQ(dialogs->asked[0].buttons, platform::Buttons::YesNoCancel);
  EXPECT_EQ(dialogs->asked[0].text,
            QStringLiteral("Error: Division by zero\r\nDo you want to retry the operation in step mode?\r\n"
                           "Click YES to retry, NO to move to the caller, CANCEL for no more stops"));
}

TEST_F(ErrorsTest, RetryPromptNoAsksAgainAboveCancelStopsAsking) {
  setDebugSwitch(true);
  auto inner = [] {
    return guarded(QStringLiteral("M.Inner"), [] { return Args(); },
                   []() -> int { raise(11, QStringLiteral("Division by zero")); });
  };
  // Nests one guarded call in another, so a single error passes two levels that may ask.
  auto outer = [&] { return guarded(QStringLiteral("M.Outer"), [] { return Args(); }, inner); };
  // No: the caller's level asks again, showing the report's first line.
  dialogs->answer(platform::AnswerNo);
  dialogs->answer(platform::AnswerNo);
  EXPECT_THROW(outer(), TrailError);
  ASSERT_EQ(dialogs->asked.size(), 2u);
  // The second question shows the first line of the report, not the original description, and
  // marks the error as coming from below.
  EXPECT_TRUE(dialogs->asked[1].text.startsWith(QStringLiteral("Error: Division by zero  (Propagated)\r\n")))
      << dialogs->asked[1].text.toStdString();
  // Cancel: no later level asks again.
  dialogs->asked.clear();
  // A single answer is enough, because after Cancel the outer level no longer asks. The error
  // itself still reaches the caller.
  dialogs->answer(platform::AnswerCancel);
  EXPECT_THROW(outer(), TrailError);
  EXPECT_EQ(dialogs->asked.size(), 1u);
}

TEST_F(ErrorsTest, NoPromptWithTheDebugSwitchOff) {
  int runs = 0;
  EXPECT_THROW(guarded(QStringLiteral("M.P"), [] { return Args(); },
                       [&]() -> int {
                         ++runs;
                         raise(5, QStringLiteral("Invalid procedure call or argument"));
                       }),
               TrailError);
  // One run shows that nothing was retried, and the error goes straight to the caller.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(dialogs->asked.empty());
}

}  // namespace
