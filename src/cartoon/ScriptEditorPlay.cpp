// Playing a cartoon script: Play and Stop in the window, and the player mode
// that plays the script named on the command line with the window hidden.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>
#include <limits>

#include "cartoon/ScriptEditorWindow.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace cartoon {

namespace {

// A speech that says nothing and raises the bookmark when the character's
// queue reaches it.
const QString kBookmarkSpeech = QStringLiteral("\\Mrk=99\\");

// Animations that do not end by themselves: nobody waits for a bookmark
// behind them.
bool isLoopingAnimation(const QString& name) {
  // The comparison is exact, case included: "Processing" is found here, while "processing" counts
  // as an animation that ends and is waited for.
  static const QStringList looping{QStringLiteral("Hearing_1"), QStringLiteral("Hearing_2"),
                                   QStringLiteral("Hearing_3"), QStringLiteral("Processing"),
                                   QStringLiteral("Process"),   QStringLiteral("WriteContinued"),
                                   QStringLiteral("Write")};
  return looping.contains(name);
}

// Counted from the moment the looping animation is queued; after it characterAction queues
// RestPose so that the loop does not hold the character.
constexpr double kLoopingPauseSeconds = 4;
constexpr double kClosingPauseSeconds = 2;


// Raised by characterAction for a step it cannot carry out. It travels as a std::exception, so
// guard shows it behind the word "Play" and player mode adds the script path and step number.
class StepError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

std::optional<std::pair<int, int>> parsePoint(const QString& action) {
  // The anchors make the whole text count, so "100, 40" gives 100 and 40 while "100, 40 px" gives
  // nothing.
  static const QRegularExpression point(QStringLiteral("^\\s*([+-]?\\d+)\\s*,\\s*([+-]?\\d+)\\s*$"));
  const QRegularExpressionMatch m = point.match(action);
  if (!m.hasMatch()) return std::nullopt;
  bool okX = false, okY = false;
  const int x = m.captured(1).toInt(&okX);
  const int y = m.captured(2).toInt(&okY);
  // toInt already fails on numbers beyond int; this narrows the range to 16 bits, so "32767, 0" is
  // accepted and "32768, 0" is not.
  auto fits = [](int v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); };
  if (!okX || !okY || !fits(x) || !fits(y)) return std::nullopt;
  return std::make_pair(x, y);
}

double pauseSeconds(const QString& action) {
  static const QRegularExpression number(QStringLiteral("^\\s*(\\d*(?:\\.\\d*)?)"));
  const QString digits = number.match(action).captured(1);
  bool ok = false;
  const double v = digits.toDouble(&ok);
  return ok ? v : 0;
}

void ScriptEditorWindow::connectHost() {
  connect(&host_, &agent::Host::bookmark, this, [this](const QString&, int) { BookmarkHit = true; });
  connect(&host_, &agent::Host::balloonHide, this, [this](const QString&) { SpeechDone = true; });
  connect(&host_, &agent::Host::idleStart, this, [this](const QString&) { SpeechDone = true; });
  // Runs under guard because an exception must not escape from a slot into Qt's event loop.
  connect(&host_, &agent::Host::dragComplete, this,
          [this](const QString& id, int, int, int, int) { guard("DragComplete", [&] { positionToBoxes(id); }); });
}

void ScriptEditorWindow::positionToBoxes(const QString& characterId) {
  // Pairs each id given in loadCharacters with its first position box; the top goes in the box
  // after it. A drag of Merlin ("Character2") fills boxes 2 and 3.
  const std::pair<const char*, size_t> boxes[] = {{"Character3", 0}, {"Character2", 2}, {"Character", 4}};
  for (const auto& [id, first] : boxes) {
    if (characterId != QLatin1String(id)) continue;
    const agent::CharacterPtr c = host_.character(characterId);
    if (!c) return;
    positionBoxes[first]->setText(QString::number(c->left()));
    positionBoxes[first + 1]->setText(QString::number(c->top()));
  }
}

void ScriptEditorWindow::pumpUntil(const std::function<bool()>& done, qint64 limitMs) {
  // A condition that already holds returns at once, without handling any events.
  if (done()) return;
  QElapsedTimer since;
  since.start();
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(10);
  // The nested loop keeps the window alive while done is polled every 10 ms, so a wait can end
  // slightly after its condition or limit is reached. The handler uses locals by reference, which
  // is sound because loop.exec() returns before they go away.
  connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done() || since.elapsed() >= limitMs) loop.quit();
  });
  tick.start();
  loop.exec();
}

