#pragma once
// Message boxes, input boxes and file dialogs. They are modal and keep window
// events flowing while open.
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace platform {

// The title of message boxes that give none of their own.
inline const QString kAppTitle = QStringLiteral("Kelmora\u00AE");

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Critical, Question, Exclamation, Information };
// The answers keep the values the program compares them with.
enum Answer { AnswerOk = 1, AnswerCancel = 2, AnswerAbort = 3, AnswerRetry = 4, AnswerIgnore = 5, AnswerYes = 6, AnswerNo = 7 };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual int message(const QString& text, const QString& title = kAppTitle, Buttons buttons = Buttons::Ok,
                      Icon icon = Icon::None) = 0;
  // The text typed, or nothing on Cancel. A password prompt masks its input.
  virtual std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial = {},
                                       bool password = false) = 0;
  // The chosen path, or an empty text on Cancel.
  virtual QString openFile(const QString& title, const QString& folder, const QString& filter) = 0;
  virtual QString saveFile(const QString& title, const QString& folder, const QString& filter) = 0;
  virtual QString chooseFolder(const QString& title, const QString& folder) = 0;

  static std::shared_ptr<Dialogs> createReal();
};

// The dialog double: answers from a script, in order, and keeps a record of
// everything asked. With the script empty, a message box answers with its
// first button, an input box and a file dialog with Cancel.
class ScriptedDialogs final : public Dialogs {
 public:
  struct Asked {
    QString kind;  // "message", "input", "open", "save", "folder"
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool password = false;
  };
  struct Reply {
    int answer = AnswerOk;            // for message boxes
    std::optional<QString> text;      // for input boxes and file dialogs
  };
  std::deque<Reply> script;
  std::vector<Asked> asked;

  void answer(int a) { script.push_back(Reply{a, std::nullopt}); }
  void type(const QString& t) { script.push_back(Reply{AnswerOk, t}); }
  void cancel() { script.push_back(Reply{AnswerCancel, std::nullopt}); }

  int message(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
  std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial,
                               bool password) override;
  QString openFile(const QString& title, const QString& folder, const QString& filter) override;
  QString saveFile(const QString& title, const QString& folder, const QString& filter) override;
  QString chooseFolder(const QString& title, const QString& folder) override;

  // The texts of every message box shown, in order.
  std::vector<QString> messages() const;

 private:
  std::optional<Reply> next();
  QString file(const QString& kind, const QString& title);
};

}  // namespace platform
