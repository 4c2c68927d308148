/*
 * Replaces the texts of a window with those from its block in a line-based language file, and
 * loads two message lists that are matched by position. LOAD_LANGUAGE_FILE has to run first: it
 * fills the shared State, and until it has found the file Load_from_Lang_File does nothing. Each
 * window is served by reading the file afresh through a LineReader, which applyBlock moves forward
 * record by record, finding controls by object name and setting value and tooltip. Errors inside
 * one record are collected and shown together at the end, while a file that breaks off inside a
 * record stops the block.
 */
#include "core/Language.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextEdit>
#include <QWidget>

#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace core::Language {
namespace {

// The two lists belong together by index, but their sizes may differ: load_MESSAGE_FILES only
// warns about it.
struct State {
  QString path;
  bool present = false;
  QStringList base;
  QStringList translated;
};
State& state() {
  static State s;
  return s;
}

// The markers are compared with trimmed lines, so blanks around them do no harm, but case and
// inner spacing must match exactly.
const QString kStartForm = QStringLiteral("[---START FORM---] >>>");
const QString kEndForm = QStringLiteral("[---END FORM---]");
const QString kStartCaption = QStringLiteral("[START FORM CAPTION] >>>");
const QString kEndProperty = QStringLiteral("[END PROPERTY]");
const QString kEndTooltip = QStringLiteral("[END TOOLTIP]");
const QString kStartMessages = QStringLiteral("[---START MESSAGES---] >>>");
const QString kEndMessages = QStringLiteral("[---END MESSAGES---]");

// Called from catch blocks, so a message box that fails is swallowed here; otherwise its error
// would escape from the very functions that report errors.
void message(const QString& text) {
  try {
    platform::service<platform::Dialogs>().message(text, platform::kAppTitle, platform::Buttons::Ok,
                                                   platform::Icon::None);
  } catch (...) {
  }
}

// The lines of a text file, read whole.
class LineReader {
 public:
  explicit LineReader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) raise(53, QStringLiteral("File not found"));
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid UTF-8 sequence makes the whole file be read again as Latin-1, never just the
    // line it stands in.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    // A byte order mark left in the text would stick to the first line and keep it from matching a
    // marker.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    lines_ = text.split(u'\n');
    // The final line break yields one empty piece: "a\nb\n" splits into "a", "b" and "", and only
    // that last one goes. An empty file thus has no lines at all.
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
    for (QString& l : lines_)
      if (l.endsWith(u'\r')) l.chop(1);
  }
  bool atEnd() const { return pos_ >= lines_.size(); }
  QString next() {
    // Reading past the end is an error, not an empty line; this is how a record that is cut short
    // ends the block.
    if (atEnd()) raise(62, QStringLiteral("Input past end of file"));
    return lines_[pos_++];
  }

 private:
  QStringList lines_;
  qsizetype pos_ = 0;
};

// The leading number of a text, 0 when there is none.
int leadingNumber(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
  while (i < t.size() && t[i].isDigit()) ++i;
  // "12abc" gives 12 and "-3" gives -3; digits too large for an int fail the conversion and give 0
  // as well.
  bool ok = false;
  const int n = t.left(i).toInt(&ok);
  return ok ? n : 0;
}

QObject* findControl(QWidget* window, const QString& name, const std::optional<int>& index) {
  const QString objectName = index ? QStringLiteral("%1(%2)").arg(name).arg(*index) : name;
  // Other objects, such as layouts, can bear the same name, so only widgets and actions count.
  for (QObject* o : window->findChildren<QObject*>(objectName))
    if (qobject_cast<QWidget*>(o) || qobject_cast<QAction*>(o)) return o;
  // Tells a missing element from a missing array: if some other "name(" object exists the error is
  // 340, otherwise 730 below.
  if (index) {
    const QString prefix = name + u'(';
    for (QObject* o : window->findChildren<QObject*>())
      if (o->objectName().startsWith(prefix))
        raise(340, QStringLiteral("Control array element '%1' doesn't exist").arg(*index));
  }
  raise(730, QStringLiteral("Control '%1' not found").arg(name));
}

[[noreturn]] void noSuchProperty(const QObject* control) {
  raise(438, QStringLiteral("Object doesn't support this property or method (%1)").arg(control->objectName()));
}

