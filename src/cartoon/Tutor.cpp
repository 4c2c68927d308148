// The cartoon tutor: Peedy shows himself, flies to the parts of the editor
// he explains, points at them and talks the user through making a cartoon,
// then flies away. Stop ends it at any line.
#include "cartoon/ScriptEditorWindow.h"
#include "cartoon/Tutor.h"

namespace cartoon {

namespace {

// These helpers build the acts that runTutor() carries out before a line. A Move act uses x and y,
// a Play act uses the animation name, and a Show act uses neither, so the unused fields stay zero
// or empty.
TutorAct move(int x, int y) { return {TutorAct::Move, x, y, {}}; }
TutorAct show() { return {TutorAct::Show, 0, 0, {}}; }
TutorAct play(const char* animation) { return {TutorAct::Play, 0, 0, QString::fromLatin1(animation)}; }

}  // namespace

// The list is built on the first call and kept until the program ends, so the returned reference
// stays valid while runTutor() loops over it, however long the waits between lines last.
const std::vector<TutorStep>& tutorSteps() {
  static const std::vector<TutorStep> steps{
      {{move(330, 70), show()},
       R"(Welcome to Zantora!  In \emp\this brief tutorial, I'll show you how to create your \emp\very \emp\own animations.)"},
      {{},
       R"(To stop this tutorial at any time, click the \emp\Stop button.)"},
      {{move(250, 130), play("GestureDown")},
       R"(First of all, if you'll look over here, you'll  notice \emp\two lists that will drop when you click on them.)"},
      {{},
       R"(The one on the left is for choosing a character, like \emp\me.  You'll also notice a \emp\Director character, which lets you add a \emp\pause between animations. It is a good idea to insert a small pause before me or my friends say something right after another. )"},
      {{move(330, 130), play("GestureDown")},
       R"(\emp\This list displays all the movements your chosen character can make.  The list may be empty now, because a character might not have been selected yet.)"},
      {{move(500, 130), play("GestureDown")},
       R"(After selecting a character and a movement, click the Add button to add them to your \emp\script.)"},
      {{move(330, 100)},
       R"(\emp\If you have chosen the Speak event, a dialog box will be displayed and will allow you to enter the sentence you want the selected character to \emp\say.  If you want to put emphasis on a word, put a \emp\back \emp\slash on \emp\both sides of the letters, EMP.  Please remember that \emp\The word you want to put emphasis on must \emp\immediately follow this insertion. No \emp\Spaces!)"},
      {{move(500, 330), play("GestureDown")},
       R"(This box will display my coordinates on your screen. If this field is blank or you don't know exactly where the coordinates are, \emp\experiment by dragging me around your screen by my \emp\feathers..ha..ha.. After i am where you want me just click the insert move action button.)"},
      {{play("RestPose"), move(170, 115)},
       R"(When you use the Director's pause event it will display a dialog box, asking you to enter the number of seconds you want the script to pause between animations and speech. You will use the directors pause event a lot in a script to make sure my animations and speech do not overlap my friends.)"},
      {{play("GestureDown")},
       R"(The file menu right here is where you can click to save your work or open your scripts. After you get done making your masterpiece save it so you can lauch it in kelmora by using a voice command. )"},
      {{play("RestPose"), play("Greet")},
       R"(Well all this talking has made me tired, so i am going to \emp\fly away before you start asking me the hard questions. Experiment a little and Have \emp\Fun! With that we have now come to the end of this \emp\tutorial....)"},
  };
  return steps;
}

// runTutor() throws when Peedy is missing, so the button's path goes through guard() under the
// label Tutor.
void ScriptEditorWindow::playTutor() { guard("Tutor", [&] { runTutor(); }); }

void ScriptEditorWindow::runTutor() {
  if (!PeedyChar) throw std::runtime_error("Peedy is not loaded.");
  // The local copy keeps the whole run on one character, even if PeedyChar changes during a wait.
  const agent::CharacterPtr peedy = PeedyChar;
  // Clears a stop left over from earlier; otherwise the tutor would end after its first line.
  StopRequested = false;
  for (const TutorStep& step : tutorSteps()) {
    for (const TutorAct& act : step.before) {
      switch (act.kind) {
        case TutorAct::Move: peedy->moveTo(act.x, act.y); break;
        case TutorAct::Show: peedy->show(); break;
        case TutorAct::Play: peedy->play(act.animation); break;
      }
    }
    const agent::RequestPtr line = peedy->speak(step.line);
    // Every line ends with Peedy's own speech, and has a limit: a Peedy
    // hidden or stopped by the user cannot hold the tutor for ever.
    waitForSpeech(peedy, line, speechWaitMs + qint64(speechWaitPerCharMs) * step.line.size());
    // Stop is looked at once per step, after the wait, so the acts and the line of the current
    // step have already been requested by then.
    if (StopRequested) return;
  }
  // Reached when the last line has been waited for without a stop; a stopped tutor returns before
  // this.
  peedy->hide();
}

}  // namespace cartoon
