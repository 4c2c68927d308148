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
#include "controls/XpBs.h"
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

QPointer<ControlPanel> g_current;

// A page: a frame with a grid of rows.
struct PageBuilder {
  QGroupBox* box;
  QGridLayout* grid;
  int row = 0;

  PageBuilder(const QString& name, const QString& caption, QWidget* parent) {
    box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    grid = new QGridLayout(box);
  }
  QLabel* label(const QString& name, const QString& caption) {
    auto* l = new QLabel(caption, box);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
  }
  QLineEdit* line(const QString& name, const QString& caption, const QString& labelName = {}) {
    auto* e = new QLineEdit(box);
    e->setObjectName(name);
    QLabel* l = label(labelName, caption);
    l->setBuddy(e);  // the box is named by its label
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row++, 1);
    return e;
  }
  template <class W>
  W* put(W* w, int columns = 2) {
    grid->addWidget(w, row++, 0, 1, columns);
    return w;
  }
  void pair(QWidget* a, QWidget* b) {
    if (auto* l = qobject_cast<QLabel*>(a)) l->setBuddy(b);  // b is named by its label
    grid->addWidget(a, row, 0);
    grid->addWidget(b, row++, 1);
  }
};

QSlider* slider(const QString& name, int min, int max, int value, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(min, max);
  s->setValue(value);
  return s;
}

}  // namespace

ControlPanel::ControlPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Kelmora - Control Panel"));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
  g_current = this;
  buildControls();
  connectHandlers();
}