void ScriptEditorWindow::Pause(double seconds) {
  // Written as a negation so that NaN is turned away together with zero and negative values.
  if (!(seconds > 0)) return;
  // The cap keeps the conversion within qint64, and 0.5 rounds to the nearest millisecond: 0.0126
  // seconds becomes 13 ms.
  const qint64 ms = seconds > 1e7 ? qint64(1e10) : qint64(seconds * 1000 + 0.5);
  // StopRequested stays set after a stop until the next playback clears it, so outside a playback
  // it must not cut a pause short.
  pumpUntil([this] { return playing_ > 0 && StopRequested; }, ms);
}

void ScriptEditorWindow::waitForSpeech(const agent::CharacterPtr& c, const agent::RequestPtr& speech, qint64 limitMs) {
  // The end of a speech is the speaker's own: its speech request done, or
  // the speaker idling (nothing left in its queue). Another character's
  // balloon closing or idling does not cut the sentence short.
  bool idle = false;
  const QString speaker = c->id();
  // The handler writes to locals of this function, so it has to be disconnected before the
  // function returns.
  const QMetaObject::Connection idling = connect(&host_, &agent::Host::idleStart, this, [&](const QString& id) {
    if (id == speaker) idle = true;
  });
  pumpUntil([&] { return StopRequested || (speech && speech->done()) || idle; }, limitMs);
  disconnect(idling);
}

void ScriptEditorWindow::waitFor(const bool& flag, int limitMs) {
  // The step goes on when the awaited event has not come within the limit.
  pumpUntil([&] { return flag || StopRequested; }, limitMs);
}

void ScriptEditorWindow::DirectorAction() {
  // stepCount covers all three lists, so a row that passes this check has an item in each of them.
  if (currentRow_ < 0 || currentRow_ >= stepCount()) return;
  // A pause of "9999" is cut to 3600 with the default longestPauseSeconds.
  Pause(std::min(pauseSeconds(ActionList->item(currentRow_)->text()), longestPauseSeconds));
}

void ScriptEditorWindow::GenieAction() { characterAction(GenieChar); }
void ScriptEditorWindow::MerlinAction() { characterAction(MerlinChar); }
void ScriptEditorWindow::PeedyAction() { characterAction(PeedyChar); }

void ScriptEditorWindow::characterAction(const agent::CharacterPtr& c) {
  // A character that is not loaded makes its step a no-op; the playback moves on to the next one.
  if (!c || currentRow_ < 0 || currentRow_ >= stepCount()) return;
  const QString action = ActionList->item(currentRow_)->text();
  const QString event = EventList->item(currentRow_)->text();
  if (action == u"Hide") {
    c->hide();
    return;
  }
  // Shows the character and waits until everything queued before is done.
  auto showAndWait = [&] {
    c->show();
    c->speak(kBookmarkSpeech);
    // Cleared just before the wait, so a bookmark from an earlier step cannot end this one.
    BookmarkHit = false;
    waitFor(BookmarkHit, bookmarkWaitMs);
  };
  if (action == u"Show") {
    showAndWait();
    return;
  }
  if (event == u"MoveToPoint") {
    // Checked before moveTo, so a malformed position fails the step without moving the character.
    const auto point = parsePoint(action);
    if (!point)
      throw StepError(QStringLiteral("\"%1\" is not a screen position: a MoveToPoint step needs two whole numbers "
                                     "separated by a comma, such as 100, 40.")
                          .arg(action)
                          .toStdString());
    c->moveTo(point->first, point->second);
    showAndWait();
    return;
  }
  if (event == u"Speak") {
    c->stop();
    c->show();
    const agent::RequestPtr speech = c->speak(action);
    SpeechDone = false;
    // The limit grows with the text: by default 20 characters allow 60000 + 20 * 150 = 63000 ms.
    // The length counts up to 100000 characters, which bounds the wait.
    waitForSpeech(c, speech, speechWaitMs + qint64(speechWaitPerCharMs) * std::min<qsizetype>(action.size(), 100000));
    return;
  }
  c->show();
  c->play(action);
  c->speak(kBookmarkSpeech);
  BookmarkHit = false;
  // The wait is by time here, since a bookmark queued behind a loop may not be reached.
  if (isLoopingAnimation(action)) {
    Pause(kLoopingPauseSeconds);
    c->play(QStringLiteral("RestPose"));
    return;
  }
  waitFor(BookmarkHit, bookmarkWaitMs);
}

