// The dictionary editor: the user's own words and how they are said, added,
// heard, changed and removed; the recognisers hear the change at once.
#include "character/DictionaryEditor.h"
#include "character/SpeechDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "agent/OwnVoice.h"
#include "agent/Pronunciation.h"
#include "agent/SoundOutput.h"
#include "agent/Synthesizer.h"
#include "controls/Accessibility.h"
#include "core/ErrorReport.h"
#include "platform/ReplaceFile.h"
#include "platform/WindowKeys.h"

namespace character {
namespace {

// Runs `work` on a thread of its own and `done` with its result on the
// window's thread (not at all when `context` is gone by then).
template <class Result>
void offThread(QObject* context, std::function<Result()> work, std::function<void(Result)> done) {
  // The result lives in shared memory that both the worker and the finished handler hold, so the
  // worker can still write it after the window has been closed.
  auto result = std::make_shared<Result>();
  QThread* thread = QThread::create([result, work = std::move(work)] { *result = work(); });
  // The signal fires after the work has returned, so the result needs no lock. With context as
  // receiver the handler is queued to the window's thread and is disconnected when the window is
  // destroyed.
  QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] {
    core::handled(QStringLiteral("DictionaryEditor.done"), [&] { done(std::move(*result)); });
  });
  // The thread object frees itself through a connection of its own, so it is released even when
  // context is gone and done does not run.
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

// Builds the text of a list row. It is for display only: wordPicked takes the bare word from the
// row's user data instead of splitting this text.
QString itemText(const QString& word, const QString& phones) { return word + QStringLiteral("  —  ") + phones; }

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAccessibleName(controls::captionText(caption));
  // In a dialog, Enter would otherwise press an auto-default button. Enter in the pronunciation
  // box is wired to addWord and must not trigger a button as well.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Builds the widgets, connects them and then starts reading the file in the background. The
// constructor returns before the words are there, so dictionary_ is still null and the methods
// that use it must check it.
DictionaryEditor::DictionaryEditor(const QString& title, const QString& path, QWidget* owner)
    : QDialog(owner), path_(path) {
  setObjectName(QStringLiteral("DictionaryEditor"));
  setWindowTitle(title);
  setAccessibleName(title);
  platform::closeOnEscape(this);

  auto* layout = new QVBoxLayout(this);
  auto* listLabel = new QLabel(QStringLiteral("&Words in my dictionary"), this);
  wordList_ = new QListWidget(this);
  wordList_->setObjectName(QStringLiteral("wordList"));
  wordList_->setAccessibleName(controls::captionText(listLabel->text()));
  // The buddy makes the label's mnemonic, Alt+W, move the focus to the list; the two box labels do
  // the same with Alt+O and Alt+P.
  listLabel->setBuddy(wordList_);
  layout->addWidget(listLabel);
  layout->addWidget(wordList_);

  problemsLabel_ = new QLabel(this);
  problemsLabel_->setObjectName(QStringLiteral("problemsLabel"));
  problemsLabel_->setWordWrap(true);
  problemsLabel_->setVisible(false);
  layout->addWidget(problemsLabel_);

  auto* form = new QFormLayout;
  layout->addLayout(form);
  wordBox_ = new QLineEdit(this);
  wordBox_->setObjectName(QStringLiteral("wordBox"));
  auto* wordLabel = new QLabel(QStringLiteral("W&ord"), this);
  wordLabel->setBuddy(wordBox_);
  wordBox_->setAccessibleName(controls::captionText(wordLabel->text()));
  form->addRow(wordLabel, wordBox_);
  phonesBox_ = new QLineEdit(this);
  phonesBox_->setObjectName(QStringLiteral("phonesBox"));
  auto* phonesLabel = new QLabel(QStringLiteral("&Pronunciation (sounds such as K AE T)"), this);
  phonesLabel->setBuddy(phonesBox_);
  phonesBox_->setAccessibleName(QStringLiteral("Pronunciation"));
  phonesBox_->setAccessibleDescription(controls::captionText(phonesLabel->text()));
  form->addRow(phonesLabel, phonesBox_);

  auto* row = new QHBoxLayout;
  suggestButton_ = button(this, "suggestButton", QStringLiteral("&Suggest"));
  hearButton_ = button(this, "hearButton", QStringLiteral("&Hear It"));
  addButton_ = button(this, "addButton", QStringLiteral("&Add Word"));
  removeButton_ = button(this, "removeButton", QStringLiteral("&Remove Word"));
  for (QPushButton* b : {suggestButton_, hearButton_, addButton_, removeButton_}) row->addWidget(b);
  layout->addLayout(row);

  statusLabel_ = new QLabel(this);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  statusLabel_->setWordWrap(true);
  statusLabel_->setAccessibleName(QStringLiteral("Status"));
  layout->addWidget(statusLabel_);

  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  close->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
  close->button(QDialogButtonBox::Close)->setAutoDefault(false);
  layout->addWidget(close);
  // The Close button has the reject role, so clicking it arrives here as rejected.
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

  connect(suggestButton_, &QPushButton::clicked, this, [this] { suggest(); });
  connect(hearButton_, &QPushButton::clicked, this, [this] { hear(); });
  connect(addButton_, &QPushButton::clicked, this, [this] { addWord(); });
  connect(removeButton_, &QPushButton::clicked, this, [this] { removeWord(); });
  connect(wordList_, &QListWidget::currentRowChanged, this, [this] { wordPicked(); });
  connect(wordBox_, &QLineEdit::textChanged, this, [this] { updateButtons(); });
  connect(phonesBox_, &QLineEdit::textChanged, this, [this] { updateButtons(); });
  // Enter in the boxes adds the word.
  connect(phonesBox_, &QLineEdit::returnPressed, this, [this] { addWord(); });

  resize(520, 460);
  say(QStringLiteral("Reading your dictionary..."));
  // busy_ counts background work under way. It goes up before updateButtons so that Suggest, Add
  // and Remove start disabled, and each increase is matched by one decrease in the completion
  // handler.
  ++busy_;
  updateButtons();
  // The file may be large: read off the window's thread.
  using Loaded = std::pair<std::shared_ptr<agent::UserDictionary>, QString>;
  offThread<Loaded>(
      this,
      [path] {
        // An exception must not leave the thread's function, so a failed read travels back as a
        // null dictionary with the reason as text.
        try {
          return Loaded{std::make_shared<agent::UserDictionary>(agent::UserDictionary::load(path)), QString()};
        } catch (const std::exception& e) {
          return Loaded{nullptr, QString::fromStdString(e.what())};
        }
      },
      [this](Loaded r) {
        --busy_;
        loaded(std::move(r.first), r.second);
      });
}

DictionaryEditor::~DictionaryEditor() {
  // Tells the speech job under way that its result is no longer wanted. The poll timer is a child
  // of the window and goes with it.
  if (speaking_) speaking_->cancelled = true;
}

void DictionaryEditor::open(const QString& title, QWidget* owner) {
  // The guarded pointer turns null by itself when the window is destroyed, so a later call does
  // not find a dangling one.
  static QPointer<DictionaryEditor> openOne;
  showOne(openOne, [&] { return new DictionaryEditor(title, agent::UserDictionary::userPath(), owner); });
}

// Completes the load on the window's thread. A null dictionary means the read failed; error then
// holds the reason.
void DictionaryEditor::loaded(std::shared_ptr<agent::UserDictionary> dictionary, const QString& error) {
  if (!dictionary) {
    // Nothing may be written over a file that could not be read.
    say(QStringLiteral("Your dictionary cannot be changed: %1.").arg(error));
    // dictionary_ stays null here, which keeps Add and Remove disabled for the life of the window,
    // while Suggest and Hear still work.
    updateButtons();
    return;
  }
  dictionary_ = std::make_unique<agent::UserDictionary>(std::move(*dictionary));
  const QStringList problems = dictionary_->problems();
  if (!problems.isEmpty()) {
    // At most five lines are shown. With 8 problems the label lists 5 and then "... and 3 more".
    QStringList shown = problems.mid(0, 5);
    if (problems.size() > shown.size()) shown << QStringLiteral("... and %1 more").arg(problems.size() - shown.size());
    problemsLabel_->setText(QStringLiteral("Some lines of %1 are no word with a pronunciation; they are kept as they "
                                           "are:\n%2")
                                .arg(path_, shown.join(u'\n')));
    problemsLabel_->setAccessibleName(problemsLabel_->text());
    problemsLabel_->setVisible(true);
  }
  fillList();
  say(dictionary_->words().empty() ? QStringLiteral("Your dictionary has no words yet.")
                                   : QStringLiteral("%1 words.").arg(dictionary_->words().size()));
  updateButtons();
}

void DictionaryEditor::fillList(const QString& current) {
  // Clearing and selecting would emit currentRowChanged, and wordPicked would then overwrite what
  // the user has in the boxes.
  const QSignalBlocker quiet(wordList_);
  wordList_->clear();
  if (!dictionary_) return;
  for (const auto& [word, phones] : dictionary_->words()) {
    auto* item = new QListWidgetItem(itemText(word, phones), wordList_);
    item->setData(Qt::UserRole, word);
    // The row is selected only on an exact match; with the default empty argument the list
    // normally ends up with no current row.
    if (word == current) wordList_->setCurrentItem(item);
  }
}

// Copies the picked entry into the boxes, ready to be heard, changed or removed. Without a current
// row the boxes keep their text.
void DictionaryEditor::wordPicked() {
  QListWidgetItem* item = wordList_->currentItem();
  if (item && dictionary_) {
    const QString word = item->data(Qt::UserRole).toString();
    wordBox_->setText(word);
    phonesBox_->setText(dictionary_->phonesOf(word));
  }
  updateButtons();
}

void DictionaryEditor::updateButtons() {
  // ready also guards the pointer: the uses of dictionary_ below come after it in an && and are
  // skipped while it is null.
  const bool ready = busy_ == 0 && dictionary_;
  const QString word = wordBox_->text().trimmed();
  suggestButton_->setEnabled(busy_ == 0 && !word.isEmpty());
  // Hearing needs neither the dictionary nor an idle window, only some text in the pronunciation
  // box.
  hearButton_->setEnabled(!phonesBox_->text().trimmed().isEmpty());
  addButton_->setEnabled(ready);
  removeButton_->setEnabled(ready && !dictionary_->phonesOf(word).isEmpty());
  // A word already in the dictionary turns Add into Change. Both captions use Alt+A, so the
  // shortcut stays the same.
  addButton_->setText(ready && !dictionary_->phonesOf(word).isEmpty() ? QStringLiteral("Ch&ange Word")
                                                                       : QStringLiteral("&Add Word"));
  addButton_->setAccessibleName(controls::captionText(addButton_->text()));
}

void DictionaryEditor::say(const QString& text) {
  statusLabel_->setText(text);
  statusLabel_->setAccessibleDescription(text);
}

void DictionaryEditor::suggest() {
  core::handled(QStringLiteral("DictionaryEditor.Suggest"), [&] {
    const QString word = wordBox_->text().trimmed();
    if (word.isEmpty()) return say(QStringLiteral("Type the word first."));
    say(QStringLiteral("Asking the speech engine how \"%1\" is said...").arg(word));
    ++busy_;
    updateButtons();
    // espeak-ng runs on the synthesiser's worker: waited for off this thread.
    offThread<QString>(
        this, [word] { return agent::Pronunciation::phonesFor({word}).value(0); },
        [this, word](QString phones) {
          --busy_;
          if (phones.isEmpty()) {
            say(QStringLiteral("The speech engine has no pronunciation for \"%1\": type its sounds.").arg(word));
          } else {
            // The user may have typed on while the engine worked. If "cat" was asked for and the
            // box now says "dog", the pronunciation box is left alone and only the status shows
            // the suggestion.
            if (wordBox_->text().trimmed() == word) phonesBox_->setText(phones);
            say(QStringLiteral("Suggested: %1. Press Hear It to listen, change it if it is not how you say it, "
                               "then Add Word.")
                    .arg(phones));
          }
          updateButtons();
        });
  });
}

void DictionaryEditor::hear() {
  core::handled(QStringLiteral("DictionaryEditor.Hear"), [&] {
    QString normal, why;
    // The check needs a word, so "word" is passed when the box is empty. Only the checked sounds
    // in normal are spoken, so this text is not heard.
    const QString word = wordBox_->text().trimmed().isEmpty() ? QStringLiteral("word") : wordBox_->text().trimmed();
    if (!agent::UserDictionary::check(word, phonesBox_->text(), &normal, &why)) return say(why);
    // A second press replaces the first: the old job is cancelled and its sound dropped before
    // speaking_ changes, and the old timer then notices that its job is no longer current.
    if (speaking_) speaking_->cancelled = true;
    playback_.reset();
    speaking_ = agent::Synthesizer::instance().synthesizePhones(normal, QStringLiteral("en-us"));
    // Polled: the synthesiser's worker touches no Qt object.
    auto* poll = new QTimer(this);
    std::shared_ptr<agent::SynthJob> job = speaking_;
    // Shared between ticks of the timer. Empty means the sound has not started; when the timer is
    // deleted its handler lets go of this, which also ends the marking.
    auto playing = std::make_shared<std::unique_ptr<agent::OwnVoice::Playing>>();
    connect(poll, &QTimer::timeout, this, [this, poll, job, playing] {
      core::handled(QStringLiteral("DictionaryEditor.Hearing"), [&] {
        // Each tick takes one step: give up if another job took over, wait until synthesis is
        // done, start the sound once, then wait for it to finish.
        if (job != speaking_) return poll->deleteLater();
        if (!job->done) return;
        if (!*playing) {
          if (!job->result.ok) {
            poll->deleteLater();
            return say(job->result.error);
          }
          // Set only after a successful synthesis, so a failed one leaves the earlier count in
          // place.
          lastHeardSamples_ = job->result.samples.size();
          auto sound = std::make_shared<agent::PcmSound>();
          sound->samples = job->result.samples;
          sound->sampleRate = job->result.sampleRate;
          // The recognisers know the sound from the speakers for the program's own.
          *playing = std::make_unique<agent::OwnVoice::Playing>();
          // Playback starts after the own-voice marker exists, and the marker is dropped only once
          // playback has finished, so it covers the whole sound.
          playback_ = std::make_unique<agent::SoundPlayback>(sound, true);
          return;
        }
        if (playback_ && !playback_->finished()) return;
        playing->reset();
        poll->deleteLater();
      });
    });
    poll->start(20);
  });
}

void DictionaryEditor::addWord() {
  core::handled(QStringLiteral("DictionaryEditor.Add"), [&] {
    // Enter in the pronunciation box gets here even while the button is disabled. Refusing during
    // a save also keeps a second change from starting on a copy that lacks the first.
    if (!dictionary_ || busy_) return;
    // The change is made on a copy. A refused word or a failed save therefore leaves dictionary_
    // as it was.
    agent::UserDictionary changed = *dictionary_;
    QString why;
    const QString word = wordBox_->text().trimmed();
    // Looked up before the change, since it decides between the "now says" and "was added"
    // messages.
    const bool had = !dictionary_->phonesOf(word).isEmpty();
    if (!changed.set(wordBox_->text(), phonesBox_->text(), &why)) return say(why);
    save(std::move(changed),
         had ? QStringLiteral("\"%1\" now says %2.").arg(word, changed.phonesOf(word))
             : QStringLiteral("\"%1\" was added.").arg(word),
         word);
  });
}

void DictionaryEditor::removeWord() {
  core::handled(QStringLiteral("DictionaryEditor.Remove"), [&] {
    if (!dictionary_ || busy_) return;
    const QString word = wordBox_->text().trimmed();
    agent::UserDictionary changed = *dictionary_;
    if (!changed.remove(word)) return say(QStringLiteral("\"%1\" is not in your dictionary.").arg(word));
    // The empty last argument makes save clear both boxes and select no row once the word is gone.
    save(std::move(changed), QStringLiteral("\"%1\" was removed.").arg(word), QString());
  });
}

// Takes a finished copy, writes it in the background and adopts it only after the write succeeded.
// Callers check busy_ first, so saves do not overlap.
void DictionaryEditor::save(agent::UserDictionary changed, const QString& done, const QString& current) {
  ++busy_;
  updateButtons();
  say(QStringLiteral("Saving..."));
  // Shared so that the worker can write it and the completion handler can then adopt the same
  // object without another copy.
  auto dictionary = std::make_shared<agent::UserDictionary>(std::move(changed));
  const QString path = path_;
  offThread<QString>(
      this,
      [dictionary, path] {
        try {
          dictionary->save(path);
          return QString();
        } catch (const std::exception& e) {
          return QString::fromStdString(e.what());
        }
      },
      [this, dictionary, done, current](QString error) {
        --busy_;
        if (!error.isEmpty()) {
          // The boxes keep their text after a failure, so the user can try again without retyping.
          say(QStringLiteral("Nothing was changed: %1.").arg(error));
          updateButtons();
          return;
        }
        // Replaced before the notice, the list and the buttons, because all three read
        // dictionary_.
        dictionary_ = std::make_unique<agent::UserDictionary>(std::move(*dictionary));
        // Both recognisers listen with the words as they are now.
        agent::UserDictionaryNotice::published(path_, dictionary_->words());
        fillList(current);
        if (current.isEmpty()) {
          wordBox_->clear();
          phonesBox_->clear();
        }
        say(done);
        // Runs last, with busy_ lowered and the new words in place, so the caption and Remove
        // reflect the saved state.
        updateButtons();
      });
}

}  // namespace character
