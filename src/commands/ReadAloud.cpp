// Reading the selection aloud.
#include "commands/ReadAloud.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "agent/SpeechText.h"
#include "character/MainWindow.h"
#include "commands/Dispatcher.h"
#include "commands/MacroScript.h"
#include "core/AppState.h"
#include "core/ErrorTrail.h"
#include "core/EventGuard.h"
#include "core/Toast.h"
#include "core/KeySender.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/DocumentText.h"
#include "platform/Service.h"

namespace commands {
namespace {

using character::MainWindow;

// How long the copy may take to reach the clipboard.
constexpr int kCopyWaitMs = 7000;

// A copy of everything on the clipboard, put back by restore().
class KeptClipboard {
 public:
  // The clipboard owns the object mimeData() returns and may replace it on the next change, so the
  // bytes of each format are copied here. With nothing to copy, kept_ stays null and restore()
  // empties the clipboard.
  KeptClipboard() {
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    if (!now) return;
    kept_ = std::make_unique<QMimeData>();
    for (const QString& format : now->formats()) kept_->setData(format, now->data(format));
    if (now->hasText()) kept_->setText(now->text());
  }
  // Meant for one call per object: setMimeData() takes ownership of the released data, so kept_ is
  // null afterwards and a second call would clear what the first had put back.
  void restore() {
    QClipboard* c = QGuiApplication::clipboard();
    if (kept_ && !kept_->formats().isEmpty()) c->setMimeData(kept_.release());
    else c->clear();
  }

 private:
  std::unique_ptr<QMimeData> kept_;
};

// The clipboard's text once a copy has reached it, or after kCopyWaitMs.
QString awaitCopy() {
  // Relies on the caller having emptied the clipboard before asking for the copy; otherwise this
  // first check would return the old text. It also catches a copy that came in before dataChanged
  // was connected below.
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->text().isEmpty()) return clipboard->text();
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  // Changes without text, such as a clear, signal too, so the wait ends early only once there is
  // text. After the time limit the result may be empty, which speakReadText answers with the
  // nothing-found sentence.
  QObject::connect(clipboard, &QClipboard::dataChanged, &loop, [&] {
    if (!clipboard->text().isEmpty()) loop.quit();
  });
  limit.start(kCopyWaitMs);
  loop.exec();
  return clipboard->text();
}

bool knownTone(const QString& tone) { return tone == u"Normal" || tone == u"Monotone" || tone == u"Whisper"; }

}  // namespace

QString blankSpecialCharacters(QString text) {
  for (QChar mark : {QChar(u'>'), QChar(u'<'), QChar(u'*'), QChar(u'_'), QChar(u'|'), QChar(0x2022), QChar(u'/')})
    text.replace(mark, u' ');
  return text;
}

void speakReadText(MainWindow& w, const QString& copied, bool fromFile) {
  // Turns null if the window is destroyed while events run in a yield, so w may be used after
  // yieldOnce() only once this has been checked.
  QPointer<MainWindow> self(&w);
  agent::Character& c = mainCharacter(w);
  w.sayTextBox->setPlainText(copied);
  if (copied.isEmpty()) {
    core::appState().HoldAlert = false;
    showWhenHidden(c);
    c.speak(w.speechPrefix() + nothingToReadText());
    return;
  }
  yieldOnce();
  if (!self) return;
  QString text = copied;
  if (!fromFile && panel::panelForm().ignoreSpecialCharactersBox->Value() == 1) {
    // The pass count is a 16-bit number.
    if (text.size() > 32767) core::raise(6, QStringLiteral("Overflow"));
    text = blankSpecialCharacters(text);
    w.sayTextBox->setPlainText(text);
  }
  core::appState().HoldAlert = false;
  yieldOnce();
  if (!self) return;
  showWhenHidden(c);
  // A file falls back to "Normal" here. A selection with an unknown tone is not spoken, though
  // "ReadReturn" still plays and the box is emptied.
  QString tone = w.toneBox->currentText();
  if (fromFile && !knownTone(tone)) tone = QStringLiteral("Normal");
  // The text is spoken literally: no part of it is read as a speech tag.
  if (knownTone(tone)) c.speak(w.speechPrefix(tone) + agent::escapeSpeechText(text));
  w.sayTextBox->setPlainText(QString());
  c.play(QStringLiteral("ReadReturn"));
}

void readSelectionAloud(MainWindow& w, bool fromPreviousWindow) {
  QPointer<MainWindow> self(&w);
  // The copy must be taken before the clear. The clear in turn lets awaitCopy() tell the new text
  // from the old.
  KeptClipboard kept;
  QGuiApplication::clipboard()->clear();
  // Declared after kept and therefore destroyed before it, so the destructor can still use the
  // copy. It puts the clipboard back on the early return and when an exception passes through as
  // well.
  struct Restore {
    KeptClipboard& k;
    ~Restore() { k.restore(); }
  } restoreAtEnd{kept};
  // The switch has to come before the copy, since Ctrl+C acts on the window that has the focus.
  if (fromPreviousWindow) core::PushKeys(QStringLiteral("%{TAB}"));
  core::appState().HoldAlert = true;
  w.sayTextBox->setPlainText(QString());
  core::PushKeys(QStringLiteral("^c"));
  core::PushKeys(QStringLiteral("^c"));
  core::Toast alert;
  alert.title = QStringLiteral("Kelmora");
  alert.message = fromPreviousWindow ? QStringLiteral("Please wait while system is processing read window command...")
                                      : QStringLiteral("Please wait while system is processing read voice command...");
  alert.show();
  mainCharacter(w).play(QStringLiteral("Read"));
  const QString copied = awaitCopy();
  // awaitCopy() ran an event loop in which the window may have been destroyed, so w is not touched
  // before this check.
  if (!self) return;
  speakReadText(*self, copied);
  if (self) self->sayTextBox->setPlainText(QString());
}

void readfileoutloud(MainWindow& w) {
  const QString path = platform::service<platform::Dialogs>().openFile(
      QStringLiteral("Open"), QString(), QStringLiteral("TXT Files (*.txt);;DOC Files (*.doc);;PDF Files (*.pdf)"));
  if (path.isEmpty()) return;
  const platform::DocumentText doc = platform::readDocumentText(path);
  // No text means the reading failed. A document that was read but is empty goes on to
  // speakReadText and gets the nothing-found sentence.
  if (!doc.text) {
    platform::service<platform::Dialogs>().message(doc.error, platform::kAppTitle, platform::Buttons::Ok,
                                                   platform::Icon::Exclamation);
    return;
  }
  core::Toast alert;
  alert.title = QStringLiteral("Kelmora");
  alert.message = QStringLiteral("Please wait while system is processing read voice command...");
  alert.show();
  endListening(mainCharacter(w));
  w.sayTextBox->setPlainText(QString());
  mainCharacter(w).play(QStringLiteral("Read"));
  speakReadText(w, *doc.text, true);
}

void installReadAloud() {
  MainWindow::services().readfileoutloud = [] {
    core::guardEvent(QStringLiteral("Form1.readfileoutloud"), [] {
      // The window is looked up at each call, not captured at installation, so a call while there
      // is no main window does nothing.
      if (MainWindow* w = character::mainWindow()) readfileoutloud(*w);
    });
  };
  engineServices().readSelection = [](MainWindow& w) { readSelectionAloud(w, false); };
  engineServices().readSelectionFromWindow = [](MainWindow& w) { readSelectionAloud(w, true); };
}

}  // namespace commands
