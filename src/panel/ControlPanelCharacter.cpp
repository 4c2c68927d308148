// The Control Panel's tools that act on the character at once: the voice
// list, the size and position preview and their save, the animation preview,
// "Sing A Wave File", the greeting test and the listening tip picture.
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "agent/AgentError.h"
#include "agent/VoiceTable.h"
#include "character/MainWindow.h"
#include "core/AppState.h"
#include "controls/ChameleonButton.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"
#include "core/TextNumbers.h"
#include "panel/MainLink.h"
#include "panel/PanelSettings.h"
#include "panel/ControlPanel.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Service.h"

namespace panel {

namespace {

// Spoken by both previewSettings and saveSizeAndPosition when the typed size is refused.
const QString kSizeRange = QStringLiteral("Please select a valid rage for size between 2 and 200");

// The sentence each voice of the voice table says when it is chosen.
const char* const kSamples[] = {
    "Dont you understand the words coming out of my mouth.", "Can you feel the love in my voice.",
    "I am too sexy for this voice.", "This voice makes me sound like an american idol.",
    "Are we done playing with voices yet?", "Oh. You just had to wake me up!", "I see dead people.",
    "This is one of my many wierd voices I hear.", "Im tryin to sound sexy.", "I hope this voice pleases you baby.",
    "This Sounds good for a girl!", "This Sounds good for a guy!"};

// Gives the current character, showing it first if it is hidden so that what it says has a visible
// speaker. The result is empty when there is no character, so test it before use.
agent::CharacterPtr shownCharacter() {
  auto c = mainLink().character();
  if (c && !c->visible()) c->show();
  return c;
}

// A size the character can take: a number above 1 and at most 200.
std::optional<int> validSize(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !(v > 1 && v <= 200)) return std::nullopt;
  return core::CInt(v);
}

// A position the character can stand at: two whole numbers naming a point
// on one of the screens.
bool validPosition(const QString& x, const QString& y) {
  bool okX = false, okY = false;
  // toInt accepts whole numbers alone, so an empty box or "12.5" leaves its flag false.
  const int px = x.trimmed().toInt(&okX);
  const int py = y.trimmed().toInt(&okY);
  if (!okX || !okY) return false;
  // Negative coordinates can be valid, for instance with a second screen to the left of the
  // primary one. The test covers this single point, not the whole area the character takes up.
  return QGuiApplication::screenAt(QPoint(px, py)) != nullptr;
}

}  // namespace

// Stores the chosen row, switches the character to that voice and has it say the row's sample. The
// store comes before the switch, so the handler for a voice that is not installed must overwrite
// the stored row.
void ControlPanel::voiceChosen() {
  try {
    const auto& app = core::appState();
    // Selection changes during loading or a character reload are ignored, so they neither
    // overwrite the stored voice nor make the character speak.
    if (!app.PanelLoaded || !app.MainWindowLoaded || app.CharacterReload) return;
    const int row = voiceBox->currentIndex();
    auto c = mainLink().character();
    if (c) {
      c->stopAll(QStringLiteral("Speak"));
      c->stopAll(QStringLiteral("Play"));
    }
    // Written before the test for a character, so the choice is kept even when there is none to
    // speak it.
    writeSetup(QStringLiteral("voicetone"), QString::number(row));
    const auto& table = agent::voiceTable();
    // The row indexes both the voice table and kSamples, so it must lie inside both. With 12
    // samples, row 12 is unknown even if the table is longer, and so is -1, the combo box's value
    // for no selection.
    const bool known = row >= 0 && row < int(table.size()) && row < int(std::size(kSamples));
    if (!c) return;
    // An unknown row falls back to the table's first voice and then returns without a sample. This
    // relies on the table having at least one entry.
    c->setTtsModeId(table[known ? row : 0].modeId);
    if (!known) return;
    c->stopAll(QStringLiteral("Speak"));
    c->stopAll(QStringLiteral("Play"));
    c->speak(QString::fromUtf8(kSamples[row]));
  } catch (const agent::AgentError& e) {
    // Other agent errors end here without a message, and the row written above stays stored.
    if (e.number() != agent::err::TtsNotInstalled) return;
    // The voice is missing: the next start uses the first voice.
    platform::service<platform::Dialogs>().message(
        QStringLiteral("The voice you selected is not installed! Resetting to default voice, Kelmora will "
                       "automatically download your selected voices after ok is clicked. Kelmora will terminate "
                       "with an error!"),
        platform::kAppTitle, platform::Buttons::Ok, platform::Icon::Critical);
    // Replaces the row stored at the start of this call, which would otherwise select the missing
    // voice again at the next start.
    writeSetup(QStringLiteral("voicetone"), QStringLiteral("0"));
    platform::service<platform::Launcher>().openDocument(character::MainWindow::webSite() +
                                                          QStringLiteral("/activex/controls/agent2/lhttseng.exe"));
    QCoreApplication::processEvents();
    core::EndApp();
    core::HookRemove();
    // Must stay last: CloseAll ends the process, so the setting, the download and the other
    // shutdown steps have to come before it.
    core::CloseAll();
  } catch (...) {
    // Anything else ends the choice quietly.
  }
}