void ScriptEditorWindow::playSteps(Mode mode) {
  if (stepCount() == 0) return;
  // Cleared only once there is something to play; a leftover request would otherwise end the first
  // wait at once.
  StopRequested = false;
  // A count rather than a flag, because Play can be pressed again from the event loop of a running
  // playback. Leave takes it back on every way out, exceptions included.
  ++playing_;
  struct Leave {
    int& n;
    ~Leave() { --n; }
  } leave{playing_};
  showStepLists(false);
  if (mode == Mode::Editor) showMinimized();
  // The lists are read afresh at every step: New, DEL and Open stay usable
  // while a script plays.
  for (int i = 0; i < stepCount(); ++i) {
    // The action methods read their step from this row, and playCommandLineScript uses it to name
    // the step that failed.
    currentRow_ = i;
    for (QListWidget* l : {CharList, EventList, ActionList}) l->setCurrentRow(i);
    const QString who = CharList->item(i)->text();
    // A name that matches none of the branches is passed over without an error.
    if (who == u"Director") {
      DirectorAction();
    } else if (who == u"Genie") {
      if (GenieChar) GenieChar->stop();
      GenieAction();
    } else if (who == u"Merlin") {
      if (MerlinChar) MerlinChar->stop();
      MerlinAction();
    } else if (who == u"Peedy") {
      if (PeedyChar) PeedyChar->stop();
      PeedyAction();
    }
    // A stop leaves without restoring the lists here, since stop() shows them itself.
    if (StopRequested) return;
  }
  Pause(kClosingPauseSeconds);
  if (StopRequested) return;
  showStepLists(true);
  if (mode == Mode::Editor) showNormal();
}

void ScriptEditorWindow::playScript() {
  guard("Play", [&] {
    try {
      playSteps(Mode::Editor);
    } catch (...) {
      // The window comes back with the script when a step fails.
      showStepLists(true);
      showNormal();
      // Thrown on so that guard can report the failure after the window is back.
      throw;
    }
  });
}

void ScriptEditorWindow::stop() {
  // Set before anything that may throw, so the waits of a running playback end even if a character
  // call fails.
  StopRequested = true;
  try {
    // With no steps listed, only Peedy's Speak and Play requests are stopped; nobody is hidden and
    // the lists stay as they are.
    if (stepCount() == 0) {
      if (PeedyChar) {
        PeedyChar->stopAll(QStringLiteral("Speak"));
        PeedyChar->stopAll(QStringLiteral("Play"));
      }
      return;
    }
    showStepLists(true);
    for (const auto& c : {GenieChar, MerlinChar, PeedyChar})
      if (c) c->stop();
    for (const auto& c : {GenieChar, MerlinChar, PeedyChar})
      if (c) c->hide();
  } catch (...) {
    // Stop ends silently on an error.
  }
}

int ScriptEditorWindow::playCommandLineScript() {
  auto fail = [&](const QString& text) {
    platform::service<platform::Dialogs>().message(text, kZantorTitle, platform::Buttons::Ok,
                                                   platform::Icon::Critical);
    return 1;
  };
  // Player mode refuses a script that ends inside a step, where the editor would fill it up.
  const ReadResult r = readScriptFile(commandLineScript, ReadMode::Player);
  if (!r.script) return fail(r.error);
  setScript(*r.script);
  try {
    // Returns normally after a stop too, so a stopped playback also gives exit code 0.
    playSteps(Mode::Player);
  } catch (const agent::AgentError& e) {
    // Rows count from 0 and the message from 1: a failure at row 0 is reported as step 1.
    return fail(QStringLiteral("The script %1 stopped at step %2: %3")
                    .arg(commandLineScript)
                    .arg(currentRow_ + 1)
                    .arg(e.description()));
  } catch (const std::exception& e) {
    return fail(QStringLiteral("The script %1 stopped at step %2: %3")
                    .arg(commandLineScript)
                    .arg(currentRow_ + 1)
                    .arg(QString::fromStdString(e.what())));
  }
  return 0;
}

}  // namespace cartoon
