// The shared utility routines.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <sys/stat.h>

#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "TestHelpers.h"

using namespace core;
using namespace core::Utilities;

namespace {

// Exercises the shared string, program-start, waiting, file, folder, cursor and window helpers
// through their results and visible effects. The string tests run over tables of rows. The Shell
// tests install a recording launcher through a scoped service and inspect what it was asked to
// open; one of them swaps in the real launcher and runs a script. Shell can rewrite the command it
// is given, so the tests hand it a local variable, and its failures arrive as TrailError with a
// number and a description. Cursor and lock tests touch state that outlives them, so they end by
// bringing it back to its resting value.
struct ReplaceCase {
  const char* line;
  const char* what;
  const char* with;
  const char* expected;
};
class SReplace : public ::testing::TestWithParam<ReplaceCase> {};
TEST_P(SReplace, ReplacesTheFirstOccurrenceOnly) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(sReplace(QString::fromUtf8(c.line), QString::fromUtf8(c.what), QString::fromUtf8(c.with)),
            QString::fromUtf8(c.expected));
}
// In the first row "][" matches at index 0 and again at index 3; just the first gets its blank,
// giving "] [a][b". The rows also fix that matching is case-sensitive ("C:\\WINDOWS" does not
// match "c:\\windows") and that an empty search text leaves the line as it is.
INSTANTIATE_TEST_SUITE_P(Cases, SReplace,
                         ::testing::Values(ReplaceCase{"][a][b", "][", "] [", "] [a][b"},
                                           ReplaceCase{"abc)(", ")(", ") (", "abc) ("},
                                           ReplaceCase{"abc", "x", "y", "abc"},
                                           ReplaceCase{"Open c:\\windows\\x", "C:\\WINDOWS", "/p", "Open c:\\windows\\x"},
                                           ReplaceCase{"c:\\windows\\a c:\\windows\\b", "c:\\windows", "/p",
                                                       "/p\\a c:\\windows\\b"},
                                           ReplaceCase{"", "a", "b", ""}, ReplaceCase{"abc", "", "x", "abc"}));

struct SplitCase {
  const char* text;
  const char* delimiter;
  // The highest number of pieces, or -1 for no limit.
  int limit;
  std::vector<const char*> pieces;
};
class Split : public ::testing::TestWithParam<SplitCase> {};
TEST_P(Split, LeavesOutEmptyPieces) {
  const SplitCase& c = GetParam();
  QStringList expected;
  for (const char* p : c.pieces) expected.append(QString::fromUtf8(p));
  EXPECT_EQ(SplitNonEmpty(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter), c.limit), expected);
}
// With limit 2, "a#b#c" gives "a" and "b#c": the last piece keeps the rest with its delimiters.
// Text that is empty or made of delimiters alone gives an empty list, not a list with one empty
// piece.
INSTANTIATE_TEST_SUITE_P(Cases, Split,
                         ::testing::Values(SplitCase{"#p1##h2#", "#", -1, {"p1", "h2"}},
                                           SplitCase{"", "#", -1, {}}, SplitCase{"###", "#", -1, {}},
                                           SplitCase{"a#b#c", "#", 2, {"a", "b#c"}},
                                           SplitCase{"a b  c", " ", -1, {"a", "b", "c"}},
                                           SplitCase{"one", "#", -1, {"one"}}));

TEST(SplitCommandLine, QuotesGroupWords) {
  // Quotes may open inside a word: d"e f"g becomes the single word "de fg". A bare pair of quotes
  // still counts as a word, and the null QString expected for it compares equal to an empty one.
  EXPECT_EQ(splitCommandLine(QStringLiteral(" -a  \"b c\" d\"e f\"g \"\" ")),
            (QStringList{QStringLiteral("-a"), QStringLiteral("b c"), QStringLiteral("de fg"), QString()}));
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { resetErrState(); }
  // An executable file at a path with blanks.
  QString makeProgram(const QString& name, const QByteArray& body = "#!/bin/sh\nexit 0\n") {
    // The blank in "My Tools" is what makes quoting matter in the tests below. Nothing here
    // creates that folder, so writeAll is relied on to do it.
    const QString path = dir.path() + QStringLiteral("/My Tools/") + name;
    testing_support::writeAll(path, body);
    ::chmod(path.toLocal8Bit().constData(), 0755);
    return path;
  }
  testing_support::ProgramFolder folder{false};
  QTemporaryDir dir;
  std::shared_ptr<platform::RecordingLauncher> launcher = std::make_shared<platform::RecordingLauncher>();
  // Must stay below launcher: members are built in the order of declaration, and the guard is
  // initialised from that pointer. It is also destroyed first, so the service is withdrawn before
  // the fixture lets go of the launcher.
  platform::ScopedService<platform::Launcher> guard{launcher};
};

