#pragma once
// The character's animation names offered in the Control Panel, and the
// spoken guided tour through the main functions and the Control Panel's
// pages.
#include <QString>
#include <QStringList>
#include <functional>

namespace help {

// The 75 animation names the Control Panel's two animation boxes offer, in
// their fixed order (the same whatever character is loaded).
const QStringList& animationNames();

// AnimationsAndTour.redolist: fills ControlPanel.animationPreviewBox and ControlPanel.retorioAnimationBox
// with the 75 names and sets both texts to "RestPose". Loads the Control
// Panel hidden when it is not loaded; never shows it. Errors go to the caller
// (label "Module3.redolist").
void redolist();

// AnimationsAndTour.tutorshow: the 660-second spoken tour (42 speeches, 13 pauses, the
// Control Panel opened and its pages switched, the panel minimised at the
// end). Runs inside the caller's event handler; ends early, quietly, when the
// program quits or the main window goes during a pause. Errors go to the
// caller.
void tutorshow();

// The tour's pauses. Unset: Utilities.Wait (events are handled meanwhile).
// Tests install a clock that records the pause and lets events run once.
using TourPause = std::function<void(int seconds)>;
void setTourPause(TourPause pause);

// The product's web address as the character says it ("www dot kelmora dot
// com"), from the web site setting.
QString spokenWebSite();

// Plugs redolist and tutorshow into the main window's services (start-up,
// "Commander Options", CONTROL, TUTOR and the "Tutor" command).
void installAnimationsAndTour();

}  // namespace help
