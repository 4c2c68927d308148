// Reading a chosen document aloud: its text is read from the file itself
// (text files directly, PDF through pdftotext) and spoken whole with the
// main window's tone; no keystroke goes to any window.
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include "commands/MacroScript.h"
#include "commands/ReadAloud.h"
#include "test_dispatch_fixture.h"

namespace {

using dispatchtest::DispatchFixture;

// Fixture for reading files aloud. Each test gets its own window, speech log and temporary folder,
// and works through file() to make a document and readOut() to choose and read it.
class ReadFile : public DispatchFixture {
 protected:
  void SetUp() override {
    // A null start() ends SetUp with a fatal failure, and googletest then skips the test body, so
    // no test goes on without the main window.
    ASSERT_NE(start(), nullptr);
    commands::installReadAloud();
    settle();
  }
  // Writes the bytes unchanged, so a test decides the encoding itself. The QFile closes when it
  // leaves scope, which flushes the content before the caller reads the path.
  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = docs.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Picks the path in the open dialog and runs the task-pane item's action.
  void readOut(const QString& path) {
    // The dialog's answer has to be in place first, because the action on the next line asks for
    // the file while it runs.
    dialogs->type(path);
    character::MainWindow::services().readfileoutloud();
  }
  QTemporaryDir docs;
};

// tone is what gets selected in the window's tone box, spokenTone the name handed to
// speechPrefix() for the expected text. They differ in one row: "normal" is spoken as "Normal".
struct ToneCase {
  const char* tone;
  const char* spokenTone;
};

class ReadFileTones : public ReadFile, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ReadFileTones, TextIsSpokenWholeWithTheTone) {
  panel().ignoreSpecialCharactersBox->setValue(1);  // has no effect on files
  window()->toneBox->setCurrentText(QString::fromLatin1(GetParam().tone));
  // The bytes c3 a9 are UTF-8 for é, so this also checks decoding. The expected text keeps the >
  // mark and the final newline but has each backslash doubled.
  readOut(file(QStringLiteral("notes.txt"), "a > b \\Pau=1000\\ caf\xc3\xa9\n"));
  ASSERT_EQ(spoken().size(), 1);
  EXPECT_EQ(spoken()[0], window()->speechPrefix(QString::fromLatin1(GetParam().spokenTone)) +
                             QStringLiteral("a > b \\\\Pau=1000\\\\ caf\u00e9\n"));
  EXPECT_TRUE(keys->events.empty());
  EXPECT_TRUE(window()->sayTextBox->toPlainText().isEmpty());
  EXPECT_TRUE(log().filter(QStringLiteral("ReadReturn")).size() >= 1) << log().join(u'\n').toStdString();
  EXPECT_EQ(errorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(Table, ReadFileTones,
                         ::testing::Values(ToneCase{"Whisper", "Whisper"}, ToneCase{"Monotone", "Monotone"},
                                           ToneCase{"normal", "Normal"}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(ReadFile, EmptyDocumentSpeaksTheNothingFoundSentence) {
  // A file of zero bytes opens without trouble but holds no text, so one sentence is still spoken,
  // with the default prefix.
  readOut(file(QStringLiteral("empty.txt"), {}));
  ASSERT_EQ(spoken().size(), 1);
  EXPECT_EQ(spoken()[0], window()->speechPrefix() + commands::nothingToReadText());
}

TEST_F(ReadFile, CancelDoesNothing) {
  dialogs->cancel();
  character::MainWindow::services().readfileoutloud();
  EXPECT_TRUE(spoken().isEmpty());
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(errorLog(), QString());
}

TEST_F(ReadFile, AFileThatIsGoneIsToldAndNothingIsSpoken) {
  readOut(docs.filePath(QStringLiteral("gone.txt")));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_THAT(messages()[0].toStdString(), ::testing::HasSubstr("gone.txt"));
  EXPECT_TRUE(spoken().isEmpty());
}

TEST_F(ReadFile, PdfIsReadThroughTheConverter) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext is missing";
  const QString path = docs.filePath(QStringLiteral("letter.pdf"));
  {
    // The inner block matters: the painter is destroyed before the writer, and both are gone at
    // the closing brace, so the PDF is finished on disk before readOut() opens it.
    QPdfWriter pdf(path);
    QPainter p(&pdf);
    QFont font = p.font();
    font.setPointSize(20);
    p.setFont(font);
    p.drawText(QPointF(200, 800), QStringLiteral("Greetings from the printed page"));
  }
  readOut(path);
  ASSERT_EQ(spoken().size(), 1) << messages().size();
  // A substring is enough here, since the spoken text also carries the tone prefix and whatever
  // spacing the converter adds.
  EXPECT_THAT(spoken()[0].toStdString(), ::testing::HasSubstr("Greetings from the printed page"));
}

}  // namespace
