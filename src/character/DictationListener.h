#pragma once
// DictationListener: the dictation window's recogniser. It turns everything the
// user says into text (agent::DictationRecognizer) and hands each phrase to
// the window as one phraseRecognized signal, on the user-interface thread.
//
// Seam: setFactory() gives new objects another recogniser (tests inject the
// recognised text through a double).
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "agent/DictationRecognizer.h"

namespace character {

class DictationListener : public QObject {
  Q_OBJECT
 public:
  explicit DictationListener(QObject* parent = nullptr);
  ~DictationListener() override;

  // Starts (or goes on with) dictation recognition. A recogniser that cannot
  // start (no model, no sound input) raises an error for the caller.
  void startRecognition();
  // Stops recognition; never fails, and does nothing when stopped.
  void stopRecognition();
  bool recognising() const;

  // Words imported into the user dictionary reach a running recogniser.
  void addWords(const agent::LexiconWords& words);

  // The options the recogniser was made with: the user's Dictation Speech
  // Options as they were at the start of the session. A start after they
  // changed, while stopped, makes a new recogniser with the new ones.
  const agent::DictationOptions& optionsInUse() const { return inUse_; }

  using Factory = std::function<std::unique_ptr<agent::DictationRecognizer>()>;
  // Tests: the recogniser new objects use (null: the real one, with the
  // program folder's user dictionary).
  static void setFactory(Factory factory);

 signals:
  void phraseRecognized(const QString& strRecognizedText);
  // The sound input failed while recognising.
  void recognitionFailed(const QString& reason);

 private:
  std::unique_ptr<agent::DictationRecognizer> recognizer_;
  agent::DictationOptions inUse_;
};

}  // namespace character