ControlPanel::~ControlPanel() {
  if (g_current == this) g_current = nullptr;
}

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
  siteAddressBox->setText(QStringLiteral("http://"));
  sitePhraseBox = web.line(QStringLiteral("Text10"), QStringLiteral("Voice Command:"));
  sitesList = web.put(new EntryList(QStringLiteral("List4"), FrameWeb));
  {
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
  startRecordingButton = new controls::XpBs(FrameMouse, QStringLiteral("XpBs2"));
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
  keysList = new EntryList(QStringLiteral("List3"), FrameKey);
  keyPaletteFrame = new QGroupBox(QStringLiteral("Virtual Keyboard  (Function keys)"), FrameKey);
  keyPaletteFrame->setObjectName(QStringLiteral("Frame12"));
  {
    auto* l = new QVBoxLayout(keyPaletteFrame);
    l->setContentsMargins(2, 2, 2, 2);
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
  retorioOnMenuBox->setEditable(true);
  retorioOnMenuBox->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
  retorioOnMenuBox->setCurrentText(QStringLiteral("No"));
  speak.pair(speak.label({}, QStringLiteral("Right Click Menu")), retorioOnMenuBox);
  retorioAnimationBox = new QComboBox(FrameSpeak);
  retorioAnimationBox->setObjectName(QStringLiteral("Combo4"));
  retorioAnimationBox->setEditable(true);
  speak.pair(speak.label({}, QStringLiteral("Play Animation:")), retorioAnimationBox);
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
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: #0000ee; text-decoration: underline;"));
    l->setCursor(Qt::PointingHandCursor);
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
  for (EntryList* l : {dictationPhrasesList, dictationKeysList}) l->setToolTip(QStringLiteral("Double Click to Change"));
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
  Text18 = setup.line(QStringLiteral("Text18"), QStringLiteral("Your Name: "));
  Text17 = setup.line(QStringLiteral("Text17"), QStringLiteral("Introduction Greeting:"));
  Command5 = new QPushButton(QStringLiteral("Test"), FrameSetup);
  Command5->setObjectName(QStringLiteral("Command5"));
  Command5->setToolTip(QStringLiteral("Here it.."));
  Command5->setAccessibleName(QStringLiteral("Test the greeting"));
  Command5->setAutoDefault(false);
  setup.grid->addWidget(Command5, setup.row - 1, 2);
  Combo3 = new QComboBox(FrameSetup);
  Combo3->setObjectName(QStringLiteral("Combo3"));
  setup.pair(setup.label({}, QStringLiteral("Character Voice:")), Combo3);
  {
    auto* pos = new QWidget(FrameSetup);
    auto* h = new QHBoxLayout(pos);
    h->setContentsMargins(0, 0, 0, 0);
    const char* const posNames[] = {"Horizontal Position:", " Vertical Position:"};
    for (int i = 0; i < 2; ++i) {
      CharPosn[i] = new QLineEdit(pos);
      CharPosn[i]->setObjectName(QStringLiteral("CharPosn(%1)").arg(i));
      // Locked: dragging the character fills them.
      CharPosn[i]->setReadOnly(true);
      CharPosn[i]->setAccessibleName(QString::fromUtf8(posNames[i]).trimmed());
      h->addWidget(CharPosn[i]);
    }
    Charsize = new QLineEdit(pos);
    Charsize->setObjectName(QStringLiteral("Charsize"));
    Charsize->setMaxLength(3);
    Charsize->setAccessibleName(QStringLiteral("Character Size:"));
    h->addWidget(Charsize);
    h->addWidget(new QLabel(QStringLiteral("%"), pos));
    Picture1 = new QLabel(pos);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    Picture1->setToolTip(QStringLiteral(
        "Tip: Hold down right mouse button and drag the character to change the position field values automatically."));
    Picture1->setAccessibleName(QStringLiteral("Listen"));
    controls::makeLabelPressable(Picture1, QAccessible::Button);
    h->addWidget(Picture1);
    setup.pair(setup.label({}, QStringLiteral("Position / Size:")), pos);
  }
  chameleonButton12 = new controls::ChameleonButton(FrameSetup, QStringLiteral("chameleonButton12"));
  chameleonButton12->setCaption(QStringLiteral("Preview Settings"));
  chameleonButton13 = new controls::ChameleonButton(FrameSetup, QStringLiteral("chameleonButton13"));
  chameleonButton13->setCaption(QStringLiteral("Save Size And POS"));
  setup.pair(chameleonButton12, chameleonButton13);
  {
    auto* sec = new QGroupBox(QStringLiteral(" System Security Options "), FrameSetup);
    auto* g = new QGridLayout(sec);
    Check10 = new OptionBox(QStringLiteral("Check10"), QStringLiteral("Enable Voice Password Screen"), sec);
    Check19 = new OptionBox(QStringLiteral("Check19"), QStringLiteral("Password protect KL control panel"), sec);
    Label43 = new QLabel(QStringLiteral("Voice Screen Text Password"), sec);
    Label43->setObjectName(QStringLiteral("Label43"));
    Label44 = new QLabel(QStringLiteral("Voice Screen Voice Password"), sec);
    Label44->setObjectName(QStringLiteral("Label44"));
    Label22 = new QLabel(QStringLiteral("KL Control Panel Text Password"), sec);
    Label22->setObjectName(QStringLiteral("Label22"));
    Text7 = new QLineEdit(sec);
    Text21 = new QLineEdit(sec);
    Text31 = new QLineEdit(sec);
    Text7->setObjectName(QStringLiteral("Text7"));
    Text21->setObjectName(QStringLiteral("Text21"));
    Text31->setObjectName(QStringLiteral("Text31"));
    for (auto* t : {Text7, Text21, Text31}) t->setEchoMode(QLineEdit::Password);
    g->addWidget(Check10, 0, 0, 1, 2);
    g->addWidget(Label43, 1, 0);
    g->addWidget(Text7, 1, 1);
    g->addWidget(Label44, 2, 0);
    g->addWidget(Text21, 2, 1);
    g->addWidget(Check19, 3, 0, 1, 2);
    g->addWidget(Label22, 4, 0);
    g->addWidget(Text31, 4, 1);
    setup.put(sec);
  }

  // ---- advanced options ----
  PageBuilder adv(QStringLiteral("FrameAdvanced"), QStringLiteral("Advanced Program Options"), stack);
  FrameAdvanced = adv.box;
  {
    auto* opts = new QGroupBox(QStringLiteral("Program Options"), FrameAdvanced);
    auto* g = new QGridLayout(opts);
    struct Def {
      OptionBox** box;
      const char* name;
      const char* caption;
      const char* tip;
    };
    const Def defs[] = {
        {&Check15, "Check15", "Enable continuous listening mode", "Start Listening / Stop Listening Active When Enabled"},
        {&Check6, "Check6", "Show options menu on program start.", ""},
        {&Check7, "Check7", "Auto run at windows startup.", ""},
        {&Check9, "Check9", "Hide balloon when speaking", ""},
        {&Check11, "Check11", "Ignore special characters when reading outlloud", ""},
        {&Check12, "Check12", "Check for new e-mail at startup", ""},
        {&Check5, "Check5", "Play Introduction (greeting, time and date)", "Play time and date?"},
        {&Check16, "Check16", "Enable Multi user profile support", "Obtains Logged On Windows User"},
        {&Check17, "Check17", "Enable character personality", "Joke around with you"},
        {&Check13, "Check13", "Enable windows shutdown voice command", ""},
        {&Check14, "Check14", "Hide main menu on program startup", ""},
        {&Check18, "Check18", "Disable character help prompts ", ""},
    };
    int i = 0;
    for (const Def& d : defs) {
      *d.box = new OptionBox(QString::fromUtf8(d.name), QString::fromUtf8(d.caption), opts);
      if (*d.tip) (*d.box)->setToolTip(QString::fromUtf8(d.tip));
      g->addWidget(*d.box, i / 2, i % 2);
      ++i;
    }
    Slider4 = slider(QStringLiteral("Slider4"), 1000, 10000, 7000, opts);
    auto* interval = new QLabel(QStringLiteral("Continuous Listen Interval"), opts);
    interval->setBuddy(Slider4);  // the slider is named by its label, not by its group
    g->addWidget(interval, i / 2 + 1, 0);
    g->addWidget(Slider4, i / 2 + 1, 1);
    adv.put(opts);
  }
  {
    auto* pop = new QGroupBox(QStringLiteral("Pop Server"), FrameAdvanced);
    auto* g = new QGridLayout(pop);
    Check8 = new OptionBox(QStringLiteral("Check8"), QStringLiteral("Check for new email messages"), pop);
    Check8->setToolTip(QStringLiteral("Click to enable email checking."));
    g->addWidget(Check8, 0, 0, 1, 3);
    auto lab = [&](QLabel*& l, const char* name, const char* caption) {
      l = new QLabel(QString::fromUtf8(caption), pop);
      l->setObjectName(QString::fromUtf8(name));
    };
    lab(Label6, "Label6", "Pop Server:");
    lab(Label9, "Label9", "User Name:");
    lab(Label8, "Label8", "Password:");
    lab(Label10, "Label10", "Check Every:");
    lab(Label37, "Label37", "Minutes");
    Text8 = new QLineEdit(pop);
    Text9 = new QLineEdit(pop);
    Text19 = new QLineEdit(pop);
    Text20 = new QLineEdit(pop);
    Text8->setObjectName(QStringLiteral("Text8"));
    Text9->setObjectName(QStringLiteral("Text9"));
    Text19->setObjectName(QStringLiteral("Text19"));
    Text20->setObjectName(QStringLiteral("Text20"));
    Text19->setEchoMode(QLineEdit::Password);
    Text20->setMaxLength(2);
    UpDown1 = new QSpinBox(pop);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(1, 99);
    g->addWidget(Label6, 1, 0);
    g->addWidget(Text8, 1, 1, 1, 2);
    g->addWidget(Label9, 2, 0);
    g->addWidget(Text9, 2, 1, 1, 2);
    g->addWidget(Label8, 3, 0);
    g->addWidget(Text19, 3, 1, 1, 2);
    g->addWidget(Label10, 4, 0);
    g->addWidget(Text20, 4, 1);
    g->addWidget(UpDown1, 4, 2);
    g->addWidget(Label37, 4, 3);
    for (QWidget* w : std::initializer_list<QWidget*>{Label6, Text8, Label9, Text9, Label8, Text19, Label10, Text20,
                                                      UpDown1, Label37})
      w->setEnabled(false);
    adv.put(pop);
  }
  ActAgentctCom = new QComboBox(FrameAdvanced);
  ActAgentctCom->setObjectName(QStringLiteral("ActAgentctCom"));
  ActAgentctCom->setEditable(true);
  ActAgentctCom->setAccessibleName(QStringLiteral("Animation Previews"));
  adv.pair(adv.label({}, QStringLiteral("Animation Previews")), ActAgentctCom);
  Command18 = new QPushButton(QStringLiteral("Sing A Wave File"), FrameAdvanced);
  Command18->setObjectName(QStringLiteral("Command18"));
  Command18->setAutoDefault(false);
  adv.put(Command18, 1);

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
  for (const auto& [list, name] : listNames)
    if (list->accessibleName().isEmpty()) list->setAccessibleName(QString::fromUtf8(name));

  for (QGroupBox* page : {FramePrograms, FrameWeb, FrameMouse, FrameKey, FrameSpeak, FrameDatabase, FrameCartoon,
                          FrameDictation, FrameSetup, FrameAdvanced}) {
    pages->addWidget(page, 0, 0);
    page->setVisible(page == FrameSetup);
  }

  auto* foot = new QHBoxLayout;
  hintLabel = new QLabel(
      QStringLiteral("Click the save button after entering or changing any of the information shown above."), this);
  hintLabel->setObjectName(QStringLiteral("Label23"));
  hintLabel->setWordWrap(true);
  foot->addWidget(hintLabel, 1);
  saveButton = new controls::XpBs(this, QStringLiteral("XpBs1"));
  saveButton->setCaption(QStringLiteral("Save"));
  clearButton = new controls::XpBs(this, QStringLiteral("XpBs3"));
  clearButton->setCaption(QStringLiteral("Clear"));
  saveButton->setFixedSize(80, 28);
  clearButton->setFixedSize(80, 28);
  foot->addWidget(saveButton);
  foot->addWidget(clearButton);
  right->addLayout(foot);

  for (EntryList* l : {programsList, keysList, sitesList, contactsList, retoriosList, cartoonScriptsList, mouseScriptsList})
    l->setToolTip(QStringLiteral("Double Click To Change or Delete"));

  // Design ticks: "No" on both menu choices.
  programOnMenuNoBox->setValue(1);
  keyOnMenuNoBox->setValue(1);
}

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
  on(Check5, &ControlPanel::Check5_Click);
  on(Check6, &ControlPanel::Check6_Click);
  on(Check7, &ControlPanel::Check7_Click);
  on(Check8, &ControlPanel::Check8_Click);
  on(Check9, &ControlPanel::Check9_Click);
  on(Check10, &ControlPanel::Check10_Click);
  on(Check11, &ControlPanel::Check11_Click);
  on(Check12, &ControlPanel::Check12_Click);
  on(Check13, &ControlPanel::Check13_Click);
  on(Check14, &ControlPanel::Check14_Click);
  on(Check15, &ControlPanel::Check15_Click);
  on(Check16, &ControlPanel::Check16_Click);
  on(Check17, &ControlPanel::Check17_Click);
  on(Check18, &ControlPanel::Check18_Click);
  on(Check19, &ControlPanel::Check19_Click);

  auto text = [this](QLineEdit* box, void (ControlPanel::*handler)()) {
    connect(box, &QLineEdit::textChanged, this,
            core::guardedSlot(QStringLiteral("frmOptions.") + box->objectName() + QStringLiteral("_Change"), this,
                              handler));
  };
  text(programPathBox, &ControlPanel::programPathChanged);
  text(Text7, &ControlPanel::Text7_Change);
  text(Text8, &ControlPanel::Text8_Change);
  text(Text9, &ControlPanel::Text9_Change);
  text(Text19, &ControlPanel::Text19_Change);
  text(Text20, &ControlPanel::Text20_Change);
  text(Text21, &ControlPanel::Text21_Change);
  text(cartoonTitleBox, &ControlPanel::cartoonTitleChanged);
  text(Text31, &ControlPanel::Text31_Change);
  for (int i = 0; i < 2; ++i)
    connect(CharPosn[i], &QLineEdit::textChanged, this,
            core::guardedSlot(QStringLiteral("frmOptions.CharPosn_Change(Index)"), [this, i] { CharPosn_Change(i); }));
  connect(Slider4, &QSlider::valueChanged, this, core::guardedSlot(QStringLiteral("frmOptions.Slider4_Change"), this, &ControlPanel::Slider4_Change));
  connect(Combo3, &QComboBox::currentIndexChanged, this, core::guardedSlot(QStringLiteral("frmOptions.Combo3_Click"), this, &ControlPanel::Combo3_Click));

  connect(saveButton, &controls::XpBs::Click, this, core::guardedSlot(QStringLiteral("frmOptions.XpBs1_Click"), this, &ControlPanel::save));
  connect(clearButton, &controls::XpBs::Click, this, core::guardedSlot(QStringLiteral("frmOptions.XpBs3_Click"), this, &ControlPanel::clearEntries));
  connect(taskPane, &platform::TaskPane::itemClick, this, core::guardedSlot(QStringLiteral("frmOptions.vbalExplorerBarCtl5_ItemClick"), this, &ControlPanel::taskItemClicked));
  connect(programsList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List2_DblClick"), this, &ControlPanel::editProgram));
  connect(keysList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List3_DblClick"), this, &ControlPanel::editKey));
  connect(sitesList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List4_DblClick"), this, &ControlPanel::editSite));
  connect(contactsList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List5_DblClick"), this, &ControlPanel::editContact));
  connect(retoriosList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List6_DblClick"), this, &ControlPanel::editRetorio));
  connect(cartoonScriptsList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List7_DblClick"), this, &ControlPanel::editCartoonScript));
  connect(mouseScriptsList, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List8_DblClick"), this, &ControlPanel::editMouseScript));
}

void ControlPanel::mousewait() {
  try {
    setCursor(Qt::WaitCursor);
  } catch (...) {
    core::passOn(QStringLiteral("frmOptions.mousewait"));
  }
}

void ControlPanel::mousenormal() {
  try {
    unsetCursor();
  } catch (...) {
    core::passOn(QStringLiteral("frmOptions.mousenormal"));
  }
}

void ControlPanel::closeEvent(QCloseEvent* event) {
  core::handled(QStringLiteral("frmOptions.Form_Unload(Cancel)"), [] { return core::Args::single(0); }, [&] {
    unloading_ = true;
    clearall();
    QCoreApplication::processEvents();
    mainLink().Refresh();
  });
  event->accept();
}

ControlPanel* loadedPanel() { return g_current.data(); }

ControlPanel& panelForm() {
  if (g_current) return *g_current;
  auto* p = core::formAs<ControlPanel>(QStringLiteral("frmOptions"));
  if (!p) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  return *p;
}

void registerPanelForm() {
  core::provideForm(QStringLiteral("frmOptions"), []() -> QWidget* {
    auto* w = new ControlPanel;
    try {
      w->load();
    } catch (...) {
      delete w;
      throw;
    }
    return w;
  });
  registerMenuForm();
  startPanelScript();
}

}  // namespace panel