// A control of our own that draws its caption itself (the owner-drawn
// buttons) offers it as the property "Caption".
bool setCaptionProperty(QObject* control, const QString& text) {
  const QMetaObject* meta = control->metaObject();
  const int i = meta->indexOfProperty("Caption");
  if (i < 0 || !meta->property(i).isWritable()) return false;
  return control->setProperty("Caption", text);
}

void setCaption(QObject* control, const QString& text) {
  if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(control)) g->setTitle(text);
  else if (auto* a = qobject_cast<QAction*>(control)) a->setText(text);
  else if (!setCaptionProperty(control, text)) noSuchProperty(control);
}

void setToolTip(QObject* control, const QString& text) {
  if (auto* w = qobject_cast<QWidget*>(control)) w->setToolTip(text);
  else if (auto* a = qobject_cast<QAction*>(control)) a->setToolTip(text);
  else noSuchProperty(control);
}

// The value lines of a record: none when the first line is "[END
// PROPERTY]"; otherwise every line up to "[END PROPERTY]" or the end of the
// file. A control that takes one line uses the first.
QStringList valueLines(LineReader& in) {
  // The end marker is consumed but not returned. A blank first line is still a value, one empty
  // line that clears the text, whereas an immediate marker means "leave the value alone".
  QStringList lines;
  const QString first = in.next();
  if (first.trimmed() == kEndProperty) return lines;
  lines.append(first);
  while (!in.atEnd()) {
    const QString l = in.next();
    if (l.trimmed() == kEndProperty) break;
    lines.append(l);
  }
  return lines;
}

void applyValue(QObject* control, const QStringList& lines) {
  // Needs at least one line, because the single-line branches take lines.first(); applyBlock skips
  // the call for an empty value.
  if (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control)) {
    const QString text = lines.join(u'\n');
    if (auto* p = qobject_cast<QPlainTextEdit*>(control)) p->setPlainText(text);
    else qobject_cast<QTextEdit*>(control)->setPlainText(text);
  } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
    e->setText(lines.first());
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    // Lines beyond the last item are left out.
    for (int i = 0; i < lines.size() && i < list->count(); ++i) list->item(i)->setText(lines[i]);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    for (int i = 0; i < lines.size() && i < combo->count(); ++i) combo->setItemText(i, lines[i]);
  } else {
    setCaption(control, lines.first());
  }
}

// Runs one step of a record; a failure is noted and the record goes on being
// read, so the records after it still apply.
template <class F>
bool recordStep(QStringList& failures, F step) {
  try {
    step();
    return true;
  } catch (...) {
    failures.append(currentError().description);
    return false;
  }
}

// Applies the window's block. A record that cannot be applied (a control the
// window lacks, a value the control does not take) is noted in failures and
// the block goes on; a file that ends inside a record ends the block with an
// error.
void applyBlock(QWidget* window, LineReader& in, QStringList& failures) {
  const QString windowName = window->objectName();
  // 3. Find the window's block.
  for (;;) {
    // A window without a block is no failure: it keeps its own texts.
    if (in.atEnd()) return;
    if (in.next().trimmed() != kStartForm) continue;
    if (in.next().trimmed() == windowName) break;
  }
  // 4. The caption part.
  QString line = in.next();
  if (line.trimmed() == kStartCaption) {
    window->setWindowTitle(in.next());
    // Passes over the line after the caption without checking what it holds.
    in.next();
    if (in.atEnd()) return;
    line = in.next();
  }
  // 5. The control records.
  for (;;) {
    const QString name = line.trimmed();
    if (name == kEndForm) return;
    // A leftover end marker in the place of a name is skipped, so that it is not looked up as a
    // control.
    if (name == kEndProperty || name == kEndTooltip) {
      line = in.next();
      continue;
    }
    QObject* control = nullptr;
    const bool found = recordStep(failures, [&] {
      // For "lblUnloading(2)" the parenthesis is at 12 and the size is 15, so mid(13, 1) gives "2"
      // and findControl looks for element 2 of "lblUnloading".
      if (EndsWith(name, QStringLiteral(")"))) {
        const qsizetype open = name.indexOf(u'(');
        const QString arrayName = open < 0 ? name : name.left(open);
        const int index = open < 0 ? 0 : leadingNumber(name.mid(open + 1, name.size() - open - 2));
        control = findControl(window, arrayName, index);
      } else {
        control = findControl(window, name, std::nullopt);
      }
    });
    // From here the lines are read even when the control was not found; otherwise the next record
    // would start at the wrong line.
    in.next();
    const QStringList value = valueLines(in);
    // An empty value counts as taken, so the tooltip still applies. After a failed lookup or value
    // the tooltip is skipped, which keeps it to one noted failure per record.
    bool taken = found;
    if (found && !value.isEmpty()) taken = recordStep(failures, [&] { applyValue(control, value); });
    in.next();
    const QString tip = in.next();
    // The marker straight away means the tooltip stays as it is; otherwise this line is the tip
    // and the next one is consumed as its end.
    if (tip.trimmed() != kEndTooltip) {
      if (taken) recordStep(failures, [&] { setToolTip(control, tip); });
      in.next();
    }
    if (in.atEnd()) return;
    line = in.next();
  }
}