TEST_F(ShellTest, QuotedPathWithBlanksAndParameters) {
  const QString editor = makeProgram(QStringLiteral("editor"));
  QString program = u'"' + editor + QStringLiteral("\" -n \"my notes.txt\" 2");
  EXPECT_GT(Shell(program, 1), 31);
  // Shell changes its argument in place, so a caller that needs the original text has to keep a
  // copy.
  EXPECT_EQ(program, editor + QStringLiteral(" -n \"my notes.txt\" 2"));  // the quotes around the path are gone
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("program"));
  EXPECT_EQ(launcher->calls[0].program, editor);
  // The quoted parameter arrives as one argument without its quotes, although it contains a blank.
  EXPECT_EQ(launcher->calls[0].arguments,
            (QStringList{QStringLiteral("-n"), QStringLiteral("my notes.txt"), QStringLiteral("2")}));
}

TEST_F(ShellTest, AddressesAndDocumentsOpenWithTheirProgram) {
  QString address = QStringLiteral("https://example.org/a?b=c&d");
  EXPECT_GT(Shell(address, 1), 31);
  const QString doc = dir.path() + QStringLiteral("/notes.txt");
  testing_support::writeAll(doc, "x");
  QString document = doc;
  EXPECT_GT(Shell(document, 1), 31);
  // Both calls go to the same recorder, so the order of the entries is the order of the Shell
  // calls. The size is asserted because the lines below index into the list.
  ASSERT_EQ(launcher->calls.size(), 2u);
  EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("document"));
  EXPECT_EQ(launcher->calls[0].program, address);
  EXPECT_EQ(launcher->calls[1].kind, QStringLiteral("document"));
  EXPECT_EQ(launcher->calls[1].program, doc);
}

// A bare "www" address opens like a web command ("http://" in front); one
// that is not a usable address is still "file not found".
TEST_F(ShellTest, BareWwwAddressesOpenLikeAWebCommand) {
  struct Case {
    QString program;
    QString opened;  // empty: error 53, nothing opened
  };
  // The second row shows three rules: the "www" prefix is recognised in upper case, the address
  // keeps its own spelling, and what follows the first blank (" extra") is dropped. The third row
  // has a character that no host name may contain.
  const Case cases[] = {{QStringLiteral("www.example.com"), QStringLiteral("http://www.example.com")},
                        {QStringLiteral("WWW.Example.com/a?b=1 extra"), QStringLiteral("http://WWW.Example.com/a?b=1")},
                        {QStringLiteral("www.a|b"), QString()}};
  for (const Case& c : cases) {
    // The recorder lives as long as the fixture, so entries from the previous row would spoil the
    // size checks.
    launcher->calls.clear();
    QString program = c.program;
    if (c.opened.isEmpty()) {
      try {
        Shell(program, 1);
        // Reached just when Shell returned normally, which for this row is the failure.
        ADD_FAILURE() << "no error for " << c.program.toStdString();
      } catch (const TrailError& e) {
        EXPECT_EQ(e.number, 53) << c.program.toStdString();
      }
      EXPECT_TRUE(launcher->calls.empty()) << c.program.toStdString();
      continue;
    }
    EXPECT_GT(Shell(program, 1), 31) << c.program.toStdString();
    ASSERT_EQ(launcher->calls.size(), 1u) << c.program.toStdString();
    EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("document"));
    EXPECT_EQ(launcher->calls[0].program, c.opened);
  }
}

TEST_F(ShellTest, UnquotedPathWithBlanksStartsThroughTheCommandLine) {
  const QString editor = makeProgram(QStringLiteral("editor"));
  QString program = editor + QStringLiteral(" file.txt");
  // The file part ends at the first blank and names nothing: the first start
  // fails, the command line finds the program.
  EXPECT_EQ(Shell(program, 1), 2);
  // The result was 2, yet a start was recorded: a low return value from Shell does not prove that
  // nothing was started.
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(launcher->calls[0].program, editor);
  EXPECT_EQ(launcher->calls[0].arguments, QStringList{QStringLiteral("file.txt")});
}

