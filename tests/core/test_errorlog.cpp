// The error report's text and the log "Errors.txt".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ErrorReport.h"
#include "core/ErrorTrail.h"
#include "core/ErrorReportWindow.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "TestHelpers.h"

using namespace core;
using testing_support::readAll;

namespace {

// Checks the error record from the raised error down to the bytes in the log file. An error starts
// in raise, gains a call stack entry at each passOn, and ends in reportIn, which writes the record
// without throwing further. The error state, the debug switch and the log's size cap are global,
// so the fixture resets them around each test. Fixed system answers and scripted dialogs keep the
// text predictable. The later tests cover how the file itself is treated: its mode, its cap,
// locks, links and a log that cannot be opened.
class NamedComputer final : public platform::SystemInfo {
 public:
  QString userName() const override { return QStringLiteral("tester"); }
  // Appears in the record as Computer='DESKTOP1'. The real host name would make the expected text
  // differ from machine to machine.
  QString computerName() const override { return QStringLiteral("DESKTOP1"); }
  QString programFolder() const override { return platform::programFolder(); }
  QString windowsDir() const override { return platform::programFolder(); }
  QString systemDir() const override { return platform::programFolder() + QStringLiteral("/system"); }
  QString bootDir() const override { return QStringLiteral("/"); }
  QString homeDir() const override { return QStringLiteral("/home/tester"); }
};

// Gives each test its own program folder, and so an empty log, together with recorded dialogs and
// fixed system information.
class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error state outlives the fixture object, so a report left by an earlier test would
    // otherwise still be there.
    resetErrState();
    setDebugSwitch(false);
    // The record shows this name under App and under Source, so the expected text depends on it.
    QCoreApplication::setApplicationName(QStringLiteral("kelmori"));
  }
  void TearDown() override {
    resetErrState();
    setDebugSwitch(false);
    // Some tests lower the cap to 2000 or 4000 bytes. Left that low, it would drop records in
    // tests that follow.
    setErrorLogCap(1024 * 1024);
  }
  // The log with the time of each record replaced by the example's.
  QString normalisedLog() const {
    QString log = QString::fromUtf8(readAll(errorLogPath()));
    // The pattern demands two digits in each place. A time written in another form is not
    // replaced, and the comparison then fails.
    static const QRegularExpression time(QStringLiteral("Time='\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d'"));
    log.replace(time, QStringLiteral("Time='12/14/05 23:56:01'"));
    return log;
  }
  // Raises number from a procedure "M.Fail" and reports it from the handler
  // "Form1.Timer1_Timer".
  void reportOne(std::int32_t number, const QString& description, std::uint32_t systemError = 0) {
    // passOn throws again from the inner handler, which is what brings control to the outer one.
    // Both functions take no exception argument, so they have to be called while one is being
    // handled.
    try {
      try {
        raise(number, description, systemError);
      } catch (...) {
        passOn(QStringLiteral("M.Fail"));
      }
    } catch (...) {
      reportIn(QStringLiteral("Form1.Timer1_Timer"));
    }
  }

  // The log lies in this folder. It is declared first and therefore destroyed last, after the
  // services have been put back.
  testing_support::ProgramFolder folder{false};
  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> dialogGuard{dialogs};
  // Replaces the system information while the fixture lives.
  platform::ScopedService<platform::SystemInfo> infoGuard{std::make_shared<NamedComputer>()};
};

// The macro designer's test button runs a macro whose program step names a
// program that does not exist.
void shellLevel() {
  try {
    // 53 is the program's own error number, while 2 is the system's code, which ends up in the
    // "API Error" line with the system's text for it.
    raise(53, QStringLiteral("File not found"), 2);
  } catch (...) {
    // The label lists the parameter names and the values follow in the same order. The missing
    // third value leaves "WorkDir=" with nothing behind it.
    passOn(QStringLiteral("Module1.Shell(Program,ShowCmd,WorkDir)"),
           {QStringLiteral("C:\\Tools\\editor.exe"), 1, VbMissing{}});
  }
}
void testmacroLevel(const QString& strstuff) {
  // Declared outside the try block so that the handler can still read it.
  int line = 0;
  try {
    line = 145;
    shellLevel();
  } catch (...) {
    passOn(QStringLiteral("Form1.testmacro(strstuff)"), {strstuff}, line);
  }
}
// The outermost level. reportIn ends the error here, so the test goes on normally after the call.
void buttonLevel() {
  try {
    testmacroLevel(QStringLiteral("#p1#h2"));
  } catch (...) {
    reportIn(QStringLiteral("Form18.XpBs4_Click"));
  }
}

