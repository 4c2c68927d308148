/*
 * Asks the user for answers, texts and paths, either through Qt's modal dialogs or from a prepared
 * script. The Qt side translates the button set into Qt flags, runs the dialog and translates the
 * pressed button back. The scripted side logs each question in asked and then takes one reply from
 * the front of script, so replies must be queued in the order the questions come. All kinds of
 * question share that one queue.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace platform {
namespace {

QMessageBox::StandardButtons qtButtons(Buttons b) {
  switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  // Reached only for a value that no case names.
  return QMessageBox::Ok;
}

int answerOf(int qtButton) {
  switch (qtButton) {
    case QMessageBox::Ok: return AnswerOk;
    case QMessageBox::Cancel: return AnswerCancel;
    case QMessageBox::Abort: return AnswerAbort;
    case QMessageBox::Retry: return AnswerRetry;
    case QMessageBox::Ignore: return AnswerIgnore;
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    // A result outside the known buttons counts as a cancel, so it is not taken for consent.
    default: return AnswerCancel;
  }
}

// The answer ScriptedDialogs::message() gives once the script is empty: YesNoCancel yields
// AnswerYes, so an unscripted question is confirmed.
int firstButton(Buttons b) {
  switch (b) {
    case Buttons::Ok:
    case Buttons::OkCancel: return AnswerOk;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return AnswerYes;
    case Buttons::RetryCancel: return AnswerRetry;
    case Buttons::AbortRetryIgnore: return AnswerAbort;
  }
  return AnswerOk;
}

class QtDialogs final : public Dialogs {
 public:
  int message(const QString& text, const QString& title, Buttons buttons, Icon icon) override {
    // With no active window the parent is null and the box stands alone.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    box.setText(text);
    box.setStandardButtons(qtButtons(buttons));
    switch (icon) {
      case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
      case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
      case Icon::Question: box.setIcon(QMessageBox::Question); break;
      case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
      case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    // Set before exec(), because changing the flags of a visible window hides it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // exec() runs an event loop of its own, so timers and other events are still handled while the
    // box is open, and the caller's state may change meanwhile.
    return answerOf(box.exec());
  }
  std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial,
                               bool password) override {
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setWindowFlag(Qt::WindowStaysOnTopHint);
    // nullopt means cancelled; an accepted empty box returns an empty string instead.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
  }
  QString openFile(const QString& title, const QString& folder, const QString& filter) override {
    // Unlike input(), a cancelled file or folder dialog gives an empty string, so callers test for
    // that.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
  }
  QString saveFile(const QString& title, const QString& folder, const QString& filter) override {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, folder, filter);
  }
  QString chooseFolder(const QString& title, const QString& folder) override {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder);
  }
};

}  // namespace

std::shared_ptr<Dialogs> Dialogs::createReal() { return std::make_shared<QtDialogs>(); }

std::optional<ScriptedDialogs::Reply> ScriptedDialogs::next() {
  if (script.empty()) return std::nullopt;
  // Copied out first, as pop_front() destroys the element; each reply serves once.
  Reply r = script.front();
  script.pop_front();
  return r;
}

int ScriptedDialogs::message(const QString& text, const QString& title, Buttons buttons, Icon icon) {
  // Logged before the reply is taken, so questions without a scripted reply are recorded too.
  asked.push_back({QStringLiteral("message"), text, title, buttons, icon, false});
  const auto r = next();
  // A scripted answer is returned as it is, without a check that the box offers that button.
  return r ? r->answer : firstButton(buttons);
}

// The initial text is neither recorded nor used as the reply.
std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString& title, const QString&,
                                              bool password) {
  asked.push_back({QStringLiteral("input"), prompt, title, Buttons::OkCancel, Icon::None, password});
  const auto r = next();
  // An empty script counts as a cancel here, whereas message() then picks the first button. A
  // reply that has another answer but no text gives an empty string.
  if (!r || r->answer == AnswerCancel) return std::nullopt;
  return r->text.value_or(QString());
}

QString ScriptedDialogs::file(const QString& kind, const QString& title) {
  asked.push_back({kind, QString(), title, Buttons::OkCancel, Icon::None, false});
  const auto r = next();
  // Only the reply's text counts, not its answer; without a text the result is empty, like a
  // cancelled real dialog.
  return r && r->text ? *r->text : QString();
}

QString ScriptedDialogs::openFile(const QString& title, const QString&, const QString&) { return file(QStringLiteral("open"), title); }
QString ScriptedDialogs::saveFile(const QString& title, const QString&, const QString&) { return file(QStringLiteral("save"), title); }
QString ScriptedDialogs::chooseFolder(const QString& title, const QString&) { return file(QStringLiteral("folder"), title); }

// Returns message texts in the order asked, leaving out input prompts and file dialogs.
std::vector<QString> ScriptedDialogs::messages() const {
  std::vector<QString> out;
  for (const Asked& a : asked)
    if (a.kind == QStringLiteral("message")) out.push_back(a.text);
  return out;
}

}  // namespace platform
