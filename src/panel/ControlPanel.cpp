// The Control Panel window: its controls, the accessor and the form registry
// entry.
#include "panel/ControlPanel.h"

#include <QCloseEvent>
#include <QStyle>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "controls/ChameleonButton.h"
#include "controls/Accessibility.h"
#include "controls/KeyPalette.h"
#include "controls/XpButton.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "panel/MainLink.h"
#include "panel/PanelScript.h"
#include "panel/WebSiteMenuHolder.h"
#include "platform/TaskPane.h"

namespace panel {

namespace {

// Creates the Control Panel's widgets in code, ties their signals to the class's handlers and
// keeps the open panel in g_current. buildControls() lays ten pages over each other in one grid
// cell, with the general options visible at first. connectHandlers() runs after it because it
// needs the controls to exist, so values set while building reach no handler connected there. The
// registry's factory makes the window and then calls load(). loadedPanel() gives the open panel or
// null, panelForm() opens one when needed, and closing clears the panel and refreshes the main
// link.
QPointer<ControlPanel> g_current;

// A page: a frame with a grid of rows.
struct PageBuilder {
  // Owned by its parent widget, so the page outlives the builder, which is just a local in
  // buildControls().
  QGroupBox* box;
  QGridLayout* grid;
  // The next free row. line(), put() and pair() each take one and move it on, so the order of
  // calls is the order down the page.
  int row = 0;

  PageBuilder(const QString& name, const QString& caption, QWidget* parent) {
    box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    // Making the grid with the box as its parent installs it as the box's layout.
    grid = new QGridLayout(box);
  }
  // Makes the label but gives it no cell; the caller places it with put() or pair(). An empty name
  // leaves the object name unset, for plain captions.
  QLabel* label(const QString& name, const QString& caption) {
    auto* l = new QLabel(caption, box);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
  }
  // Puts a caption in column 0 and a new text box in column 1 of one row. row moves on in the
  // second addWidget() and not in the first, or the two would land on different rows: a first call
  // uses row 0 for both and leaves row at 1.
  QLineEdit* line(const QString& name, const QString& caption, const QString& labelName = {}) {
    auto* e = new QLineEdit(box);
    e->setObjectName(name);
    QLabel* l = label(labelName, caption);
    l->setBuddy(e);  // the box is named by its label
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row++, 1);
    return e;
  }
  // Gives a widget a row of its own. With the default of 2 it spans the caption and value columns;
  // 1 keeps a button in the left one. The argument comes back with its own type, so a new list can
  // be placed and stored in a member in one statement.
  template <class W>
  W* put(W* w, int columns = 2) {
    grid->addWidget(w, row++, 0, 1, columns);
    return w;
  }
  // Puts two widgets side by side on one row. When the first is not a label, as with two buttons
  // or two lists, the cast gives null and no buddy is set.
  void pair(QWidget* a, QWidget* b) {
    if (auto* l = qobject_cast<QLabel*>(a)) l->setBuddy(b);  // b is named by its label
    grid->addWidget(a, row, 0);
    grid->addWidget(b, row++, 1);
  }
};

QSlider* slider(const QString& name, int min, int max, int value, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  // The range comes before the value, because a slider clamps its value to the range it has:
  // within Qt's default of 0 to 99, a start of 65535 would become 99.
  s->setRange(min, max);
  s->setValue(value);
  return s;
}

}  // namespace

ControlPanel::ControlPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Kelmora - Control Panel"));
  // The hints name a close and a minimise button but no maximise button, in keeping with the fixed
  // size that buildControls() sets.
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
  // Set before the controls are built and before load() runs, so that code they call gets this
  // window from panelForm() instead of opening a second one.
  g_current = this;
  buildControls();
  connectHandlers();
}

ControlPanel::~ControlPanel() {
  // Clears the pointer just when it still means this window, since a newer panel may have taken
  // its place. It happens here, ahead of the base class, so that nobody finds the panel while its
  // controls are being deleted.
  if (g_current == this) g_current = nullptr;
}