TEST_F(ErrorLogTest, RecordMatchesTheFormatByteForByte) {
  buttonLevel();
  // The offsets are differences from the two bases: 53 - (-2147221504) = 2147221557, and 53 -
  // (-2147216306) = 2147216359. Method names the innermost level, the call stack runs from there
  // outwards, and dashes fill each stack line to 100 characters. Three empty lines close the
  // record.
  const QString expected = QStringLiteral(
      "File not found \r\n"
      "  Time='12/14/05 23:56:01' App='kelmori:1.4.9' ADO-version='?' Computer='DESKTOP1' \r\n"
      "  Method: Module1.Shell \r\n"
      "  Number: 53 = &H35 = vbObjectError + 2147221557 = ERRMAP_APP_FIRST + 2147216359 \r\n"
      "  Source: kelmori \r\n"
      "  Description: File not found\r\n"
      "  API Error: (2) No such file or directory\r\n"
      "  Call Stack: Module1.Shell(Program='C:\\Tools\\editor.exe', ShowCmd=1, WorkDir=) --------------------\r\n"
      "  Call Stack: Form1.testmacro(strstuff='#p1#h2')  at Line 145 --------------------------------------\r\n"
      "  Call Stack: Form18.XpBs4_Click() -----------------------------------------------------------------\r\n"
      "\r\n\r\n\r\n");
  EXPECT_EQ(normalisedLog(), expected);
  EXPECT_TRUE(dialogs->asked.empty());
}

TEST_F(ErrorLogTest, NumberLineForms) {
  struct Case {
    // Unsigned, because the hexadecimal values do not fit a positive 32-bit signed number. The
    // cast in the loop turns &H8004144E into -2147216306.
    std::uint32_t number;
    const char* line;
  };
  // The cases cover zero, positive and negative offsets. For &H80041064 the first offset is &H1064
  // = 4196, and 4196 - 5198 = -1002, so the sign changes to a minus with a positive number behind
  // it. Only an offset of exactly 0 to the second base adds ERR_GENERAL.
  const Case cases[] = {
      {0x8004144Eu,
       "  Number: -2147216306 = &H8004144E = vbObjectError + 5198 = ERRMAP_APP_FIRST + 0 = ERR_GENERAL\r\n"},
      {0x80070002u,
       "  Number: -2147024894 = &H80070002 = vbObjectError + 196610 = ERRMAP_APP_FIRST + 191412 \r\n"},
      {0x80041064u,
       "  Number: -2147217308 = &H80041064 = vbObjectError + 4196 = ERRMAP_APP_FIRST - 1002 \r\n"},
      {0x80000001u,
       "  Number: -2147483647 = &H80000001 = vbObjectError - 262143 = ERRMAP_APP_FIRST - 267341 \r\n"},
  };
  for (const Case& c : cases) {
    // Without this the next error would meet the state the previous case left behind.
    resetErrState();
    reportOne(static_cast<std::int32_t>(c.number), QStringLiteral("x"));
    // Looks at the current report and not at the log, which collects the records of all cases.
    EXPECT_TRUE(errState().reportText.contains(QString::fromLatin1(c.line))) << errState().reportText.toStdString();
  }
}