TEST_F(ShellTest, CartoonScriptsOpenWithTheZantorBesideTheProgram) {
  // Upper-case extension, with blanks in both the folder and the file name, so a lower-case
  // comparison or a split at blanks would miss the script.
  const QString script = dir.path() + QStringLiteral("/my cartoons/Show Time.ZTK");
  testing_support::writeAll(script, "Director\r\nPause\r\n1\r\n");
  // Without a Zantor the desktop's opener takes the script.
  QString first = u'"' + script + u'"';
  EXPECT_GT(Shell(first, 1), 31);
  ASSERT_EQ(launcher->calls.size(), 1u);
  EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("document"));

  // From here on the same command must change from kind "document" to kind "program", as the file
  // now exists.
  const QString zantor = folder.file(QStringLiteral("Zantor"));
  testing_support::writeAll(zantor, "#!/bin/sh\nexit 0\n");
  ::chmod(zantor.toLocal8Bit().constData(), 0755);
  // Quoted, and as stored without quotes (its blanks included).
  for (const QString& stored : {u'"' + script + u'"', script}) {
    launcher->calls.clear();
    QString program = stored;
    // A looser bound than the 31 used elsewhere: both spellings just have to give a positive
    // result, and the recorded call decides the rest.
    EXPECT_GT(Shell(program, 1), 0) << stored.toStdString();
    ASSERT_EQ(launcher->calls.size(), 1u) << stored.toStdString();
    EXPECT_EQ(launcher->calls[0].kind, QStringLiteral("program"));
    EXPECT_EQ(launcher->calls[0].program, zantor);
    // The script path has to stay one argument; split at its blanks it would end in
    // "cartoons/Show" and "Time.ZTK".
    EXPECT_EQ(launcher->calls[0].arguments, QStringList{script});
  }
}

TEST_F(ShellTest, FailuresReachTheCaller) {
  struct Case {
    QString program;
    std::int32_t number;
  };
  // A missing relative path and a Windows-style path both give 53, while an empty command is
  // refused with 5.
  const Case cases[] = {{QStringLiteral("nowhere/missing.exe -x"), 53},
                        {QStringLiteral("C:\\Tools\\editor.exe"), 53},
                        {QString(), 5}};
  for (const Case& c : cases) {
    QString program = c.program;
    try {
      Shell(program, 1);
      ADD_FAILURE() << "no error for " << c.program.toStdString();
    } catch (const TrailError& e) {
      EXPECT_EQ(e.number, c.number);
      // The trail quotes the command as the caller passed it, so the comparison uses the untouched
      // row and not the local copy. It looks for a part of the description because other text may
      // surround it.
      EXPECT_TRUE(e.description.contains(QStringLiteral("  Call Stack: Module1.Shell(Program='") + c.program +
                                         QStringLiteral("', ShowCmd=1, WorkDir=) ")))
          << e.description.toStdString();
      // System error 2 is "file not found"; the row with the empty command is not checked for an
      // API error.
      if (c.number == 53) EXPECT_TRUE(e.description.contains(QStringLiteral("  API Error: (2) ")));
    }
  }
  EXPECT_TRUE(launcher->calls.empty());
}

TEST_F(ShellTest, LauncherRefusalIsAnError) {
  const QString editor = makeProgram(QStringLiteral("editor"));
  // The program exists and is executable, so the refusal by the launcher is the one thing left
  // that can raise the error.
  launcher->succeed = false;
  QString program = editor;
  EXPECT_THROW(Shell(program, 1), TrailError);
}

TEST_F(ShellTest, RealStartOfAScriptCreatesAMarker) {
  // Takes the place of the fixture's recorder until this test body ends; being a local, it is
  // destroyed before the fixture's guard.
  platform::ScopedService<platform::Launcher> real{platform::Launcher::createReal()};
  // The script writes to a ".part" file and then renames it, so the marker appears with its
  // content complete. Writing to the marker directly would let the loop below see it while still
  // empty.
  const QString script = makeProgram(QStringLiteral("make marker.sh"), "#!/bin/sh\necho \"$2\" > \"$1.part\"\nmv \"$1.part\" \"$1\"\n");
  const QString marker = dir.path() + QStringLiteral("/the marker");
  // Both the script and the marker path contain blanks and are quoted; they arrive as the command
  // and "$1", and hello as "$2".
  QString program = u'"' + script + QStringLiteral("\" \"") + marker + QStringLiteral("\" hello");
  EXPECT_GT(Shell(program, 1), 31);
  // Shell may return before the script has finished, so the test polls for the marker for up to 20
  // seconds.
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(marker) && t.elapsed() < 20000) QThread::msleep(20);
  EXPECT_EQ(testing_support::readAll(marker), QByteArray("hello\n"));
}

TEST(Wait, KeepsEventsFlowingUntilItsOwnDeadline) {
  int ticks = 0;
  QTimer timer;
  // A 50 ms timer fires about 20 times in one second; asking for just 5 ticks below leaves room
  // for a busy machine.
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  QElapsedTimer t;
  t.start();
  Wait(1);
  EXPECT_GT(t.elapsed(), 1000);
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_GE(ticks, 5);
}

