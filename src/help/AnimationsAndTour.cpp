// The animation name list of the Control Panel and the spoken guided tour.
#include "help/AnimationsAndTour.h"

#include <QCoreApplication>
#include <QUrl>
#include <array>
#include <utility>

#include "agent/Animation.h"
#include "character/MainWindow.h"
#include "core/AppState.h"
#include "core/ErrorTrail.h"
#include "core/Utilities.h"
#include "panel/ControlPanel.h"

namespace help {

// Fills the Control Panel's two animation boxes and speaks a guided tour while switching the
// panel's pages. runTour works through a table of steps: wait, handle events, change the page,
// then say a range of numbered speeches. Events run in between, so the main window can vanish;
// mainOrEnd checks for that and throws TourEnded, which tutorshow catches to finish quietly, while
// other errors travel on to the caller. The wait is a replaceable function kept in pauseSlot and
// set through setTourPause. installAnimationsAndTour hands both entry points to the main window's
// services.
const QStringList& animationNames() {
  // The character's standard animations, without the rest pose (the boxes'
  // default text, not one of their items).
  static const QStringList names = [] {
    // The lambda runs once, on the first call; later calls return the finished list without
    // building it again.
    QStringList n = agent::standardAnimationNames();
    // The comparison is case-sensitive, and a list without this name is left as it is.
    n.removeAll(QStringLiteral("RestPose"));
    return n;
  }();
  // The list lives until the program ends, so callers may keep the reference.
  return names;
}

// Can be run again at any time: it empties both boxes and refills them from the same list, so
// their items stay in step. The tour itself calls it before it opens the panel.
void redolist() {
  try {
    panel::ControlPanel& p = panel::panelForm();
    // Without clearing first, a second run would append the names again and list each one twice.
    p.animationPreviewBox->clear();
    p.retorioAnimationBox->clear();
    for (const QString& name : animationNames()) {
      p.animationPreviewBox->addItem(name);
      p.retorioAnimationBox->addItem(name);
    }
    // The text is not one of the items: both boxes are editable.
    p.retorioAnimationBox->setEditText(QStringLiteral("RestPose"));
    // Both texts are set after the fill, because a combo box that was empty makes its first added
    // item the current one and would show that name instead.
    p.animationPreviewBox->setEditText(QStringLiteral("RestPose"));
  } catch (...) {
    // The boxes are not restored on a failure: whatever was cleared or added before the error
    // stays that way.
    core::passOn(QStringLiteral("Module3.redolist"));
  }
}

// ---------------------------------------------------------------------------
// The tour.

namespace {

// Holds the one pause function that setTourPause writes and pause reads. As a local static it is
// created on first use, so it is ready however early setTourPause is called.
TourPause& pauseSlot() {
  static TourPause pause;
  return pause;
}

// Thrown to end the tour quietly when the program goes away under it.
struct TourEnded {};

// The tour goes on only while the program runs and its main window is there.
character::MainWindow& mainOrEnd() {
  // Looked up on each call and not kept, because a pointer saved before a pause or an event run
  // could point to a destroyed window.
  character::MainWindow* w = character::mainWindow();
  if (!w || core::appState().Quitting) throw TourEnded{};
  return *w;
}

// Waits with the installed function, or with Utilities::Wait when none is set, then checks that
// the tour may go on. A normal return therefore means that the main window was there when the wait
// ended.
void pause(int seconds) {
  // An empty std::function tests false, which selects the default wait; calling it would throw
  // std::bad_function_call.
  if (const TourPause& p = pauseSlot()) p(seconds);
  else core::Utilities::Wait(seconds);
  // Called for its check alone; the returned window is not needed. The events handled during the
  // wait may have closed the window or started the program's end.
  mainOrEnd();
}

// Handles the events that are pending now and returns without waiting for new ones. Those events
// can close the window, hence the check afterwards; references to the window taken before this
// call must not be used after it.
void yieldOnce() {
  QCoreApplication::processEvents();
  mainOrEnd();
}

// Speaks one text through the character. A missing main window ends the tour quietly through
// mainOrEnd, whereas a missing character is raised as error 91, which tutorshow does not catch.
void say(const QString& text) {
  character::MainWindow& w = mainOrEnd();
  if (!w.AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  // No separator is put between prefix and text: the tour's speeches begin with a space of their
  // own.
  w.AgentCharacter->speak(w.speechPrefix() + text);
}

// One page of the Control Panel visible, the other nine hidden; nothing else
// of the panel changes. The panel is looked up afresh (loaded hidden when the
// user closed it).
using Frame = QGroupBox* panel::ControlPanel::*;
// Takes the page as a pointer to member, so the same loop can compare it with the ten frames and
// apply it to whichever panel object exists at the moment.
void pageStep(Frame frame) {
  panel::ControlPanel& p = panel::panelForm();
  // A new page has to be added here and the array size raised with it. A page missing from the
  // array would be shown but not hidden by later steps, and a slot left unfilled would be a null
  // member pointer that the loop goes on to use.
  static constexpr std::array<Frame, 10> frames = {
      &panel::ControlPanel::FrameSetup,    &panel::ControlPanel::FrameDictation, &panel::ControlPanel::FramePrograms,
      &panel::ControlPanel::FrameWeb,      &panel::ControlPanel::FrameKey,       &panel::ControlPanel::FrameDatabase,
      &panel::ControlPanel::FrameSpeak,    &panel::ControlPanel::FrameCartoon,   &panel::ControlPanel::FrameAdvanced,
      &panel::ControlPanel::FrameMouse};
  // The others are hidden before the wanted page is shown, so two pages are not visible together
  // at the end, whichever page was open before.
  for (Frame f : frames)
    if (f != frame) (p.*f)->setVisible(false);
  (p.*frame)->setVisible(true);
}

// The speeches, numbered from 1 as the tour says them (index 0 unused).
// Speeches 2 and 41 get the hot key's name and the web address added.
QString speech(int n, const QString& hotKey) {
  switch (n) {
    case 1: return QStringLiteral(" Welcome to Kelmora, I want to show you some of my basic functions.");
    case 2:
      // The name is placed in the middle of the sentence, so it has to be known before this speech
      // is built; runTour fetches it after speech 1.
      return QStringLiteral(" First every time you want to tell me to do something you can press or hold the ") +
             hotKey + QStringLiteral(" key down then give me a command.");
    case 3:
      return QStringLiteral(
          " However if you are in dictate mode you do not have to hold the listen key down. This version also has an "
          "advanced option that allows me to listen for commands without having to press a key.");
    case 4:
      return QStringLiteral(
          " If I am in your way just tell me to hide , you must call my name for me to return and do your bidding.");
    case 5:
      return QStringLiteral(
          " I will explain my main menu first, the stop all character actions button will make me stop what I am "
          "doing.");
    case 6:
      return QStringLiteral(
          " The Merge Multiple Voice Commands is where you merge commands you define with the kelmora control panel.");
    case 7:
      return QStringLiteral(
          " The global speech options frame can be used to adjust how I talk and read text out loud.");
    case 8: return QStringLiteral(" The rest is pretty self explained. Now lets move on.");
    case 9:
      return QStringLiteral(
          " Before doing anything you should complete all functions under speech training so I can understand your "
          "speech better.");
    case 10:
      return QStringLiteral(
          " Simply saying voice control panel can access the location you need to access before using kelmora for "
          "the first time. The Voice Control panel is where I keep my settings and your programs that I will be "
          "happy to run for you when you say so. Now I want to explain how my brain functions by showing you the "
          "kelmora control panel.");
    case 11:
      return QStringLiteral(
          " You now can see my voice control panel setup screen, this screen is where you can define your initial "
          "commands to automate your common task.");
    case 12:
      return QStringLiteral(
          " Here you can see my dictation options. This is where you can customize my dictation system, after you "
          "have finished the speech training wizards.");
    case 13:
      return QString::fromUtf8(
          R"( Now we are back looking at my voice control panel \emp\setup window, Be sure to enter your first name here so i can address you by name. The other things to notice here is the system security options, I can password voice protect your computer when you step out for coffee or a bite to \emp\eat. After information is entered into this area hit the save button and when your ready to leave simply say Secure Computer. The other options here include the ability to make me pop up in another part of your screen, simply hold your right mouse buttton down on me and drag me around your screen. When I am where you want me to be the numbers automatically change. Then you can press set as default button to lock in my possition.)");
    case 14:
      return QStringLiteral(
          " Can you see the Speech and Sound Options on the left hand menu? This is where if you do not like the "
          "default scroll lock key you can change it to another key, or disable my sound effects. Now let us move on "
          "to my next screen.");
    case 15:
      return QString::fromUtf8(
          R"( Here you see my voice control panel \emp\programs screen, this screen is where you can add any file to my speech interface, simply find that document, picture, program link or cool music file on your computer and drag and drop it into the dark blue box, or say explorer and right click your selection as select add to zedod ovudedudo. Then simply pick any name for this command and what you want to say to launch it goes in to the voice command box. See the examples or help file for more information. To change or delete a defined voice command double click your selection in the box that list all the \emp\commands.)");
    case 16: return QString::fromUtf8(R"( Now lets move on to my \emp\website options. )");
    // The last speech of a step often announces the next page: this one ends the programs step,
    // and the next row of the step table shows FrameWeb. Moving a speech or a row means changing
    // the other as well.
    case 17:
      return QStringLiteral(
          " This is my voice control panel options screen, here you can see a list of your web browser "
          "bookmarks or favorites. To add a web site to my zedod ovudedudo simply single click on one of your defined "
          "favorite web sites listed in the box to the left. Then click add site to zedod ovudedudo. Now all you have "
          "to do is define a voice command to launch that webpage you just added.");
    case 18: return QStringLiteral(" Now let us move on to my key macros screen.");
    case 19:
      return QString::fromUtf8(
          R"( In this window you can do some pretty \emp\neat functions that allow you to automatically login to websites or send any key stroke to your active application by giving me a voice command. As you may know most any application or website can be navigated with the key board, to give you an example of how this works lets just say we open a webpage and somewhere on the screen it has a user name and password box. You can press tab several times and notice that your cursor is moving to fields on a webpage. Lets say we press the tab key five times in order to reach the user name box)");
    case 20:
      // Speeches 19 to 21 form one running explanation, cut into three texts. They belong to one
      // step and yieldsAfter is false for 19 and 20, so no events are run between them by the
      // tour.
      return QString::fromUtf8(
          R"( so we first click the tab button on this screen and then you see {TAB} now we want to press it more than one time. So you go to the field with the {TAB} and right before the ending bracket } put a space then press 5 now you have {TAB 5} now type your user name right after the ending bracket } to get to the password box we only have to press tab one time on most pages so we click the tab button again so now you have {TAB 5}your user name{TAB} now right after the end of this statement you can type your password then press tab one more time to get to the logon button then you need to press enter on the webpage so you now have {TAB 5}your user name{TAB}your password{TAB}{ENTER} just make a voice command like login to yahoo and when the yahoo webpage is \emp\active and you say login to yahoo, )");
    case 21: return QStringLiteral(" Then I will go to the right area and enter your information for you.");
    case 22:
      return QStringLiteral(
          " This may be a little hard for you to understand at first if your like me, but be sure to read my help "
          "file for a detailed key mapping tutor on this powerfull feature.");
    case 23:
      return QStringLiteral(
          " Now I am going to show you my built in database features. This option allows you to enter your friends, "
          "family, and business contacts. What we do here is enter a name, email address, phone number and then pick "
          "a voice command like lets use there first name. Now every time you say email first name I will pull up "
          "your default email program and have that persons email address already typed in for you.");
    case 24:
      return QStringLiteral(
          " The other neat thing about this feature is you can say email first name. Now lets look at the retorio "
          "screen.");
    case 25:
      return QString::fromUtf8(
          R"( I know you more than likely like to have fun, so here is where we can trick or surprise some of your friends. populate the \emp\if you say box with something unique you want to tell me. Then populate the \emp\then I  say box with whatever you want me to \emp\say back to you after you say something. Its a \emp\riot to see the looks of your friends faces after they see your computer is talking back to you. Saying all the things you dont want to tell then directly. \emp\he \emp\he )");
    case 26:
      return QStringLiteral(
          " This is where you can make animated cartoons to impress your friends. Just click the big button at the "
          "bottom and make a cartoon then save it and then click the browse button to add your cartoon to my zedod "
          "ovudedudo.");
    case 27:
      return QStringLiteral(
          " I Now am going to explain the nuts and bolts of our built in dictation system. First to start dictation "
          "just say start dictation or right click on me and find start dictation. When you are in dictate mode I go "
          "and hide. That means any voice commands you defined will not work while in dictation mode.");
    case 28:
      return QString::fromUtf8(
          R"( At first if the system does not understand you do more \emp\ training or double click my little icon in the bottom right hand of your screen to return to command mode)");
    case 29:
      return QStringLiteral(
          " While your in dictate mode you can dictate to any program and send any defined key strokes or shortcut "
          "keys to any application you are dictating in to without even pressing a listen key. For example if you "
          "are dictating in wordpad and say insert name it enters what is defined here on this screen.");
    case 30:
      return QStringLiteral(
          " Lets just say your trying to dictate and I do not recognize a certain word after you completed a few "
          "dictation training sessions. There is a button on the left hand menu that says add / remove dictionary "
          "words if you click that you can type the spelling of the word then record how it sounds. If it still does "
          "not work try speaking a little slower or faster till it does.");
    case 31:
      return QStringLiteral(
          " Also use the microphone wizard to help adjust your microphone volume, found on the main kelmora menu.");
    case 32:
      return QStringLiteral(
          " Please make sure to say stop dictation when you are done dictating into any applications. Saying control "
          "also returns me back to command mode. It may be a good idea if you have a lot of background noise or "
          "interruptions to buy a headset with a mute button or one that has noise canceling.");
    case 33:
      return QStringLiteral(
          " If you have the multi-user option checked on the advanced program options screen, I keep every users "
          "speech profile separate from the other users on the workstation automatically.");
    // Closes the second visit to the dictation page; the step that follows shows FrameAdvanced and
    // begins with speech 35.
    case 34: return QStringLiteral(" Now to my advanced voice control panel options screen.");
    case 35: return QStringLiteral(" From this area you can customize how kelmora acts. ");
    case 36:
      return QString::fromUtf8(
          R"( If you \emp\ have checked enable continuous listening mode you will no longer have to press a key for me to respond to your \emp\voice. If I am listening and you want me to stop listening just say stop listening. Then press your defined default listen key and say start listening, to Re-enable listening mode.)");
    case 37: return QStringLiteral(" Also you can right click on me for the start listening and stop listening functions.");
    case 38:
      return QStringLiteral(
          " Please take notice of the multi-user profile support function, If you share your computer you can turn "
          "on this option and re-load kelmora now everyones custom commands are separated from yours.");
    case 39:
      return QString::fromUtf8(
          R"( Here you can make kelmora record mouse movements and play back the recorded mouse movements by using a voice command.If you say \emp\start recording mouse it will record all mouse actions to \emp\stop simply say \emp\stop recording mouse.)");
    case 40:
      return QStringLiteral(
          " I can also read the text you select in most applications, select the text you want me to read then "
          "command me to: (Read Selection) or just (Read). ");
    case 41:
      // The address is worked out when this speech is built, not when the tour starts, so it
      // follows the web site setting as it stands near the end.
      return QStringLiteral(
                 " I also have a built in auto-update feature , this allows me to stay current with all the new "
                 "features my inventors design. Just say [ Check for updates ]to activate this feature. We would like "
                 "to thank you for using Kelmora and ask for your feedback on our program. Visit us on the web at ") +
             spokenWebSite();
    case 42:
      return QStringLiteral(
          " That brings me to the end of this tutor, If you need more help please read my help files or write the "
          "authors of Kelmora for further assistance. We are adding many more functions on a regular basis. Hey! im "
          "pretty good at this teaching job! I might have to ask for a raise from my creator. ");
  }
  // Reached for a number outside 1 to 42. The result is an empty text, for which say would still
  // speak the prefix.
  return {};
}

// The speeches after which events run once.
bool yieldsAfter(int n) { return (n >= 1 && n <= 9) || n == 11 || n == 34 || n == 38 || n == 39; }

// One row of the tour's timetable. runTour handles the fields in the order they stand: the wait,
// then the page, then the speeches.
struct Step {
  int pauseSeconds;  // 0: no pause first
  Frame page;        // null: no page change
  // Both ends are included: 13 and 14 give two speeches, while 25 and 25 give one.
  int firstSpeech;
  int lastSpeech;
};

// Says the speeches in order, with an event run after those that yieldsAfter selects. TourEnded
// can leave the loop at any speech or yield, so the rest of the range is then not said.
void sayRange(int first, int last, const QString& hotKey) {
  for (int n = first; n <= last; ++n) {
    say(speech(n, hotKey));
    if (yieldsAfter(n)) yieldOnce();
  }
}

// Performs the whole tour in one call and returns after the last speech and the minimising of the
// panel. The first two steps are written out because they do more than wait, change a page and
// speak; the others come from the table.
void runTour() {
  using O = panel::ControlPanel;
  // Step 1: the character shows itself when hidden, then the main functions.
  QString hotKey;
  {
    // The block limits the life of this reference, so that it cannot be used after the long pause
    // that follows.
    character::MainWindow& w = mainOrEnd();
    if (!w.AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
    // Speech needs a character on the screen, but one that is already visible is not shown a
    // second time.
    if (!w.AgentCharacter->visible()) w.AgentCharacter->show();
    // Speech 1 does not use the hot key, so an empty name is passed; the real one is read below.
    say(speech(1, {}));
    yieldOnce();
    // Asks for the window again instead of using w, since the event run just before may have
    // destroyed it. The name is kept as a string for the rest of the tour.
    hotKey = mainOrEnd().characterHost->hotKey();
    sayRange(2, 10, hotKey);
  }
  // Step 2: the Control Panel, behind its password where one is set.
  pause(82);
  yieldOnce();
  // Runs before the visibility test, so the boxes are already filled when the panel comes up.
  redolist();
  // A panel the user already has open is left alone, so opening is not requested twice.
  if (!panel::panelForm().isVisible()) character::MainWindow::openControlPanel();
  // The window is checked again after the opening, before the next speech relies on it.
  mainOrEnd();
  sayRange(11, 11, hotKey);
  // Steps 3 to 14: the pages.
  static const Step steps[] = {
      {29, &O::FrameDictation, 12, 12}, {25, &O::FrameSetup, 13, 14},    {48, &O::FramePrograms, 15, 16},
      {42, &O::FrameWeb, 17, 18},       {35, &O::FrameKey, 19, 22},      {97, &O::FrameDatabase, 23, 24},
      {43, &O::FrameSpeak, 25, 25},     {40, &O::FrameCartoon, 26, 26},  {35, &O::FrameDictation, 27, 34},
      {99, &O::FrameAdvanced, 35, 38},  {62, &O::FrameMouse, 39, 39},    {23, nullptr, 40, 42}};
  // Starts at 1 for the 82-second pause above. The first row raises it to 2 and the tenth,
  // FrameAdvanced, to 11, so those ten rows run events once more after their pause. The mouse row
  // makes it 12 and the last row 13, and they do not.
  int pausesDone = 1;
  for (const Step& s : steps) {
    pause(s.pauseSeconds);
    if (++pausesDone <= 11) yieldOnce();
    // The last row has no page, so the mouse page stays visible during speeches 40 to 42.
    if (s.page) pageStep(s.page);
    sayRange(s.firstSpeech, s.lastSpeech, hotKey);
  }
  // Fetched again here, because the user may have closed the panel during the pauses.
  panel::ControlPanel& p = panel::panelForm();
  // Adding the flag to the present state keeps the others, so a maximised panel comes back
  // maximised when it is restored.
  p.setWindowState(p.windowState() | Qt::WindowMinimized);
}

}  // namespace

// Passing an empty function brings back the default wait. The change applies from the next pause
// on, also in a tour that is already running.
void setTourPause(TourPause pause) { pauseSlot() = std::move(pause); }

QString spokenWebSite() {
  // Taking the host leaves out the scheme and the path, which would be awkward to hear.
  QString host = QUrl(character::MainWindow::webSite()).host();
  // An address written without a scheme is parsed as a path and has no host, so the whole setting
  // is spoken instead.
  if (host.isEmpty()) host = character::MainWindow::webSite();
  // For a host a.b.c the result is "a dot b dot c".
  return host.replace(u'.', QStringLiteral(" dot "));
}

// The public entry to the tour. It stops TourEnded here, so callers cannot tell an early end from
// a full tour.
void tutorshow() {
  try {
    runTour();
  } catch (const TourEnded&) {
    // The program is quitting (or its main window went): nothing more to show.
  }
}

// Has to run before anything uses these two services. They are reached through the class, so no
// main window needs to exist yet.
void installAnimationsAndTour() {
  character::MainWindow::services().redolist = [] { redolist(); };
  character::MainWindow::services().tutorshow = [] { tutorshow(); };
}

}  // namespace help
