// The Speech and Sound Options window: loads the character's stored voice,
// volume, speed and pitch, lets the user try and change them, and stores
// them for this user.
#include "character/SpeechOptionsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "agent/SoundOutput.h"
#include "agent/VoiceTable.h"
#include "character/MainWindow.h"
#include "controls/Accessibility.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "platform/IniFile.h"

namespace character {

namespace {

// One number of the options: its settings key, its range and its default.
struct NumberOption {
  // The entry in the [Setup] section, used when reading; store() writes the same keys spelled out,
  // so a changed key has to be changed there too.
  const char* key;
  const char* caption;
  // Both limits are inclusive, for stored values as well as typed ones.
  int low;
  int high;
  // A pointer to member, so that the same loop can read, show and check each number without a
  // branch per setting.
  int agent::SpeechSettings::*field;
};

// The order matters: the constructor and chosen() pair these rows by index with the volume, speed
// and pitch boxes.
const NumberOption kNumbers[] = {
    {"DVOLUME", "Vol&ume (1 to 65535)", 1, 65535, &agent::SpeechSettings::volume},
    {"DSPEED", "&Speed (50 to 250 words a minute)", 50, 250, &agent::SpeechSettings::speed},
    {"DPITCH", "&Pitch (50 to 400 Hz)", 50, 400, &agent::SpeechSettings::pitch},
};

const QString kSample = QStringLiteral("This is a sample voice.");

QString settingsPath() { return core::appState().SettingsPath; }

// Null when there is no main window or it holds no character. Callers look it up afresh each time
// and test it, because the dialog can be used without a character.
agent::CharacterPtr theCharacter() {
  MainWindow* w = mainWindow();
  return w ? w->AgentCharacter : nullptr;
}

}  // namespace

SpeechOptions readSpeechOptions(const QString& path) {
  SpeechOptions o;
  // All the values are read from one snapshot of the file.
  const platform::IniFile::Snapshot ini = platform::IniFile(path).snapshot();
  bool ok = false;
  const int row = ini.read(QStringLiteral("Setup"), QStringLiteral("voicetone")).trimmed().toInt(&ok);
  // The row is later used with at() on the voice table, so a number outside the table is ignored
  // and row 0 stays.
  if (ok && row >= 0 && row < int(agent::voiceTable().size())) o.voiceRow = row;
  for (const NumberOption& n : kNumbers) {
    const int v = ini.read(QStringLiteral("Setup"), QLatin1String(n.key)).trimmed().toInt(&ok);
    // A rejected value leaves the field's own default in place: a DSPEED of 300 is above 250, so
    // the default speed is kept rather than 250.
    if (ok && v >= n.low && v <= n.high) o.speech.*n.field = v;
  }
  const QString output = ini.read(QStringLiteral("Setup"), QStringLiteral("SpeechOutput")).trimmed();
  // A missing entry is told apart from an empty one, though both end as "", the server's default
  // output.
  if (output != platform::IniFile::NotFound) o.output = output;
  return o;
}

SpeechOptionsDialog::SpeechOptionsDialog(const QString& title, QWidget* owner)
    : SpeechSettingsDialog(QStringLiteral("SpeechOptionsDialog"), title, owner) {
  stored_ = readSpeechOptions(settingsPath());
  // Taken before Test can change the voice, so that reject() can put it back. It stays empty when
  // there is no character.
  if (agent::CharacterPtr c = theCharacter()) originalModeId_ = c->ttsModeId();

  voiceBox_ = new QComboBox(this);
  // Items are added in table order, so the box's index is the voice row that gets stored.
  for (const agent::VoiceRow& row : agent::voiceTable()) voiceBox_->addItem(row.listText);
  voiceBox_->setCurrentIndex(stored_.voiceRow);
  addLabelled(QStringLiteral("&Voice"), voiceBox_, QStringLiteral("voiceBox"));

  QLineEdit** boxes[] = {&volumeBox_, &speedBox_, &pitchBox_};
  const char* names[] = {"volumeBox", "speedBox", "pitchBox"};
  for (int i = 0; i < 3; ++i) {
    const NumberOption& n = kNumbers[i];
    *boxes[i] = addNumber(QString::fromLatin1(n.caption), QString::fromLatin1(names[i]), stored_.speech.*n.field,
                          n.low, n.high);
  }

  outputBox_ = new QComboBox(this);
  // Item 0 carries an empty name as its data, which stands for the default output. outputsListed()
  // relies on it being first and never removes it.
  outputBox_->addItem(QStringLiteral("The desktop's default output"), QString());
  if (!stored_.output.isEmpty()) {
    outputBox_->addItem(stored_.output, stored_.output);  // until the list is in
    outputBox_->setCurrentIndex(1);
  }
  addLabelled(QStringLiteral("Speech &output"), outputBox_, QStringLiteral("outputBox"));
  inputBox_ = new QComboBox(this);
  inputBox_->addItem(QStringLiteral("Looking for microphones..."));
  // The disabled state also carries meaning: accept() takes it as no microphone to change, which
  // covers a list that is still awaited, empty or failed.
  inputBox_->setEnabled(false);
  addLabelled(QStringLiteral("&Microphone"), inputBox_, QStringLiteral("inputBox"));
  sources_ = new SoundSources(this);
  connect(sources_, &SoundSources::listed, this, &SpeechOptionsDialog::inputsListed);
  connect(sources_, &SoundSources::outputsListed, this, &SpeechOptionsDialog::outputsListed);
  // The two requests run side by side and may be answered in either order; each answer fills only
  // its own box.
  sources_->list();
  sources_->listOutputs();

  buttons_ = addButtons();
  QPushButton* testButton = buttons_->addButton(QStringLiteral("&Test"), QDialogButtonBox::ActionRole);
  testButton->setObjectName(QStringLiteral("testButton"));
  testButton->setAccessibleName(QStringLiteral("Test"));
  connect(testButton, &QPushButton::clicked, this, [this] {
    core::handled(QStringLiteral("SpeechOptions.Test"), [&] { test(); });
  });
}

// One slot serves the whole program. When a dialog is already open, it is only brought forward and
// the new title and owner are not used.
void SpeechOptionsDialog::open(const QString& title, QWidget* owner) {
  static QPointer<SpeechOptionsDialog> slot;
  showOne(slot, [&] { return new SpeechOptionsDialog(title, owner); });
}

void SpeechOptionsDialog::outputsListed(const std::vector<SoundSource>& outputs, const QString& error) {
  if (!error.isEmpty()) return;  // the default output, and the stored one, stay offered
  // Read before the items are removed, and from the box rather than from stored_, so a choice made
  // while the list was on its way survives.
  const QString current = outputBox_->currentData().toString();
  while (outputBox_->count() > 1) outputBox_->removeItem(1);
  for (const SoundSource& s : outputs) outputBox_->addItem(s.description, s.name);
  // An empty name finds item 0, so the default output stays selected.
  const int at = outputBox_->findData(current);
  if (at >= 0) {
    outputBox_->setCurrentIndex(at);
  } else {  // stored, but not there now: kept on offer
    outputBox_->addItem(current, current);
    outputBox_->setCurrentIndex(outputBox_->count() - 1);
  }
}

void SpeechOptionsDialog::inputsListed(const std::vector<SoundSource>& sources, const QString& defaultSource,
                                       const QString& error) {
  // Removes the "Looking for microphones..." line. The message added below on failure has no data
  // and the box stays disabled, so it cannot be taken for an input.
  inputBox_->clear();
  if (!error.isEmpty() || sources.empty()) {
    inputBox_->addItem(error.isEmpty() ? QStringLiteral("No microphone found") : error);
    return;
  }
  // Kept so that accept() can tell whether the user picked a different input.
  defaultInput_ = defaultSource;
  for (const SoundSource& s : sources) {
    inputBox_->addItem(s.description, s.name);
    if (s.name == defaultSource) inputBox_->setCurrentIndex(inputBox_->count() - 1);
  }
  inputBox_->setEnabled(true);
}

std::optional<SpeechOptions> SpeechOptionsDialog::chosen() {
  // Starting from the stored options keeps any field that has no box in this dialog.
  SpeechOptions o = stored_;
  o.voiceRow = voiceBox_->currentIndex();
  o.output = outputBox_->currentData().toString();
  const QLineEdit* boxes[] = {volumeBox_, speedBox_, pitchBox_};
  for (int i = 0; i < 3; ++i) {
    const NumberOption& n = kNumbers[i];
    // The message begins with the first word of the caption, so the range in brackets is not
    // repeated in front of the sentence.
    const auto v = numberIn(boxes[i], n.low, n.high,
                            QStringLiteral("%1 must be a whole number from %2 to %3.")
                                .arg(controls::captionText(QString::fromLatin1(n.caption)).section(u' ', 0, 0))
                                .arg(n.low)
                                .arg(n.high));
    // Stops at the first box that fails, so one problem is shown at a time, and callers get
    // nothing to try or store.
    if (!v) return std::nullopt;
    o.speech.*n.field = *v;
  }
  clearProblem();
  return o;
}

void SpeechOptionsDialog::test() {
  const std::optional<SpeechOptions> o = chosen();
  agent::CharacterPtr c = theCharacter();
  if (!o || !c) return;
  // This changes the voice of the live character, not of a copy, which is why reject() has to
  // restore it.
  c->setTtsModeId(agent::voiceTable().at(o->voiceRow).modeId);
  // Earlier speech is stopped first, so that pressing Test again plays the new choice instead of
  // waiting behind the last sample.
  c->stopAll(QStringLiteral("Speak"));
  // Volume, speed and pitch travel as tags in front of this one sentence. The character's speech
  // defaults are changed only in store(), so Cancel has just the voice to undo.
  c->speak(agent::speechTagPrefix(QString::number(o->speech.volume), QString::number(o->speech.speed),
                                  QString::number(o->speech.pitch), QStringLiteral("Normal")) +
           kSample);
}

void SpeechOptionsDialog::accept() {
  core::handled(QStringLiteral("SpeechOptions.OK"), [&] {
    const std::optional<SpeechOptions> o = chosen();
    if (!o) return;
    const QString input = inputBox_->isEnabled() ? inputBox_->currentData().toString() : QString();
    // Nothing to change at the sound server, so the options are stored and the dialog closes
    // straight away.
    if (input.isEmpty() || input == defaultInput_) {
      store(*o);
      return;
    }
    // The microphone first: the window waits for the sound server's answer
    // (never the program), and stays open with the reason when it fails.
    buttons_->setEnabled(false);
    setProblem(QStringLiteral("Changing the microphone..."));
    // A separate object from sources_, so its done() can only answer this change. The options are
    // copied into the handler because accept() has returned by the time the answer comes.
    auto* change = new SoundSources(this);
    connect(change, &SoundSources::done, this, [this, change, o = *o](bool ok, const QString& why) {
      change->deleteLater();
      // Enabled again on success and failure alike; after a failure the user can pick another
      // microphone or cancel, and nothing has been stored.
      buttons_->setEnabled(true);
      if (!ok) {
        setProblem(QStringLiteral("The microphone could not be changed: %1").arg(why));
        return;
      }
      // Wrapped again because this runs later, from the signal, outside the handled() call around
      // accept().
      core::handled(QStringLiteral("SpeechOptions.OK"), [&] { store(o); });
    });
    change->setDefault(input);
  });
}

// Reached only with options that passed chosen() and, where a new microphone was picked, after the
// server accepted it.
void SpeechOptionsDialog::store(const SpeechOptions& o) {
  clearProblem();
  platform::IniFile(settingsPath())
      .apply({{QStringLiteral("Setup"), QStringLiteral("voicetone"), QString::number(o.voiceRow)},
              {QStringLiteral("Setup"), QStringLiteral("DVOLUME"), QString::number(o.speech.volume)},
              {QStringLiteral("Setup"), QStringLiteral("DSPEED"), QString::number(o.speech.speed)},
              {QStringLiteral("Setup"), QStringLiteral("DPITCH"), QString::number(o.speech.pitch)},
              {QStringLiteral("Setup"), QStringLiteral("SpeechOutput"), o.output}});
  // Applies the output to the running program; the settings file alone would only take effect when
  // it is next read.
  agent::setOutputDevice(o.output);
  // The main window's speech options show the same values (it stores them
  // again when the program ends).
  if (MainWindow* w = mainWindow()) {
    w->volumeSlider->setValue(o.speech.volume);
    w->speedSlider->setValue(o.speech.speed);
    w->pitchSlider->setValue(o.speech.pitch);
  }
  if (agent::CharacterPtr c = theCharacter()) {
    // Set even if Test already tried this voice, since the user may have chosen another one after
    // the test or never pressed it.
    c->setTtsModeId(agent::voiceTable().at(o.voiceRow).modeId);
    c->setSpeechDefaults(o.speech);
  }
  // The base class's accept() closes the dialog; calling this class's own would start the whole
  // check and store again.
  QDialog::accept();
}

void SpeechOptionsDialog::reject() {
  core::handled(QStringLiteral("SpeechOptions.Cancel"), [&] {
    agent::CharacterPtr c = theCharacter();
    // Only a voice that differs from the remembered one is set back, so cancelling without a test
    // leaves the character alone.
    if (c && !originalModeId_.isEmpty() && c->ttsModeId() != originalModeId_) c->setTtsModeId(originalModeId_);
  });
  QDialog::reject();
}

}  // namespace character