TEST(Wait, NestedWaitsEachKeepTheirDeadline) {
  QElapsedTimer t;
  t.start();
  qint64 innerEnded = 0;
  // While the outer wait of 1 s runs, an event starts an inner wait of 2 s:
  // the inner one finishes first, then the outer returns at once.
  QTimer::singleShot(100, [&] {
    // Runs inside the event loop of the outer Wait. It starts at about 100 ms and ends at about
    // 2100 ms, when the outer deadline of 1000 ms is long past.
    Wait(2);
    innerEnded = t.elapsed();
  });
  Wait(1);
  EXPECT_GT(innerEnded, 2000);
  // The inner wait sits on the stack of the outer one, so the outer cannot return first; the 500
  // ms below shows that it does not start its second over.
  EXPECT_GE(t.elapsed(), innerEnded);
  EXPECT_LT(t.elapsed(), innerEnded + 500);
}

TEST(Wait, ZeroHandlesPendingEventsOnce) {
  bool ran = false;
  // A zero timer needs one pass through the event loop to fire, so Wait(0) may not simply return.
  QTimer::singleShot(0, [&] { ran = true; });
  Wait(0);
  EXPECT_TRUE(ran);
}

TEST(FileExists, OnlyReadableFiles) {
  QTemporaryDir dir;
  const QString file = dir.path() + QStringLiteral("/a.txt");
  testing_support::writeAll(file, "x");
  EXPECT_TRUE(FileExists(file));
  // A folder exists on disk but does not count as a file.
  EXPECT_FALSE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir.path() + QStringLiteral("/missing")));
  EXPECT_FALSE(FileExists(QString()));
}

// Fixed answers in place of the real system. The Windows and system folders end in a separator on
// purpose, so the test can see that the getters remove it.
class FolderInfo final : public platform::SystemInfo {
 public:
  QString userName() const override { return QStringLiteral("anna"); }
  QString computerName() const override { return {}; }
  QString programFolder() const override { return QStringLiteral("/opt/kelmori"); }
  QString windowsDir() const override { return QStringLiteral("/opt/kelmori/"); }
  QString systemDir() const override { return QStringLiteral("/opt/kelmori/system/"); }
  QString bootDir() const override { return QStringLiteral("/"); }
  QString homeDir() const override { return QStringLiteral("/home/anna"); }
};

TEST(Folders, WithoutTrailingSeparatorAndUserName) {
  platform::ScopedService<platform::SystemInfo> guard{std::make_shared<FolderInfo>()};
  EXPECT_EQ(GetWindowsDir(), QStringLiteral("/opt/kelmori"));
  EXPECT_EQ(GetSystemDir(), QStringLiteral("/opt/kelmori/system"));
  EXPECT_EQ(UserName(), QStringLiteral("anna"));
}

TEST(Mouse, CounterAndPointer) {
  // The counter is shared by the whole process and the numbers below assume a start at 0, so the
  // test stops here if that does not hold.
  ASSERT_EQ(mouseDisplayCounter(), 0);
  hidemouse();
  EXPECT_EQ(mouseDisplayCounter(), -1);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
  hidemouse();
  EXPECT_EQ(mouseDisplayCounter(), -2);
  showmouse();
  // One call goes from -2 straight to 0: showmouse raises the counter at least once and on until
  // the pointer is visible (0 or more). hidemouse mirrors this further down, going from 1 to -1.
  EXPECT_EQ(mouseDisplayCounter(), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  showmouse();
  EXPECT_EQ(mouseDisplayCounter(), 1);
  hidemouse();
  EXPECT_EQ(mouseDisplayCounter(), -1);
  showmouse();
  EXPECT_EQ(mouseDisplayCounter(), 0);
  // Two hides in a row must not leave a second blank cursor on Qt's override stack, or the pointer
  // would stay invisible here.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Windows, TransparencyCentringAndTheLockFlag) {
  QWidget w;
  w.resize(200, 100);
  w.show();
  // Levels outside 0 to 255 return 1 and leave the opacity alone, which is why it is still 1.0
  // after both calls. Valid levels return 0 and are scaled, 255 giving 1.0.
  EXPECT_EQ(MakeTransparent(&w, 256), 1);
  EXPECT_EQ(MakeTransparent(&w, -1), 1);
  EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
  EXPECT_EQ(MakeTransparent(&w, 0), 0);
  EXPECT_DOUBLE_EQ(w.windowOpacity(), 0.0);
  EXPECT_EQ(MakeTransparent(&w, 255), 0);
  EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);

  CenterForm(&w);
  const QRect screen = w.screen()->geometry();
  // Centres are whole pixels and halves get rounded, hence the tolerance of 2.
  EXPECT_NEAR(w.frameGeometry().center().x(), screen.center().x(), 2);
  EXPECT_NEAR(w.frameGeometry().center().y(), screen.center().y(), 2);

  EXPECT_THROW(CenterForm(nullptr), TrailError);

  DisableCtrlAltDelete(true);
  EXPECT_TRUE(screenSaverRunning());
  // Switched off again so that the flag does not stay set for later tests.
  DisableCtrlAltDelete(false);
  EXPECT_FALSE(screenSaverRunning());
}

}  // namespace