// Makes the pages, then the footer and the two start ticks. At 15 twips to the pixel the form's
// size comes to 738 by 549 pixels. Each page is one PageBuilder followed by its rows from the top
// down, and connectHandlers() later builds handler names from object names set here.
void ControlPanel::buildControls() {
  // 11070 by 8235 twips.
  setFixedSize(738, 549);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  taskPane = new platform::TaskPane(this);
  taskPane->setObjectName(QStringLiteral("vbalExplorerBarCtl5"));
  taskPane->setFixedWidth(200);
  outer->addWidget(taskPane);

  auto* right = new QVBoxLayout;
  outer->addLayout(right, 1);
  // The pages' common parent. They share one cell of its grid, so changing pages means showing one
  // frame and hiding the others.
  auto* stack = new QWidget(this);
  auto* pages = new QGridLayout(stack);
  pages->setContentsMargins(0, 0, 0, 0);
  right->addWidget(stack, 1);

  // ---- programs ----
  PageBuilder prog(QStringLiteral("FramePrograms"), QStringLiteral(" Add / Edit Programs and Files"), stack);
  FramePrograms = prog.box;
  dropFrame = new QGroupBox(QStringLiteral("Drag And Drop"), FramePrograms);
  dropFrame->setObjectName(QStringLiteral("Frame2"));
  {
    auto* l = new QVBoxLayout(dropFrame);
    dropList = new DropList(QStringLiteral("List1"), dropFrame);
    dropList->setAcceptDrops(true);
    // The list takes drops but starts no drags of its own.
    dropList->setDragDropMode(QAbstractItemView::DropOnly);
    dropList->setAccessibleName(QStringLiteral("Drag And Drop"));
    dropList->setMaximumHeight(40);
    l->addWidget(dropList);
  }
  prog.put(dropFrame);
  programPathBox = prog.line(QStringLiteral("Text3"), QStringLiteral("Program or File Location:"));
  programArgumentsBox = prog.line(QStringLiteral("Text24"), QStringLiteral(" Command Line Arguments ( not required ):"));
  programOnMenuLabel = prog.label(QStringLiteral("Label1"), QStringLiteral("Listed on agent right click menu?"));
  {
    // Holds both choices, so that they take a single grid cell beside their question.
    auto* yn = new QWidget(FramePrograms);
    auto* h = new QHBoxLayout(yn);
    h->setContentsMargins(0, 0, 0, 0);
    programOnMenuYesBox = new OptionBox(QStringLiteral("Check1"), QStringLiteral("Yes"), yn);
    programOnMenuNoBox = new OptionBox(QStringLiteral("Check2"), QStringLiteral("No"), yn);
    h->addWidget(programOnMenuYesBox);
    h->addWidget(programOnMenuNoBox);
    prog.pair(programOnMenuLabel, yn);
  }
  programPhraseLabel = prog.label(QStringLiteral("Label2"), QStringLiteral("Choose Voice Activation Phrase:"));
  programPhraseBox = new QLineEdit(FramePrograms);
  programPhraseBox->setObjectName(QStringLiteral("Text1"));
  prog.pair(programPhraseLabel, programPhraseBox);
  programPhraseExample = new QLineEdit(QStringLiteral("Example: [open] [my] [program]"), FramePrograms);
  programPhraseExample->setObjectName(QStringLiteral("Text2"));
  // Read-only, so the example can be selected and copied but not changed.
  programPhraseExample->setReadOnly(true);
  prog.put(programPhraseExample);
  programNameLabel = prog.label(QStringLiteral("Label4"), QStringLiteral("Name This Command:"));
  programNameBox = new QLineEdit(FramePrograms);
  programNameBox->setObjectName(QStringLiteral("Text4"));
  prog.pair(programNameLabel, programNameBox);
  programsList = prog.put(new EntryList(QStringLiteral("List2"), FramePrograms));
  browseProgramButton = new controls::ChameleonButton(FramePrograms, QStringLiteral("chameleonButton1"));
  browseProgramButton->setCaption(QStringLiteral("Browse"));
  prog.put(browseProgramButton, 1);

  // ---- web ----
  PageBuilder web(QStringLiteral("FrameWeb"), QStringLiteral("Add / Edit Websites"), stack);
  FrameWeb = web.box;
  siteNameBox = web.line(QStringLiteral("Text13"), QStringLiteral("New Site Name:"));
  siteAddressBox = web.line(QStringLiteral("Text11"), QStringLiteral("Web Site URL:"));
  // Filled in from the start, so an empty text is not the sign that no address was entered.
  siteAddressBox->setText(QStringLiteral("http://"));
  sitePhraseBox = web.line(QStringLiteral("Text10"), QStringLiteral("Voice Command:"));
  sitesList = web.put(new EntryList(QStringLiteral("List4"), FrameWeb));
  {
    // The tree takes the full width, so heading and tree get a row each and the buddy is set by
    // hand; line() and pair() would put the two side by side.
    QLabel* heading = web.label({}, QStringLiteral("Imported Internet Explorer Bookmarks"));
    favouritesTree = new QTreeWidget(FrameWeb);
    favouritesTree->setObjectName(QStringLiteral("TreeView1"));
    favouritesTree->setHeaderHidden(true);
    favouritesTree->setAccessibleName(QStringLiteral("Imported Internet Explorer Bookmarks"));
    heading->setBuddy(favouritesTree);
    web.put(heading);
    web.put(favouritesTree);
  }

  // ---- mouse ----
  PageBuilder mouse(QStringLiteral("FrameMouse"), QStringLiteral("Add / Edit Mouse Macros"), stack);
  FrameMouse = mouse.box;
  mouseScriptsList = mouse.put(new EntryList(QStringLiteral("List8"), FrameMouse));
  startRecordingButton = new controls::XpButton(FrameMouse, QStringLiteral("XpBs2"));
  startRecordingButton->setCaption(QStringLiteral("Start New Recording"));
  mouse.put(startRecordingButton, 1);

  // ---- keyboard ----
  PageBuilder key(QStringLiteral("FrameKey"), QStringLiteral("Add / Edit Keyboard Commands"), stack);
  FrameKey = key.box;
  keyNameBox = key.line(QStringLiteral("Text12"), QStringLiteral("Key Name:  "));
  keysToSendBox = key.line(QStringLiteral("Text6"), QStringLiteral("Key Combination and/or text to send:"));
  keyPhraseBox = key.line(QStringLiteral("Text5"), QStringLiteral("Voice Command:             "));
  {
    auto* yn = new QWidget(FrameKey);
    auto* h = new QHBoxLayout(yn);
    h->setContentsMargins(0, 0, 0, 0);
    keyOnMenuYesBox = new OptionBox(QStringLiteral("Check4"), QStringLiteral("Yes"), yn);
    keyOnMenuNoBox = new OptionBox(QStringLiteral("Check3"), QStringLiteral("No"), yn);
    h->addWidget(keyOnMenuYesBox);
    h->addWidget(keyOnMenuNoBox);
    key.pair(key.label(QStringLiteral("Label14"), QStringLiteral("Visible In popup menu?")), yn);
  }
  // Made here but placed further down: the two put() calls after the palette is built decide the
  // order on the page.
  keysList = new EntryList(QStringLiteral("List3"), FrameKey);
  keyPaletteFrame = new QGroupBox(QStringLiteral("Virtual Keyboard  (Function keys)"), FrameKey);
  keyPaletteFrame->setObjectName(QStringLiteral("Frame12"));
  {
    auto* l = new QVBoxLayout(keyPaletteFrame);
    l->setContentsMargins(2, 2, 2, 2);
    // The palette is handed the keys box, which therefore has to exist by now. Inside the class
    // the bare name KeyPalette means the member, so the type is written with its namespace.
    KeyPalette = new controls::KeyPalette(keysToSendBox, controls::KeyPalette::Layout::ControlPanel, keyPaletteFrame);
    l->addWidget(KeyPalette);
  }
  // The list above, the key palette below it across the page: the palette
  // has the page's width, and wraps its rows only where even that is not
  // enough.
  key.put(keysList);
  key.put(keyPaletteFrame);

  // ---- Retorio ----
  PageBuilder speak(QStringLiteral("FrameSpeak"), QStringLiteral("Add / Edit Retorio's"), stack);
  FrameSpeak = speak.box;
  retorioPhraseBox = speak.line(QStringLiteral("Text25"), QStringLiteral("If You Say :"));
  retorioReplyBox = new QPlainTextEdit(FrameSpeak);
  retorioReplyBox->setObjectName(QStringLiteral("Text26"));
  retorioReplyBox->setMaximumHeight(48);
  retorioReplyBox->setTabChangesFocus(true);  // Tab moves on, as in every other box
  speak.pair(speak.label({}, QStringLiteral("Then I Say:")), retorioReplyBox);
  retorioOnMenuBox = new QComboBox(FrameSpeak);
  retorioOnMenuBox->setObjectName(QStringLiteral("Combo2"));
  // Editable, so the text read from it can be something other than the two entries.
  retorioOnMenuBox->setEditable(true);
  retorioOnMenuBox->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
  retorioOnMenuBox->setCurrentText(QStringLiteral("No"));
  speak.pair(speak.label({}, QStringLiteral("Right Click Menu")), retorioOnMenuBox);
  retorioAnimationBox = new QComboBox(FrameSpeak);
  retorioAnimationBox->setObjectName(QStringLiteral("Combo4"));
  // The list starts without entries; being editable, the box still takes a typed name.
  retorioAnimationBox->setEditable(true);
  speak.pair(speak.label({}, QStringLiteral("Play Animation:")), retorioAnimationBox);
  // The ranges also bound what code can set later: a pitch of 500 would become 400, and a volume
  // of 0 would become 1. Volume starts at its top and pitch at its lowest.
  retorioVolumeSlider = slider(QStringLiteral("Slider1"), 1, 65535, 65535, FrameSpeak);
  retorioPitchSlider = slider(QStringLiteral("Slider2"), 50, 400, 50, FrameSpeak);
  retorioSpeedSlider = slider(QStringLiteral("Slider3"), 50, 250, 156, FrameSpeak);
  speak.pair(speak.label({}, QStringLiteral("Volume")), retorioVolumeSlider);
  speak.pair(speak.label({}, QStringLiteral("Pitch")), retorioPitchSlider);
  speak.pair(speak.label({}, QStringLiteral("Speed")), retorioSpeedSlider);
  retorioToneBox = new QComboBox(FrameSpeak);
  retorioToneBox->setObjectName(QStringLiteral("Combo1"));
  retorioToneBox->setEditable(true);
  retorioToneBox->addItems({QStringLiteral("Normal"), QStringLiteral("Monotone"), QStringLiteral("Whisper")});
  retorioToneBox->setCurrentText(QStringLiteral("Normal"));
  speak.pair(speak.label({}, QStringLiteral("Voice")), retorioToneBox);
  retorioDefaultsButton = new QPushButton(QStringLiteral("Set All Setting To Defaults"), FrameSpeak);
  retorioDefaultsButton->setObjectName(QStringLiteral("Command11"));
  retorioPreviewButton = new QPushButton(QStringLiteral("Play Animation/Speak Text"), FrameSpeak);
  retorioPreviewButton->setObjectName(QStringLiteral("Command29"));
  for (QPushButton* b : {retorioDefaultsButton, retorioPreviewButton}) b->setAutoDefault(false);
  speak.pair(retorioDefaultsButton, retorioPreviewButton);
  retoriosList = speak.put(new EntryList(QStringLiteral("List6"), FrameSpeak));

  // ---- contacts ----
  PageBuilder db(QStringLiteral("FrameDatabase"), QStringLiteral("Add / Edit Database Contacts"), stack);
  FrameDatabase = db.box;
  contactNameBox = db.line(QStringLiteral("Text15"), QStringLiteral("*Name:"));
  contactPhraseBox = db.line(QStringLiteral("Text16"), QStringLiteral("*Voice Command:"));
  contactPhoneBox = db.line(QStringLiteral("Text14"), QStringLiteral("Phone Number:"));
  contactAddress1Box = db.line(QStringLiteral("DBAdd1"), QStringLiteral("Address 1:"));
  contactAddress2Box = db.line(QStringLiteral("DBAdd2"), QStringLiteral("Address 2:"));
  contactCityBox = db.line(QStringLiteral("DBCity"), QStringLiteral("City:"));
  contactStateBox = db.line(QStringLiteral("Text22"), QStringLiteral("State:"));
  contactPostCodeBox = db.line(QStringLiteral("DBPost"), QStringLiteral("Postal Code:"));
  contactEmailBox = db.line(QStringLiteral("DBEMail"), QStringLiteral("E-Mail Address:"));
  contactsList = db.put(new EntryList(QStringLiteral("List5"), FrameDatabase));

  // ---- cartoon ----
  PageBuilder cart(QStringLiteral("FrameCartoon"), QStringLiteral("Add / Edit Cartoon Scripts From Zantora"), stack);
  FrameCartoon = cart.box;
  cartoonTitleBox = cart.line(QStringLiteral("Text28"), QStringLiteral("Cartoon Title:"));
  cartoonPhraseBox = cart.line(QStringLiteral("Text27"), QStringLiteral("Voice Activation Command:"));
  cartoonFileBox = cart.line(QStringLiteral("Text29"), QStringLiteral("Cartoon Script File Location:"));
  // Phrase and file start disabled, which leaves the title as the one box that can be typed in at
  // first.
  cartoonPhraseBox->setEnabled(false);
  cartoonFileBox->setEnabled(false);
  browseScriptsButton = new controls::ChameleonButton(FrameCartoon, QStringLiteral("chameleonButton14"));
  browseScriptsButton->setCaption(QStringLiteral("Browse Scripts.."));
  createScriptButton = new controls::ChameleonButton(FrameCartoon, QStringLiteral("chameleonButton15"));
  createScriptButton->setCaption(QStringLiteral("Create Cartoon Script"));
  cart.pair(browseScriptsButton, createScriptButton);
  uploadScriptLink = cart.label(QStringLiteral("Label17"), QStringLiteral("Upload A Cartoon Script"));
  downloadScriptsLink = cart.label(QStringLiteral("Label18"), QStringLiteral("Download Cartoon Scripts"));
  // Links by look and for every user: the mouse, Tab with Space or Enter,
  // and assistive tools (a link named by its caption, with a press action).
  for (QLabel* l : {uploadScriptLink, downloadScriptsLink}) {
    // Plain text keeps the caption from being read as markup, so the link look comes from the
    // style sheet alone.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: #0000ee; text-decoration: underline;"));
    l->setCursor(Qt::PointingHandCursor);
    // Maximum keeps the label from growing wider than its text; otherwise the empty part of the
    // cell would react to the mouse as well.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    controls::makeLabelPressable(l, QAccessible::Link);
  }
  cart.pair(uploadScriptLink, downloadScriptsLink);
  cartoonScriptsList = cart.put(new EntryList(QStringLiteral("List7"), FrameCartoon));

  // ---- dictation ----
  PageBuilder dict(QStringLiteral("FrameDictation"), QStringLiteral("Add / Edit Dictation Mode Key Press Events"),
                   stack);
  FrameDictation = dict.box;
  {
    auto* hint = dict.label({}, QStringLiteral("Dictation mode starts when you say \"Start Dictation\" and ends when you "
                                               "say \"Stop Dictation\" or \"Control\"."));
    hint->setWordWrap(true);
    dict.put(hint);
  }
  dictationPhrasesList = new EntryList(QStringLiteral("List9"), FrameDictation);
  dictationKeysList = new EntryList(QStringLiteral("List10"), FrameDictation);
  {
    QLabel* phrases = dict.label({}, QStringLiteral("Custom Voice Activation Keyword(s)"));
    QLabel* keys = dict.label({}, QStringLiteral("Custom Key Combanation(s) To Insert"));
    phrases->setBuddy(dictationPhrasesList);
    keys->setBuddy(dictationKeysList);
    dict.pair(phrases, keys);
  }
  // These two lists are left out of the loop near the end that sets the other lists' tool tip, so
  // their shorter text is not overwritten.
  for (EntryList* l : {dictationPhrasesList, dictationKeysList}) l->setToolTip(QStringLiteral("Double Click to Change"));
  // Named here directly, because the listNames table near the end does not hold these two lists.
  dictationPhrasesList->setAccessibleName(QStringLiteral("Custom Voice Activation Keyword(s)"));
  dictationKeysList->setAccessibleName(QStringLiteral("Custom Key Combanation(s) To Insert"));
  dict.pair(dictationPhrasesList, dictationKeysList);
  addDictationKeyButton = new QPushButton(QStringLiteral("Add"), FrameDictation);
  addDictationKeyButton->setObjectName(QStringLiteral("Command51"));
  addDictationKeyButton->setAutoDefault(false);
  deleteDictationKeyButton = new QPushButton(QStringLiteral("Delete "), FrameDictation);
  deleteDictationKeyButton->setObjectName(QStringLiteral("Command52"));
  deleteDictationKeyButton->setAutoDefault(false);
  dict.pair(addDictationKeyButton, deleteDictationKeyButton);
  saveDictationKeysButton = new QPushButton(QStringLiteral("Save All Custom Dictation Options"), FrameDictation);
  saveDictationKeysButton->setObjectName(QStringLiteral("Command46"));
  saveDictationKeysButton->hide();

  // ---- general options ----
  PageBuilder setup(QStringLiteral("FrameSetup"), QStringLiteral("General Program Options"), stack);
  FrameSetup = setup.box;
  userNameBox = setup.line(QStringLiteral("Text18"), QStringLiteral("Your Name: "));
  greetingBox = setup.line(QStringLiteral("Text17"), QStringLiteral("Introduction Greeting:"));
  testGreetingButton = new QPushButton(QStringLiteral("Test"), FrameSetup);
  testGreetingButton->setObjectName(QStringLiteral("Command5"));
  testGreetingButton->setToolTip(QStringLiteral("Here it.."));
  testGreetingButton->setAccessibleName(QStringLiteral("Test the greeting"));
  testGreetingButton->setAutoDefault(false);
  // Goes into a third column beside the greeting. line() has already moved row on: after the name
  // and the greeting it is 2, so row - 1 is the greeting's row 1. A row added between the greeting
  // and this statement would put the button beside the wrong box.
  setup.grid->addWidget(testGreetingButton, setup.row - 1, 2);
  voiceBox = new QComboBox(FrameSetup);
  voiceBox->setObjectName(QStringLiteral("Combo3"));
  setup.pair(setup.label({}, QStringLiteral("Character Voice:")), voiceBox);
  {
    // One cell for the two positions, the size with its percent sign and the listen picture, so
    // that they stay on a single line.
    auto* pos = new QWidget(FrameSetup);
    auto* h = new QHBoxLayout(pos);
    h->setContentsMargins(0, 0, 0, 0);
    const char* const posNames[] = {"Horizontal Position:", " Vertical Position:"};
    for (int i = 0; i < 2; ++i) {
      characterPositionBoxes[i] = new QLineEdit(pos);
      // The index is part of the name, giving CharPosn(0) and CharPosn(1), while both boxes share
      // one change handler that is told the index.
      characterPositionBoxes[i]->setObjectName(QStringLiteral("CharPosn(%1)").arg(i));
      // Locked: dragging the character fills them.
      characterPositionBoxes[i]->setReadOnly(true);
      // The second caption begins with a space, which trimmed() takes off so that it does not
      // become part of the accessible name.
      characterPositionBoxes[i]->setAccessibleName(QString::fromUtf8(posNames[i]).trimmed());
      h->addWidget(characterPositionBoxes[i]);
    }
    characterSizeBox = new QLineEdit(pos);
    characterSizeBox->setObjectName(QStringLiteral("Charsize"));
    // Three characters allow up to 999. This limits the length and not the content, so code that
    // reads the size cannot count on digits.
    characterSizeBox->setMaxLength(3);
    characterSizeBox->setAccessibleName(QStringLiteral("Character Size:"));
    h->addWidget(characterSizeBox);
    h->addWidget(new QLabel(QStringLiteral("%"), pos));
    listenPicture = new QLabel(pos);
    listenPicture->setObjectName(QStringLiteral("Picture1"));
    listenPicture->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    listenPicture->setToolTip(QStringLiteral(
        "Tip: Hold down right mouse button and drag the character to change the position field values automatically."));
    listenPicture->setAccessibleName(QStringLiteral("Listen"));
    controls::makeLabelPressable(listenPicture, QAccessible::Button);
    h->addWidget(listenPicture);
    setup.pair(setup.label({}, QStringLiteral("Position / Size:")), pos);
  }
  previewSettingsButton = new controls::ChameleonButton(FrameSetup, QStringLiteral("chameleonButton12"));
  previewSettingsButton->setCaption(QStringLiteral("Preview Settings"));
  savePositionButton = new controls::ChameleonButton(FrameSetup, QStringLiteral("chameleonButton13"));
  savePositionButton->setCaption(QStringLiteral("Save Size And POS"));
  setup.pair(previewSettingsButton, savePositionButton);
  {
    // The group has a grid of its own, so the rows inside it do not count in setup.row; the page
    // sees one widget.
    auto* sec = new QGroupBox(QStringLiteral(" System Security Options "), FrameSetup);
    auto* g = new QGridLayout(sec);
    voiceLockBox = new OptionBox(QStringLiteral("Check10"), QStringLiteral("Enable Voice Password Screen"), sec);
    protectPanelBox = new OptionBox(QStringLiteral("Check19"), QStringLiteral("Password protect KL control panel"), sec);
    lockTextPasswordLabel = new QLabel(QStringLiteral("Voice Screen Text Password"), sec);
    lockTextPasswordLabel->setObjectName(QStringLiteral("Label43"));
    lockVoicePasswordLabel = new QLabel(QStringLiteral("Voice Screen Voice Password"), sec);
    lockVoicePasswordLabel->setObjectName(QStringLiteral("Label44"));
    panelPasswordLabel = new QLabel(QStringLiteral("KL Control Panel Text Password"), sec);
    panelPasswordLabel->setObjectName(QStringLiteral("Label22"));
    lockTextPasswordBox = new QLineEdit(sec);
    lockVoicePasswordBox = new QLineEdit(sec);
    panelPasswordBox = new QLineEdit(sec);
    lockTextPasswordBox->setObjectName(QStringLiteral("Text7"));
    lockVoicePasswordBox->setObjectName(QStringLiteral("Text21"));
    panelPasswordBox->setObjectName(QStringLiteral("Text31"));
    // Masks what is displayed; text() still returns the characters as typed.
    for (auto* t : {lockTextPasswordBox, lockVoicePasswordBox, panelPasswordBox}) t->setEchoMode(QLineEdit::Password);
    g->addWidget(voiceLockBox, 0, 0, 1, 2);
    g->addWidget(lockTextPasswordLabel, 1, 0);
    g->addWidget(lockTextPasswordBox, 1, 1);
    g->addWidget(lockVoicePasswordLabel, 2, 0);
    g->addWidget(lockVoicePasswordBox, 2, 1);
    g->addWidget(protectPanelBox, 3, 0, 1, 2);
    g->addWidget(panelPasswordLabel, 4, 0);
    g->addWidget(panelPasswordBox, 4, 1);
    setup.put(sec);
  }

  // ---- advanced options ----
  PageBuilder adv(QStringLiteral("FrameAdvanced"), QStringLiteral("Advanced Program Options"), stack);
  FrameAdvanced = adv.box;
  {
    auto* opts = new QGroupBox(QStringLiteral("Program Options"), FrameAdvanced);
    auto* g = new QGridLayout(opts);
    // Describes one option. box is the address of the member and not its value, because the loop
    // below has yet to store the new control in it.
    struct Def {
      OptionBox** box;
      const char* name;
      const char* caption;
      const char* tip;
    };
    // The order decides the place: entry i goes to row i / 2, column i % 2. Check12, with i = 5,
    // lands in row 2 on the right. Putting a new entry in the middle therefore shifts the boxes
    // after it.
    const Def defs[] = {
        {&continuousListeningBox, "Check15", "Enable continuous listening mode", "Start Listening / Stop Listening Active When Enabled"},
        {&showOptionsAtStartBox, "Check6", "Show options menu on program start.", ""},
        {&runAtStartupBox, "Check7", "Auto run at windows startup.", ""},
        {&hideBalloonBox, "Check9", "Hide balloon when speaking", ""},
        {&ignoreSpecialCharactersBox, "Check11", "Ignore special characters when reading outlloud", ""},
        {&checkMailAtStartupBox, "Check12", "Check for new e-mail at startup", ""},
        {&playGreetingBox, "Check5", "Play Introduction (greeting, time and date)", "Play time and date?"},
        {&multiUserBox, "Check16", "Enable Multi user profile support", "Obtains Logged On Windows User"},
        {&personalityBox, "Check17", "Enable character personality", "Joke around with you"},
        {&shutdownCommandBox, "Check13", "Enable windows shutdown voice command", ""},
        {&hideMainMenuBox, "Check14", "Hide main menu on program startup", ""},
        {&disableHelpPromptsBox, "Check18", "Disable character help prompts ", ""},
    };
    int i = 0;
    for (const Def& d : defs) {
      *d.box = new OptionBox(QString::fromUtf8(d.name), QString::fromUtf8(d.caption), opts);
      // Looks at the first character of the tip: an empty string has just its terminating zero
      // there, and the box then gets no tool tip.
      if (*d.tip) (*d.box)->setToolTip(QString::fromUtf8(d.tip));
      g->addWidget(*d.box, i / 2, i % 2);
      ++i;
    }
    listenIntervalSlider = slider(QStringLiteral("Slider4"), 1000, 10000, 7000, opts);
    auto* interval = new QLabel(QStringLiteral("Continuous Listen Interval"), opts);
    interval->setBuddy(listenIntervalSlider);  // the slider is named by its label, not by its group
    // i is 12 after the loop, so i / 2 + 1 is row 7 and row 6 stays empty. The added one matters
    // with an odd count: 13 options would reach into row 6, which is also what i / 2 alone would
    // give.
    g->addWidget(interval, i / 2 + 1, 0);
    g->addWidget(listenIntervalSlider, i / 2 + 1, 1);
    adv.put(opts);
  }
  {
    auto* pop = new QGroupBox(QStringLiteral("Pop Server"), FrameAdvanced);
    auto* g = new QGridLayout(pop);
    checkMailBox = new OptionBox(QStringLiteral("Check8"), QStringLiteral("Check for new email messages"), pop);
    checkMailBox->setToolTip(QStringLiteral("Click to enable email checking."));
    g->addWidget(checkMailBox, 0, 0, 1, 3);
    // Takes the member pointer by reference, so that the new label is stored in the member itself
    // and not in a copy.
    auto lab = [&](QLabel*& l, const char* name, const char* caption) {
      l = new QLabel(QString::fromUtf8(caption), pop);
      l->setObjectName(QString::fromUtf8(name));
    };
    lab(popServerLabel, "Label6", "Pop Server:");
    lab(mailUserLabel, "Label9", "User Name:");
    lab(mailPasswordLabel, "Label8", "Password:");
    lab(mailIntervalLabel, "Label10", "Check Every:");
    lab(mailMinutesLabel, "Label37", "Minutes");
    popServerBox = new QLineEdit(pop);
    mailUserBox = new QLineEdit(pop);
    mailPasswordBox = new QLineEdit(pop);
    mailIntervalBox = new QLineEdit(pop);
    popServerBox->setObjectName(QStringLiteral("Text8"));
    mailUserBox->setObjectName(QStringLiteral("Text9"));
    mailPasswordBox->setObjectName(QStringLiteral("Text19"));
    mailIntervalBox->setObjectName(QStringLiteral("Text20"));
    mailPasswordBox->setEchoMode(QLineEdit::Password);
    // Two characters are enough for the spin box's range of 1 to 99, so each of its values fits in
    // the box.
    mailIntervalBox->setMaxLength(2);
    mailIntervalSpin = new QSpinBox(pop);
    mailIntervalSpin->setObjectName(QStringLiteral("UpDown1"));
    mailIntervalSpin->setRange(1, 99);
    g->addWidget(popServerLabel, 1, 0);
    g->addWidget(popServerBox, 1, 1, 1, 2);
    g->addWidget(mailUserLabel, 2, 0);
    g->addWidget(mailUserBox, 2, 1, 1, 2);
    g->addWidget(mailPasswordLabel, 3, 0);
    g->addWidget(mailPasswordBox, 3, 1, 1, 2);
    g->addWidget(mailIntervalLabel, 4, 0);
    g->addWidget(mailIntervalBox, 4, 1);
    g->addWidget(mailIntervalSpin, 4, 2);
    g->addWidget(mailMinutesLabel, 4, 3);
    // The group starts disabled except for checkMailBox, which stays usable. The element type is
    // spelled out because labels, line edits and a spin box are different pointer types, from
    // which the loop could deduce no common one.
    for (QWidget* w : std::initializer_list<QWidget*>{popServerLabel, popServerBox, mailUserLabel, mailUserBox, mailPasswordLabel, mailPasswordBox, mailIntervalLabel, mailIntervalBox,
                                                      mailIntervalSpin, mailMinutesLabel})
      w->setEnabled(false);
    adv.put(pop);
  }
  animationPreviewBox = new QComboBox(FrameAdvanced);
  animationPreviewBox->setObjectName(QStringLiteral("ActAgentctCom"));
  animationPreviewBox->setEditable(true);
  animationPreviewBox->setAccessibleName(QStringLiteral("Animation Previews"));
  adv.pair(adv.label({}, QStringLiteral("Animation Previews")), animationPreviewBox);
  singWaveButton = new QPushButton(QStringLiteral("Sing A Wave File"), FrameAdvanced);
  singWaveButton->setObjectName(QStringLiteral("Command18"));
  singWaveButton->setAutoDefault(false);
  adv.put(singWaveButton, 1);

  // A child of the window and not of a page, and in no layout, so showing another page does not
  // affect it.
  dictationFileBox = new QLineEdit(QStringLiteral("Text30"), this);
  dictationFileBox->setObjectName(QStringLiteral("Text30"));
  dictationFileBox->setAccessibleName(QStringLiteral("Dictation key file"));
  dictationFileBox->hide();

  // The pages' lists, named for assistive tools by what they list.
  const std::pair<QListWidget*, const char*> listNames[] = {
      {dropList, "Drag And Drop"},        {programsList, "Programs and Files"}, {sitesList, "Websites"},
      {mouseScriptsList, "Mouse Macros"},         {keysList, "Keyboard Commands"},  {retoriosList, "Retorio's"},
      {contactsList, "Database Contacts"},    {cartoonScriptsList, "Cartoon Scripts"},
  };
  // Fills in missing names and leaves others alone, so dropList keeps the one it was given when it
  // was made. The table holds its entries as QListWidget pointers, which lets both list classes
  // share it.
  for (const auto& [list, name] : listNames)
    if (list->accessibleName().isEmpty()) list->setAccessibleName(QString::fromUtf8(name));

  // A new page has to be named here as well as built: without this its frame would get no cell in
  // the stack and would not be hidden at the start.
  for (QGroupBox* page : {FramePrograms, FrameWeb, FrameMouse, FrameKey, FrameSpeak, FrameDatabase, FrameCartoon,
                          FrameDictation, FrameSetup, FrameAdvanced}) {
    pages->addWidget(page, 0, 0);
    page->setVisible(page == FrameSetup);
  }

  // The footer lies below the stack and not in a page, so the hint and the two buttons stay in
  // place whichever page is shown.
  auto* foot = new QHBoxLayout;
  hintLabel = new QLabel(
      QStringLiteral("Click the save button after entering or changing any of the information shown above."), this);
  hintLabel->setObjectName(QStringLiteral("Label23"));
  hintLabel->setWordWrap(true);
  foot->addWidget(hintLabel, 1);
  saveButton = new controls::XpButton(this, QStringLiteral("XpBs1"));
  saveButton->setCaption(QStringLiteral("Save"));
  clearButton = new controls::XpButton(this, QStringLiteral("XpBs3"));
  clearButton->setCaption(QStringLiteral("Clear"));
  saveButton->setFixedSize(80, 28);
  clearButton->setFixedSize(80, 28);
  foot->addWidget(saveButton);
  foot->addWidget(clearButton);
  right->addLayout(foot);

  // These are the seven lists whose double click connectHandlers() ties to an edit method.
  // dropList is left out, as it gets no such connection there.
  for (EntryList* l : {programsList, keysList, sitesList, contactsList, retoriosList, cartoonScriptsList, mouseScriptsList})
    l->setToolTip(QStringLiteral("Double Click To Change or Delete"));

  // Design ticks: "No" on both menu choices.
  programOnMenuNoBox->setValue(1);
  keyOnMenuNoBox->setValue(1);
}