QString folderFile(const QString& name) {
  QString folder = platform::programFolder();
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder + name;
}

}  // namespace

QString AddBackslash(const QString& text) {
  // Empty text stays empty, so that no path becomes a lone backslash.
  if (text.isEmpty() || text.endsWith(u'\\')) return text;
  return text + u'\\';
}

bool EndsWith(const QString& text, const QString& ending) {
  try {
    if (ending.size() > text.size()) return false;
    return text.endsWith(ending, Qt::CaseInsensitive);
  } catch (...) {
    return false;
  }
}

QString languageFilePath() { return state().path; }
bool languageFilePresent() { return state().present; }
const QStringList& baseMessages() { return state().base; }
const QStringList& translatedMessages() { return state().translated; }

void LOAD_LANGUAGE_FILE() {
  try {
    State& s = state();
    s.path = folderFile(QStringLiteral("_lang.dat"));
    s.present = Utilities::FileExists(s.path);
    // Relies on the path stored just above. load_MESSAGE_FILES reports its own errors, so the
    // catch below serves the steps before it.
    if (s.present) load_MESSAGE_FILES();
  } catch (...) {
    message(QStringLiteral("Error on LOAD_LANGUAGE_FILE: ") + currentError().description);
  }
}

void load_MESSAGE_FILES() {
  try {
    State& s = state();
    // Emptied first, so that a second load does not append to the old lists; without "_msg.dat"
    // both stay empty.
    s.base.clear();
    s.translated.clear();
    const QString msgPath = folderFile(QStringLiteral("_msg.dat"));
    if (!Utilities::FileExists(msgPath)) return;
    {
      LineReader msg(msgPath);
      QStringList lines;
      while (!msg.atEnd()) lines.append(msg.next());
      // The marker must be the entire line here, without trimming. With it at index 1 the messages
      // start at index 2; without it the whole file counts as messages.
      const qsizetype start = lines.indexOf(QStringLiteral("[START MESSAGES]"));
      s.base = start < 0 ? lines : lines.mid(start + 1);
    }
    // The stored path is empty when LOAD_LANGUAGE_FILE has not run yet.
    LineReader lang(s.path.isEmpty() ? folderFile(QStringLiteral("_lang.dat")) : s.path);
    // Goes on after an end marker, so several message blocks are joined in file order; a block
    // without an end marker runs to the end of the file.
    while (!lang.atEnd()) {
      if (lang.next().trimmed() != kStartMessages) continue;
      while (!lang.atEnd()) {
        const QString l = lang.next();
        if (l.trimmed() == kEndMessages) break;
        s.translated.append(l);
      }
    }
    if (s.base.size() != s.translated.size())
      message(QStringLiteral("_msg.dat") + QStringLiteral(" or ") + QStringLiteral("_lang.dat") +
              QStringLiteral(" have unequal number of messages!"));
  } catch (...) {
    message(QStringLiteral("Error on load_MESSAGE_FILES: ") + currentError().description);
  }
}

bool Load_from_Lang_File(QWidget* window) {
  if (!window || !state().present) return false;
  QStringList failures;
  try {
    LineReader in(state().path);
    applyBlock(window, in, failures);
  } catch (...) {
    // What was applied before the error stays in the window, and the failures noted so far are
    // still shown.
    failures.append(currentError().description);
  }
  // Every failure in one message, a line each.
  if (!failures.isEmpty()) {
    QStringList lines;
    for (const QString& f : failures)
      lines.append(QStringLiteral("Load_from_Lang_File:") + window->objectName() + QStringLiteral(" - ") + f);
    message(lines.join(u'\n'));
  }
  return false;
}

}  // namespace core::Language