// Applies the typed position and size to the live character without storing anything;
// saveSizeAndPosition does the storing. The move comes first, so a refused size still leaves the
// character at the new position.
void ControlPanel::previewSettings() {
  core::handled(QStringLiteral("frmOptions.chameleonButton12_Click"), [&] {
    auto c = mainLink().character();
    if (!c) return;
    c->moveTo(core::CInt(characterPositionBoxes[0]->text()), core::CInt(characterPositionBoxes[1]->text()));
    // Focus goes back to the position box used last, as recorded by characterPositionFocused, with
    // its text selected so that the next typing replaces it.
    QLineEdit* box = characterPositionBoxes[static_cast<size_t>(lastPositionBox_)];
    box->setFocus();
    box->setSelection(0, static_cast<int>(box->text().size()));
    const QString size = characterSizeBox->text();
    // Tested before the conversion, so an empty box or a single blank gets the spoken range
    // instead of being passed to CDbl.
    if (size.isEmpty() || size == QLatin1String(" ")) {
      shownCharacter()->speak(kSizeRange);
      return;
    }
    const double v = core::CDbl(size);
    if (v > 1 && v <= 200) {
      // One number sets both sides: 100 makes the character 100 high and 100 wide.
      c->setHeight(core::CInt(v));
      c->setWidth(core::CInt(v));
    } else {
      shownCharacter()->speak(kSizeRange);
    }
  });
}

// Stored only when the character can use them: a size from 2 to 200 and a
// position on a screen (the start would otherwise have to put them right).
void ControlPanel::saveSizeAndPosition() {
  core::handled(QStringLiteral("frmOptions.chameleonButton13_Click"), [&] {
    if (!validSize(characterSizeBox->text())) {
      if (auto c = shownCharacter()) c->speak(kSizeRange);
      return;
    }
    if (!validPosition(characterPositionBoxes[0]->text(), characterPositionBoxes[1]->text())) {
      platform::service<platform::Dialogs>().message(
          QStringLiteral("Size and position not saved: the position %1, %2 is not on the screen.")
              .arg(characterPositionBoxes[0]->text(), characterPositionBoxes[1]->text()),
          platform::kAppTitle, platform::Buttons::Ok, platform::Icon::Exclamation);
      return;
    }
    // Nothing is written until both checks have passed, so a refused size or position leaves all
    // three stored values alone. The text is trimmed as the checks trimmed it: " 100 " is stored
    // as "100".
    writeSetup(QStringLiteral("xxpos"), characterPositionBoxes[0]->text().trimmed());
    writeSetup(QStringLiteral("yypos"), characterPositionBoxes[1]->text().trimmed());
    writeSetup(QStringLiteral("size"), characterSizeBox->text().trimmed());
  });
}

void ControlPanel::characterPositionChanged(int Index) {
  core::handled(QStringLiteral("frmOptions.CharPosn_Change(Index)"), [&] { return core::Args::single(Index); }, [&] {
    // Preview needs both coordinates. The Enter handler in connectCharacterTools reads these same
    // two button states, so emptying either box turns off Enter as well as the button.
    const bool both = !characterPositionBoxes[0]->text().isEmpty() && !characterPositionBoxes[1]->text().isEmpty();
    previewSettingsButton->setEnabled(both);
    previewSettingsButton->setDisplayAsDefault(both);
    // The converted value is dropped; the call is here for its check alone. It runs after the
    // button update, so text that does not convert still leaves the button in the right state.
    if (Index >= 0 && Index < 2) core::CLng(characterPositionBoxes[Index]->text());  // must read as a whole number
  });
}

// Called from eventFilter when a position box gains focus. Index must be 0 or 1, since it is used
// unchecked here and later by previewSettings through lastPositionBox_.
void ControlPanel::characterPositionFocused(int Index) {
  previewSettingsButton->setDisplayAsDefault(true);
  QLineEdit* box = characterPositionBoxes[static_cast<size_t>(Index)];
  box->setSelection(0, static_cast<int>(box->text().size()));
  lastPositionBox_ = Index;
}

void ControlPanel::previewAnimation() {
  core::handled(QStringLiteral("frmOptions.ActAgentctCom_Click"), [&] {
    auto c = mainLink().character();
    if (!c) return;
    const QString name = animationPreviewBox->currentText();
    if (name.isEmpty()) {
      c->play(QStringLiteral("Think"));
      c->speak(QStringLiteral("You did not ask me to do anything."));
      return;
    }
    // Whatever the character is doing is stopped first, so the picked animation does not have to
    // wait behind it.
    c->stop();
    c->play(name);
  });
}