TEST_F(ErrorLogTest, PercentInADescriptionIsKept) {
  // The description contains words in percent signs that look like placeholders. They must come
  // out as they went in, both in the first line and in the Description field.
  reportOne(5, QStringLiteral("100% of %Time% and %Descr%"));
  const QString log = QString::fromUtf8(readAll(errorLogPath()));
  EXPECT_TRUE(log.startsWith(QStringLiteral("100% of %Time% and %Descr% \r\n"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("  Description: 100% of %Time% and %Descr%\r\n")));
}

TEST_F(ErrorLogTest, ApiErrorLineOnlyForRealCodes) {
  // These two codes produce no "API Error" line at all.
  for (std::uint32_t code : {0u, 203u}) {
    resetErrState();
    reportOne(5, QStringLiteral("x"), code);
    EXPECT_FALSE(errState().reportText.contains(QStringLiteral("API Error")));
  }
  resetErrState();
  // A real system code: the line shows the number and the system's text for it.
  reportOne(5, QStringLiteral("x"), 13);
  EXPECT_TRUE(errState().reportText.contains(QStringLiteral("  API Error: (13) Permission denied\r\n")));
  // A code the system has no text for: the line ends after ") ".
  resetErrState();
  reportOne(5, QStringLiteral("x"), 99999);
  EXPECT_TRUE(errState().reportText.contains(QStringLiteral("  API Error: (99999) \r\n")));
}

TEST_F(ErrorLogTest, TwoErrorsTwoRecordsAndModeIsPrivate) {
  reportOne(5, QStringLiteral("first"));
  reportOne(6, QStringLiteral("second"));
  const QString log = QString::fromUtf8(readAll(errorLogPath()));
  EXPECT_TRUE(log.startsWith(QStringLiteral("first \r\n")));
  // Four line ends in a row: one closes the last stack line of the first record and three are the
  // empty lines. The second record follows directly.
  EXPECT_EQ(log.count(QStringLiteral("\r\n\r\n\r\n\r\nsecond \r\n")), 1);
  EXPECT_TRUE(log.endsWith(QStringLiteral("-\r\n\r\n\r\n\r\n")));
  struct stat st {};
  // The mode may only be read once stat has succeeded, so a failure ends the test here.
  ASSERT_EQ(::stat(errorLogPath().toLocal8Bit().constData(), &st), 0);
  // The mask removes the file type bits. What remains is read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ErrorLogTest, ExistingLogGetsPrivateMode) {
  // Ends like a real record, so the new one is appended after a proper separator.
  testing_support::writeAll(errorLogPath(), "old record \r\n\r\n\r\n\r\n");
  ::chmod(errorLogPath().toLocal8Bit().constData(), 0644);
  reportOne(5, QStringLiteral("new"));
  struct stat st {};
  ASSERT_EQ(::stat(errorLogPath().toLocal8Bit().constData(), &st), 0);
  // The mode is tightened on a file that already existed with 0644, not only on one the log
  // creates.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(QString::fromUtf8(readAll(errorLogPath())).startsWith(QStringLiteral("old record \r\n")));
}

TEST_F(ErrorLogTest, CapDropsTheOldestWholeRecords) {
  // Each record has two stack lines of at least 102 bytes with their line ends, so 30 records need
  // more than 6120 bytes and must exceed this cap.
  setErrorLogCap(4000);
  // The numbers are padded to two digits so that comparing them as text gives their numeric order:
  // "09" comes before "10", while "9" would not.
  for (int i = 0; i < 30; ++i) reportOne(5, QStringLiteral("record %1").arg(i, 2, 10, QLatin1Char('0')));
  const QByteArray log = readAll(errorLogPath());
  EXPECT_LE(log.size(), 4000);
  const QString text = QString::fromUtf8(log);
  // The newest record is there, the oldest are gone, and the file starts with
  // a whole record.
  EXPECT_TRUE(text.contains(QStringLiteral("record 29 \r\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("record 00 \r\n")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("record ")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n\r\n\r\n")));
  // Splits at the end of each record. The empty piece after the last separator is skipped.
  const QStringList records = text.split(QStringLiteral("\r\n\r\n\r\n\r\n"), Qt::SkipEmptyParts);
  // The first 9 characters are "record " and the two digits, so this checks that the remaining
  // records are still in the order they were written.
  for (qsizetype i = 1; i < records.size(); ++i) EXPECT_LT(records[i - 1].left(9), records[i].left(9));
  // This is the last stack line of a record, so its presence shows that no record lost its end.
  for (const QString& r : records) EXPECT_TRUE(r.contains(QStringLiteral("  Call Stack: Form1.Timer1_Timer()")));
  struct stat st {};
  ASSERT_EQ(::stat(errorLogPath().toLocal8Bit().constData(), &st), 0);
  // Dropping old records must not loosen the file's mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ErrorLogTest, LockedLogLosesThatRecordOnly) {
  // Creates the file, since the open call below does not ask for it to be created.
  testing_support::writeAll(errorLogPath(), "");
  const int fd = ::open(errorLogPath().toLocal8Bit().constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Such a lock belongs to the opened file, not to the process, so it also blocks the log writer,
  // which opens the file separately in this same process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  QElapsedTimer t;
  t.start();
  reportOne(5, QStringLiteral("lost"));
  // The writer keeps trying for at least a second before it gives up, yet must not hold up the
  // program for three.
  EXPECT_GE(t.elapsed(), 1000);
  EXPECT_LT(t.elapsed(), 3000);
  ::close(fd);
  // The lock went away with the closed descriptor, so this record gets through.
  reportOne(5, QStringLiteral("kept"));
  const QString log = QString::fromUtf8(readAll(errorLogPath()));
  EXPECT_FALSE(log.contains(QStringLiteral("lost")));
  // The kept record stands at the very start, so nothing of the lost one was written, not even a
  // part.
  EXPECT_TRUE(log.startsWith(QStringLiteral("kept \r\n")));
}

TEST_F(ErrorLogTest, UnwritableLogLosesTheRecordQuietly) {
  // A folder where the log should be: it can never be opened for appending.
  QDir().mkpath(errorLogPath());
  QElapsedTimer t;
  t.start();
  reportOne(5, QStringLiteral("nowhere"));
  // A log that cannot be opened is retried for at least a second, just like a locked one.
  EXPECT_GE(t.elapsed(), 1000);
  EXPECT_TRUE(QFileInfo(errorLogPath()).isDir());
  // Losing a record must not raise a message of its own.
  EXPECT_TRUE(dialogs->asked.empty());
}

// A link planted at the log's name or at its temporary file's name is never
// written through: the file it names stays as it was.
struct PlantedLinkCase {
  // Used as the readable part of the test's name.
  const char* name;
  const char* linkName;  // in the program folder, pointing at the victim
  bool fullLog;          // the log is at its cap, so the next record rewrites it
  bool recordKept;       // the new record still reaches the log
};

class PlantedLink : public ErrorLogTest, public ::testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(PlantedLink, TheLinkedFileIsNeverWritten) {
  const PlantedLinkCase& c = GetParam();
  // A separate folder outside the program folder, so the linked file can be changed only by
  // writing through the link.
  QTemporaryDir elsewhere;
  const QString victim = elsewhere.path() + QStringLiteral("/victim.txt");
  testing_support::writeAll(victim, "the user's own file\n");
  if (c.fullLog) {
    setErrorLogCap(2000);
    // Fills the log to at least 1800 of 2000 bytes. The next record needs over 200 for its stack
    // lines alone, so it cannot fit without a rewrite. The limit of 100 rounds ends the loop if
    // the size never gets there.
    for (int i = 0; QFileInfo(errorLogPath()).size() < 1800 && i < 100; ++i)
      reportOne(5, QStringLiteral("earlier %1").arg(i));
  }
  // Planted only after the log has been filled, because the earlier records may use the same file
  // name themselves.
  const QString link = folder.file(QString::fromLatin1(c.linkName));
  ASSERT_TRUE(QFile::link(victim, link));

  reportOne(5, QStringLiteral("new record"));

  // Must hold in both cases, whether or not the record was kept.
  EXPECT_EQ(readAll(victim), QByteArray("the user's own file\n"));
  const QFileInfo log(errorLogPath());
  if (c.recordKept) {
    // After the rewrite the log is an ordinary file, not the planted link.
    EXPECT_FALSE(log.isSymLink());
    EXPECT_TRUE(QString::fromUtf8(readAll(errorLogPath())).contains(QStringLiteral("new record")));
  } else {
    // The link is left in place and the record is given up.
    EXPECT_TRUE(log.isSymLink());
  }
}

// A link in the log's own place costs the record. One at the temporary name does not, and the full
// log makes sure that the temporary file is needed. The function at the end names the tests after
// the cases instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Cases, PlantedLink,
                         ::testing::Values(PlantedLinkCase{"LogIsALink", "Errors.txt", false, false},
                                           PlantedLinkCase{"TemporaryIsALink", "Errors.txt.tmp", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorLogTest, SecretArgumentsAreHidden) {
  try {
    try {
      raise(5, QStringLiteral("bad"));
    } catch (...) {
      // Secret marks the value, so the entry shows the parameter's name with "(hidden)", while the
      // plain user name beside it stays visible.
      passOn(QStringLiteral("M.Login(user,password)"), {QStringLiteral("bob"), Secret(QStringLiteral("hunter2"))});
    }
  } catch (...) {
    reportIn(QStringLiteral("Form1.cmdOk_Click"));
  }
  const QString log = QString::fromUtf8(readAll(errorLogPath()));
  EXPECT_TRUE(log.contains(QStringLiteral("M.Login(user='bob', password=(hidden))")));
  // Searches the whole log, so the password may not turn up in any other line either.
  EXPECT_FALSE(log.contains(QStringLiteral("hunter2")));
}

TEST_F(ErrorLogTest, DebugSwitchShowsTheReportWindowAndStillLogs) {
  setDebugSwitch(true);
  // Two answers are queued because the error passes two levels, guarded inside handled, and the
  // debug switch makes levels ask about a retry.
  dialogs->answer(platform::AnswerNo);
  dialogs->answer(platform::AnswerNo);
  handled(QStringLiteral("Form1.Timer1_Timer"), [] {
    // The return type is written out because the body only raises and has no return value to
    // deduce it from.
    guarded(QStringLiteral("M.Fail"), [] { return Args(); }, []() -> int { raise(5, QStringLiteral("shown")); });
  });
  ErrorReportWindow* w = ErrorReportWindow::instance();
  // The window is used directly below, so a null pointer has to stop the test.
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Error Report"));
  EXPECT_TRUE(w->reportBox->isReadOnly());
  // The text in the window has plain line feeds, while the same record in the log ends its lines
  // with carriage return and line feed.
  EXPECT_TRUE(w->errorReport().startsWith(QStringLiteral("shown \n")));
  EXPECT_TRUE(QString::fromUtf8(readAll(errorLogPath())).startsWith(QStringLiteral("shown \r\n")));
  w->resize(300, 200);
  // Lets the pending resize events run, so that the box has its new size before it is measured.
  QCoreApplication::processEvents();
  EXPECT_EQ(w->reportBox->geometry(), QRect(0, 0, 300, 200));
  w->close();
}

}  // namespace