// Leaves part of the wiring to four other methods and ties the rest itself. It must run once per
// window: connect() does not look for a connection that is already there, so a second run would
// make these handlers fire twice for one signal.
void ControlPanel::connectHandlers() {
  connectDictationPage();
  connectCharacterTools();
  connectPageTools();
  connectFavourites();
  // Every handler runs in the event guard under its own name
  // ("frmOptions.Check1_Click").
  auto on = [this](OptionBox* box, void (ControlPanel::*handler)()) {
    connect(box, &OptionBox::Changed, this,
            core::guardedSlot(QStringLiteral("frmOptions.") + box->objectName() + QStringLiteral("_Click"), this,
                              handler));
  };
  on(programOnMenuYesBox, &ControlPanel::programOnMenuYesToggled);
  on(programOnMenuNoBox, &ControlPanel::programOnMenuNoToggled);
  on(keyOnMenuNoBox, &ControlPanel::keyOnMenuNoToggled);
  on(keyOnMenuYesBox, &ControlPanel::keyOnMenuYesToggled);
  on(playGreetingBox, &ControlPanel::playGreetingToggled);
  on(showOptionsAtStartBox, &ControlPanel::showOptionsAtStartToggled);
  on(runAtStartupBox, &ControlPanel::runAtStartupToggled);
  on(checkMailBox, &ControlPanel::checkMailToggled);
  on(hideBalloonBox, &ControlPanel::hideBalloonToggled);
  on(voiceLockBox, &ControlPanel::voiceLockToggled);
  on(ignoreSpecialCharactersBox, &ControlPanel::ignoreSpecialCharactersToggled);
  on(checkMailAtStartupBox, &ControlPanel::checkMailAtStartupToggled);
  on(shutdownCommandBox, &ControlPanel::shutdownCommandToggled);
  on(hideMainMenuBox, &ControlPanel::hideMainMenuToggled);
  on(continuousListeningBox, &ControlPanel::continuousListeningToggled);
  on(multiUserBox, &ControlPanel::multiUserToggled);
  on(personalityBox, &ControlPanel::personalityToggled);
  on(disableHelpPromptsBox, &ControlPanel::disableHelpPromptsToggled);
  on(protectPanelBox, &ControlPanel::protectPanelToggled);

  // textChanged is also sent when code calls setText(), unlike textEdited, so these handlers run
  // when stored values are put into the boxes as well. Setting the text a box already has sends
  // nothing.
  auto text = [this](QLineEdit* box, void (ControlPanel::*handler)()) {
    connect(box, &QLineEdit::textChanged, this,
            core::guardedSlot(QStringLiteral("frmOptions.") + box->objectName() + QStringLiteral("_Change"), this,
                              handler));
  };
  text(programPathBox, &ControlPanel::programPathChanged);
  text(lockTextPasswordBox, &ControlPanel::lockTextPasswordChanged);
  text(popServerBox, &ControlPanel::popServerChanged);
  text(mailUserBox, &ControlPanel::mailUserChanged);
  text(mailPasswordBox, &ControlPanel::mailPasswordChanged);
  text(mailIntervalBox, &ControlPanel::mailIntervalChanged);
  text(lockVoicePasswordBox, &ControlPanel::lockVoicePasswordChanged);
  text(cartoonTitleBox, &ControlPanel::cartoonTitleChanged);
  text(panelPasswordBox, &ControlPanel::panelPasswordChanged);
  // The index is captured by value, so each connection keeps its own 0 or 1 after the loop has
  // ended. A reference would point to a variable that no longer exists.
  for (int i = 0; i < 2; ++i)
    connect(characterPositionBoxes[i], &QLineEdit::textChanged, this,
            core::guardedSlot(QStringLiteral("frmOptions.CharPosn_Change(Index)"), [this, i] { characterPositionChanged(i); }));
  // Sent repeatedly while the slider is dragged, since tracking is on by default, and also when
  // code changes the value.
  connect(listenIntervalSlider, &QSlider::valueChanged, this, core::guardedSlot(QStringLiteral("frmOptions.Slider4_Change"), this, &ControlPanel::listenIntervalChanged));
  // Also sent when code selects an entry or fills the list: the first entry added to an empty
  // combo box that is not editable becomes the current one, which moves the index from -1 to 0.
  connect(voiceBox, &QComboBox::currentIndexChanged, this, core::guardedSlot(QStringLiteral("frmOptions.Combo3_Click"), this, &ControlPanel::voiceChosen));

  connect(saveButton, &controls::XpButton::Click, this, core::guardedSlot(QStringLiteral("frmOptions.XpBs1_Click"), this, &ControlPanel::save));
  connect(clearButton, &controls::XpButton::Click, this, core::guardedSlot(QStringLiteral("frmOptions.XpBs3_Click"), this, &ControlPanel::clearEntries));
  connect(taskPane, &platform::TaskPane::itemClick, this, core::guardedSlot(QStringLiteral("frmOptions.vbalExplorerBarCtl5_ItemClick"), this, &ControlPanel::taskItemClicked));
  connect(programsList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List2_DblClick"), this, &ControlPanel::editProgram));
  connect(keysList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List3_DblClick"), this, &ControlPanel::editKey));
  connect(sitesList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List4_DblClick"), this, &ControlPanel::editSite));
  connect(contactsList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List5_DblClick"), this, &ControlPanel::editContact));
  connect(retoriosList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List6_DblClick"), this, &ControlPanel::editRetorio));
  connect(cartoonScriptsList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List7_DblClick"), this, &ControlPanel::editCartoonScript));
  connect(mouseScriptsList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List8_DblClick"), this, &ControlPanel::editMouseScript));
}

// Shows the wait cursor over this window and over children that have no cursor of their own; the
// two links on the cartoon page, for one, keep their pointing hand.
void ControlPanel::mousewait() {
  try {
    setCursor(Qt::WaitCursor);
  } catch (...) {
    core::passOn(QStringLiteral("frmOptions.mousewait"));
  }
}

// Removes the window's own cursor instead of setting an arrow. The calls are not counted, so one
// call here ends the wait cursor however often mousewait() ran before it.
void ControlPanel::mousenormal() {
  try {
    unsetCursor();
  } catch (...) {
    core::passOn(QStringLiteral("frmOptions.mousenormal"));
  }
}

void ControlPanel::closeEvent(QCloseEvent* event) {
  core::handled(QStringLiteral("frmOptions.Form_Unload(Cancel)"), [] { return core::Args::single(0); }, [&] {
    // Set before clearall() and the event pass, so that whatever they run can tell that the panel
    // is closing.
    unloading_ = true;
    clearall();
    QCoreApplication::processEvents();
    // Follows the event pass, so that events already waiting are handled before the main link is
    // refreshed.
    mainLink().Refresh();
  });
  // Nothing here refuses the close: the event is accepted once the work above has returned.
  event->accept();
}

// Null when no panel is open. It does not create one, so it suits code that has something to do
// just when a panel is already there, and its callers have to test the result.
ControlPanel* loadedPanel() { return g_current.data(); }

ControlPanel& panelForm() {
  // While a panel is still loading, this returns that same panel, before its load() has finished,
  // since the constructor sets g_current.
  if (g_current) return *g_current;
  auto* p = core::formAs<ControlPanel>(QStringLiteral("frmOptions"));
  // Keeps a null result from being dereferenced in the return below; the caller gets an error
  // instead of a panel.
  if (!p) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  return *p;
}

void registerPanelForm() {
  core::provideForm(QStringLiteral("frmOptions"), []() -> QWidget* {
    // Construction and load() are two steps, so load() runs on a complete object. When it throws,
    // the window has to be deleted by hand, as nobody else has been given it yet. The destructor
    // then clears g_current, and the next panelForm() asks the registry again instead of returning
    // a panel that failed to load.
    auto* w = new ControlPanel;
    try {
      w->load();
    } catch (...) {
      delete w;
      throw;
    }
    return w;
  });
  // These two run at registration and not inside the factory above, so opening the panel again
  // does not repeat them.
  registerMenuForm();
  startPanelScript();
}

}  // namespace panel
