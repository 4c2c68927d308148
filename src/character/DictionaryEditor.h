#pragma once
// Add / Remove Dictionary Words ("Kelmora Dictionary"): the user's own
// dictionary (userwords.lex) as a list of words with their pronunciations.
// The user types a word, takes the pronunciation espeak-ng suggests or types
// another, hears it spoken, and adds it; a word picked in the list can be
// changed or removed. Both recognisers (commands and dictation) use the
// change at once. A word or pronunciation that cannot be used is refused
// with the reason and changes nothing; lines of a damaged file are kept.
#include <QDialog>
#include <QString>
#include <memory>

#include "agent/UserDictionary.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace agent {
class SoundPlayback;
struct SynthJob;
}  // namespace agent

namespace character {

class DictionaryEditor : public QDialog {
  Q_OBJECT
 public:
  // `path`: the dictionary file (the user's userwords.lex).
  DictionaryEditor(const QString& title, const QString& path, QWidget* owner = nullptr);
  ~DictionaryEditor() override;

  // Opens the editor of the user's dictionary (or brings an open one
  // forward) and returns at once.
  static void open(const QString& title, QWidget* owner = nullptr);

  // What the window shows and does, for tests and assistive tools alike.
  QListWidget* wordList() const { return wordList_; }
  QLineEdit* wordBox() const { return wordBox_; }
  QLineEdit* phonesBox() const { return phonesBox_; }
  QLabel* statusLabel() const { return statusLabel_; }
  // No file work or suggestion is under way.
  bool idle() const { return busy_ == 0; }
  // Samples of the last pronunciation heard (0 before any).
  size_t lastHeardSamples() const { return lastHeardSamples_; }

  void suggest();
  void hear();
  void addWord();
  void removeWord();

 private:
  void loaded(std::shared_ptr<agent::UserDictionary> dictionary, const QString& error);
  void fillList(const QString& current = {});
  void wordPicked();
  // Writes `changed` off the window's thread; on success it is the
  // dictionary and the recognisers are told, else the old one stays.
  void save(agent::UserDictionary changed, const QString& done, const QString& current);
  void updateButtons();
  void say(const QString& text);

  QString path_;
  std::unique_ptr<agent::UserDictionary> dictionary_;  // null until read (or when it cannot be)
  int busy_ = 0;
  size_t lastHeardSamples_ = 0;
  std::shared_ptr<agent::SynthJob> speaking_;
  std::unique_ptr<agent::SoundPlayback> playback_;

  QListWidget* wordList_ = nullptr;
  QLineEdit* wordBox_ = nullptr;
  QLineEdit* phonesBox_ = nullptr;
  QPushButton* suggestButton_ = nullptr;
  QPushButton* hearButton_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* removeButton_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QLabel* problemsLabel_ = nullptr;
};

}  // namespace character