// The character sings a wave file: its sound plays through the default
// output while the character's mouth moves with it.
void ControlPanel::singWaveFile() {
  core::handled(QStringLiteral("frmOptions.Command18_Click"), [&] {
    auto c = shownCharacter();
    if (!c) return;
    c->stopAll(QStringLiteral("Speak"));
    c->stopAll(QStringLiteral("Play"));
    // Spoken before the file dialog opens, so the request accompanies the dialog.
    c->speak(QStringLiteral("Please select a file for ") + c->name() + QStringLiteral(" to sing."));
    const QString file = platform::service<platform::Dialogs>().openFile(
        QStringLiteral("Open File"), fileDialog.InitDir, QStringLiteral("Wav Files (*.wav)"));
    // Cancelled: nothing to sing.
    if (file.isEmpty()) return;
    fileDialog.FileName = file;
    // The character is fetched afresh because it may have been hidden or replaced while the dialog
    // was open.
    if (auto again = shownCharacter()) again->speak(QStringLiteral("[Wave File]"), file);
  });
}

void ControlPanel::testGreeting() {
  core::handled(QStringLiteral("frmOptions.Command5_Click"), [&] {
    // The leading blank means the text handed to speak is never empty, even when the greeting box
    // is.
    if (auto c = shownCharacter()) c->speak(QStringLiteral(" ") + greetingBox->text());
  });
}

void ControlPanel::startListening() {
  core::handled(QStringLiteral("frmOptions.Picture1_Click"), [&] {
    if (auto c = mainLink().character()) c->listen(true);
  });
}

// Each branch acts on the event and then falls through to the base class, whose filter returns
// false, so the watched widget still handles the event itself.
bool ControlPanel::eventFilter(QObject* watched, QEvent* event) {
  for (int i = 0; i < 2; ++i)
    if (watched == characterPositionBoxes[static_cast<size_t>(i)] && event->type() == QEvent::FocusIn)
      core::guardEvent(QStringLiteral("frmOptions.CharPosn_GotFocus(Index)"), [&] { characterPositionFocused(i); });
  if (watched == favouritesTree && event->type() == QEvent::KeyPress) {
    // Keys such as Shift or the arrows give no text and are skipped. A key that gives one
    // character is passed on as its code, so "a" arrives as 97.
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() == 1)
      core::guardEvent(QStringLiteral("frmOptions.TreeView1_KeyPress(KeyAscii)"),
                       [&] { favouritesKeyPressed(text.at(0).unicode()); });
  }
  if (watched == listenPicture && event->type() == QEvent::MouseButtonRelease)
    core::guardEvent(QStringLiteral("frmOptions.Picture1_Click"), [&] { startListening(); });
  // The cartoon page's links: a release over the link clicks it.
  if ((watched == uploadScriptLink || watched == downloadScriptsLink) && event->type() == QEvent::MouseButtonRelease) {
    // The cast holds because watched has just been compared with the two link labels.
    auto* label = static_cast<QLabel*>(watched);
    // Qt sends the release to the label that was pressed even if the pointer has since left it, so
    // dragging off the link before letting go cancels the click. Both the position and rect() are
    // in the label's own coordinates.
    if (label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      if (watched == uploadScriptLink) uploadCartoonScript();
      else downloadCartoonScripts();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Call once, after the panel's widgets exist: a second call would connect every signal again, and
// one click would then run its handler twice.
void ControlPanel::connectCharacterTools() {
  for (QLineEdit* box : characterPositionBoxes) {
    box->installEventFilter(this);
    // Enter presses "Preview Settings" while it is the default button.
    connect(box, &QLineEdit::returnPressed, this, core::guardedSlot(QStringLiteral("frmOptions.CharPosn_KeyPress"), [this] {
              if (previewSettingsButton->isEnabled() && previewSettingsButton->displayAsDefault()) previewSettings();
            }));
  }
  listenPicture->installEventFilter(this);
  connect(previewSettingsButton, &controls::ChameleonButton::Click, this,
          core::guardedSlot(QStringLiteral("frmOptions.chameleonButton12_Click"), this,
                            &ControlPanel::previewSettings));
  connect(savePositionButton, &controls::ChameleonButton::Click, this,
          core::guardedSlot(QStringLiteral("frmOptions.chameleonButton13_Click"), this,
                            &ControlPanel::saveSizeAndPosition));
  // A pick from the list, not a text set by code, plays the animation.
  connect(animationPreviewBox, &QComboBox::activated, this,
          core::guardedSlot(QStringLiteral("frmOptions.ActAgentctCom_Click"), [this](int) { previewAnimation(); }));
  // The lambda drops the checked flag that clicked carries, which singWaveFile does not take.
  connect(singWaveButton, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command18_Click"), [this] { singWaveFile(); }));
  connect(testGreetingButton, &QPushButton::clicked, this,
          core::guardedSlot(QStringLiteral("frmOptions.Command5_Click"), [this] { testGreeting(); }));
}

}  // namespace panel
