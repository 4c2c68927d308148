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
  Text25 = speak.line(QStringLiteral("Text25"), QStringLiteral("If You Say :"));
  Text26 = new QPlainTextEdit(FrameSpeak);
  Text26->setObjectName(QStringLiteral("Text26"));
  Text26->setMaximumHeight(48);
  Text26->setTabChangesFocus(true);  // Tab moves on, as in every other box
  speak.pair(speak.label({}, QStringLiteral("Then I Say:")), Text26);
  Combo2 = new QComboBox(FrameSpeak);
  Combo2->setObjectName(QStringLiteral("Combo2"));
  Combo2->setEditable(true);
  Combo2->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
  Combo2->setCurrentText(QStringLiteral("No"));
  speak.pair(speak.label({}, QStringLiteral("Right Click Menu")), Combo2);
  Combo4 = new QComboBox(FrameSpeak);
  Combo4->setObjectName(QStringLiteral("Combo4"));
  Combo4->setEditable(true);
  speak.pair(speak.label({}, QStringLiteral("Play Animation:")), Combo4);
  Slider1 = slider(QStringLiteral("Slider1"), 1, 65535, 65535, FrameSpeak);
  Slider2 = slider(QStringLiteral("Slider2"), 50, 400, 50, FrameSpeak);
  Slider3 = slider(QStringLiteral("Slider3"), 50, 250, 156, FrameSpeak);
  speak.pair(speak.label({}, QStringLiteral("Volume")), Slider1);
  speak.pair(speak.label({}, QStringLiteral("Pitch")), Slider2);
  speak.pair(speak.label({}, QStringLiteral("Speed")), Slider3);
  Combo1 = new QComboBox(FrameSpeak);
  Combo1->setObjectName(QStringLiteral("Combo1"));
  Combo1->setEditable(true);
  Combo1->addItems({QStringLiteral("Normal"), QStringLiteral("Monotone"), QStringLiteral("Whisper")});
  Combo1->setCurrentText(QStringLiteral("Normal"));
  speak.pair(speak.label({}, QStringLiteral("Voice")), Combo1);
  Command11 = new QPushButton(QStringLiteral("Set All Setting To Defaults"), FrameSpeak);
  Command11->setObjectName(QStringLiteral("Command11"));
  Command29 = new QPushButton(QStringLiteral("Play Animation/Speak Text"), FrameSpeak);
  Command29->setObjectName(QStringLiteral("Command29"));
  for (QPushButton* b : {Command11, Command29}) b->setAutoDefault(false);
  speak.pair(Command11, Command29);
  List6 = speak.put(new EntryList(QStringLiteral("List6"), FrameSpeak));

  // ---- contacts ----
  PageBuilder db(QStringLiteral("FrameDatabase"), QStringLiteral("Add / Edit Database Contacts"), stack);
  FrameDatabase = db.box;
  Text15 = db.line(QStringLiteral("Text15"), QStringLiteral("*Name:"));
  Text16 = db.line(QStringLiteral("Text16"), QStringLiteral("*Voice Command:"));
  Text14 = db.line(QStringLiteral("Text14"), QStringLiteral("Phone Number:"));
  DBAdd1 = db.line(QStringLiteral("DBAdd1"), QStringLiteral("Address 1:"));
  DBAdd2 = db.line(QStringLiteral("DBAdd2"), QStringLiteral("Address 2:"));
  DBCity = db.line(QStringLiteral("DBCity"), QStringLiteral("City:"));
  Text22 = db.line(QStringLiteral("Text22"), QStringLiteral("State:"));
  DBPost = db.line(QStringLiteral("DBPost"), QStringLiteral("Postal Code:"));
  DBEMail = db.line(QStringLiteral("DBEMail"), QStringLiteral("E-Mail Address:"));
  List5 = db.put(new EntryList(QStringLiteral("List5"), FrameDatabase));

  // ---- cartoon ----
  PageBuilder cart(QStringLiteral("FrameCartoon"), QStringLiteral("Add / Edit Cartoon Scripts From Zantora"), stack);
  FrameCartoon = cart.box;
  Text28 = cart.line(QStringLiteral("Text28"), QStringLiteral("Cartoon Title:"));
  Text27 = cart.line(QStringLiteral("Text27"), QStringLiteral("Voice Activation Command:"));
  Text29 = cart.line(QStringLiteral("Text29"), QStringLiteral("Cartoon Script File Location:"));
  Text27->setEnabled(false);
  Text29->setEnabled(false);
  chameleonButton14 = new controls::ChameleonButton(FrameCartoon, QStringLiteral("chameleonButton14"));
  chameleonButton14->setCaption(QStringLiteral("Browse Scripts.."));
  chameleonButton15 = new controls::ChameleonButton(FrameCartoon, QStringLiteral("chameleonButton15"));
  chameleonButton15->setCaption(QStringLiteral("Create Cartoon Script"));
  cart.pair(chameleonButton14, chameleonButton15);
  Label17 = cart.label(QStringLiteral("Label17"), QStringLiteral("Upload A Cartoon Script"));
  Label18 = cart.label(QStringLiteral("Label18"), QStringLiteral("Download Cartoon Scripts"));
  // Links by look and for every user: the mouse, Tab with Space or Enter,
  // and assistive tools (a link named by its caption, with a press action).
  for (QLabel* l : {Label17, Label18}) {
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: #0000ee; text-decoration: underline;"));
    l->setCursor(Qt::PointingHandCursor);
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    controls::makeLabelPressable(l, QAccessible::Link);
  }
  cart.pair(Label17, Label18);
  List7 = cart.put(new EntryList(QStringLiteral("List7"), FrameCartoon));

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
  List9 = new EntryList(QStringLiteral("List9"), FrameDictation);
  List10 = new EntryList(QStringLiteral("List10"), FrameDictation);
  {
    QLabel* phrases = dict.label({}, QStringLiteral("Custom Voice Activation Keyword(s)"));
    QLabel* keys = dict.label({}, QStringLiteral("Custom Key Combanation(s) To Insert"));
    phrases->setBuddy(List9);
    keys->setBuddy(List10);
    dict.pair(phrases, keys);
  }
  for (EntryList* l : {List9, List10}) l->setToolTip(QStringLiteral("Double Click to Change"));
  List9->setAccessibleName(QStringLiteral("Custom Voice Activation Keyword(s)"));
  List10->setAccessibleName(QStringLiteral("Custom Key Combanation(s) To Insert"));
  dict.pair(List9, List10);
  Command51 = new QPushButton(QStringLiteral("Add"), FrameDictation);
  Command51->setObjectName(QStringLiteral("Command51"));
  Command51->setAutoDefault(false);
  Command52 = new QPushButton(QStringLiteral("Delete "), FrameDictation);
  Command52->setObjectName(QStringLiteral("Command52"));
  Command52->setAutoDefault(false);
  dict.pair(Command51, Command52);
  Command46 = new QPushButton(QStringLiteral("Save All Custom Dictation Options"), FrameDictation);
  Command46->setObjectName(QStringLiteral("Command46"));
  Command46->hide();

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

  Text30 = new QLineEdit(QStringLiteral("Text30"), this);
  Text30->setObjectName(QStringLiteral("Text30"));
  Text30->setAccessibleName(QStringLiteral("Dictation key file"));
  Text30->hide();

  // The pages' lists, named for assistive tools by what they list.
  const std::pair<QListWidget*, const char*> listNames[] = {
      {dropList, "Drag And Drop"},        {programsList, "Programs and Files"}, {sitesList, "Websites"},
      {mouseScriptsList, "Mouse Macros"},         {keysList, "Keyboard Commands"},  {List6, "Retorio's"},
      {List5, "Database Contacts"},    {List7, "Cartoon Scripts"},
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

  for (EntryList* l : {programsList, keysList, sitesList, List5, List6, List7, mouseScriptsList})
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
  text(Text28, &ControlPanel::Text28_Change);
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
  connect(List5, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List5_DblClick"), this, &ControlPanel::List5_DblClick));
  connect(List6, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List6_DblClick"), this, &ControlPanel::List6_DblClick));
  connect(List7, &EntryList::DblClick, this, core::guardedSlot(QStringLiteral("frmOptions.List7_DblClick"), this, &ControlPanel::List7_DblClick));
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
