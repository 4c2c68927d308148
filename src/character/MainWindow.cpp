// The main window: construction, controls, task pane, seams, speech options
// and the ways out.
#include "character/MainWindow.h"
#include "character/LexiconImportWizard.h"
#include "character/SecretScenesWindow.h"
#include "character/DictationWindow.h"

#include "agent/SpeechText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "character/RecognizerControl.h"
#include "character/IdleChatter.h"
#include "controls/Accessibility.h"
#include "controls/ChameleonButton.h"
#include "core/AppState.h"
#include "core/ErrorReport.h"
#include "core/EventGuard.h"
#include "core/FormRegistry.h"
#include "core/ErrorTrail.h"
#include "core/Main.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"
#include "platform/TaskPane.h"
#include "panel/MainLink.h"
#include "panel/ControlPanel.h"
#include "platform/WindowKeys.h"

namespace character {

namespace {

// Empty until setHostFactory() fills it. As a function-local static it is constructed on first
// use, whatever the order in which source files are initialised.
MainWindow::HostFactory& hostFactory() {
  static MainWindow::HostFactory f;
  return f;
}

// The one main window while it lives (also while its load runs, before the
// form registry has it).
QPointer<MainWindow>& currentWindow() {
  // QPointer resets itself when the window is destroyed, so mainWindow() then yields null instead
  // of a dangling address.
  static QPointer<MainWindow> w;
  return w;
}

// Draws a small lamp, green for on and red for off. A circle of 13 with a margin of 1.5 on both
// sides fills the 16 pixel picture exactly, outline included.
QLabel* statusPicture(QWidget* parent, const QString& name, bool on) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(on ? QColor(0, 110, 0) : QColor(120, 0, 0), 1));
  p.setBrush(on ? QColor(40, 200, 40) : QColor(200, 40, 40));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  // The painter is still in scope, so it is ended by hand before the label takes the pixmap. A
  // pixmap should not be shared while a painter is active on it.
  p.end();
  l->setPixmap(pm);
  l->setFixedSize(16, 16);
  l->setToolTip(on ? QStringLiteral("On") : QStringLiteral("Off"));
  // Both lamps of a row start hidden; the show functions for the status rows later pick which one
  // is seen.
  l->setVisible(false);
  return l;
}

QSlider* speechSlider(QWidget* parent, const QString& name, int lo, int hi, int value) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  // The range has to be set before the value. A new QSlider covers 0 to 99 and would clamp a pitch
  // of 180 to 99.
  s->setRange(lo, hi);
  s->setSingleStep(1);
  s->setPageStep(5);
  s->setValue(value);
  return s;
}

// A button as the main window's stored definition places it: its caption,
// the glossy look and the system colours (a new control's defaults are the
// designer's, not this window's).
controls::ChameleonButton* button(QWidget* parent, const QString& name, const QString& caption) {
  auto* b = new controls::ChameleonButton(parent, name);
  b->setObjectName(name);
  controls::PropertyBag stored;
  stored.write(QStringLiteral("TX"), caption);
  stored.write(QStringLiteral("BTYPE"), int(controls::ChameleonButton::GlossPanel));
  stored.write(QStringLiteral("COLTYPE"), int(controls::ChameleonButton::SystemColors));
  b->readProperties(stored);
  b->setMinimumSize(90, 24);
  return b;
}

QLabel* linkLabel(QWidget* parent, const QString& name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  l->setCursor(Qt::PointingHandCursor);
  // Without tracking, Qt sends move events only while a mouse button is held, and LabelEvents
  // would miss most of the hovering.
  l->setMouseTracking(true);
  l->setStyleSheet(QStringLiteral("color: rgb(0,0,0)"));
  controls::makeLabelPressable(l, QAccessible::Link);
  return l;
}

QLabel* captionButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(18, 18);
  l->setFrameShape(QFrame::Box);
  QFont f(QStringLiteral("Terminal"), 9);
  f.setBold(true);
  l->setFont(f);
  // The visible text is a single character such as "_", so the tip doubles as the accessible name.
  l->setToolTip(tip);
  l->setAccessibleName(tip);
  l->setCursor(Qt::PointingHandCursor);
  controls::makeLabelPressable(l, QAccessible::Button);
  return l;
}

// Routes clicks and hovers of plain labels to the window's handlers.
class LabelEvents : public QObject {
 public:
  // The filter is a child of the window it calls, so it is deleted along with the window and w_
  // needs no check.
  LabelEvents(MainWindow* w) : QObject(w), w_(w) {}
  // The guard keeps exceptions from leaving an event filter, which Qt does not support. Returning
  // false lets the label go on to handle the event itself, for example to show its tooltip.
  bool eventFilter(QObject* o, QEvent* e) override {
    core::guardEvent(QStringLiteral("Form1.LabelEvents"), [&] { route(o, e); });
    return false;
  }

 private:
  // The labels are told apart by object name alone. Renaming one in buildControls() without
  // changing it here silently disconnects it, as no branch then matches.
  void route(QObject* o, QEvent* e) {
    const QString n = o->objectName();
    if (e->type() == QEvent::MouseButtonRelease) {
      if (n == u"Label11") w_->openMicrophoneWizard();
      else if (n == u"Label12") w_->openCommandTraining();
      else if (n == u"Label13") w_->openDictationTraining();
      else if (n == u"Label15") w_->minimizeWindow();
      else if (n == u"Label16") w_->quitClicked();
      else if (n == u"Label18") w_->hideWindow();
      return;
    }
    // Colours the link under the mouse. Leaving a link is not handled here; the colours are reset
    // by the window's own mouseMoveEvent().
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) {
      if (n == u"Label11") w_->hoverLink(11);
      else if (n == u"Label12") w_->hoverLink(12);
      else if (n == u"Label13") w_->hoverLink(13);
    }
  }

  MainWindow* w_;
};

}  // namespace

// There is one set for the whole process. It is returned by reference, so a replacement made
// through it is seen by later callers.
MainWindow::Services& MainWindow::services() {
  static Services s;
  return s;
}

// Takes effect for windows constructed afterwards; a window that already exists keeps its host.
void MainWindow::setHostFactory(HostFactory factory) { hostFactory() = std::move(factory); }

// The environment is read on each call. A variable that is set but empty counts as not set, so the
// built-in address is used.
QString MainWindow::webSite() {
  const QByteArray env = qgetenv("KELMORI_WEBSITE");
  return env.isEmpty() ? QStringLiteral("https://www.kelmora.com") : QString::fromUtf8(env);
}

// The host must be settled before connectHost() and the widgets must exist before a host event can
// reach a handler, hence the order at the end. load() is not called here but by the form factory.
MainWindow::MainWindow(std::shared_ptr<agent::Host> host, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Kelmora"));
  // One set of caption buttons: the window manager's minimise and close
  // (which quits, as the program's own "x" did); no maximise. Escape hides
  // the window (the character stays).
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  platform::onEscape(this, [this] { hideWindow(); });
  // Set before the host is created, so code running during the rest of construction already finds
  // this window through mainWindow().
  currentWindow() = this;
  // A host passed in wins, then the factory, then the real one. A factory that returns null also
  // falls through to the real host.
  if (!host && hostFactory()) host = hostFactory()();
  if (!host) host = std::shared_ptr<agent::Host>(agent::Host::createReal().release());
  // host_ keeps the host alive. characterHost is a plain pointer to the same object and is valid
  // only as long as host_ holds it.
  host_ = std::move(host);
  characterHost = host_.get();
  recognizerControl = new RecognizerControl;
  buildControls();
  connectHost();
}

// The recogniser control was created without a parent, so it is deleted by hand. Clearing the
// pointer matters because the child widgets are destroyed only after this body, in the base class.
MainWindow::~MainWindow() {
  delete recognizerControl;
  recognizerControl = nullptr;
}

void MainWindow::buildControls() {
  // Tracking is needed here and on the right-hand column, so that moves without a pressed button
  // are delivered and can reset the link colours.
  setMouseTracking(true);
  auto* events = new LabelEvents(this);

  // The three timers are only configured and connected here, not started. Their intervals are
  // about 65.5 seconds, 7 seconds and one minute, and closeEvent() stops all three.
  mailTimer = new QTimer(this);
  mailTimer->setObjectName(QStringLiteral("Timer1"));
  mailTimer->setInterval(65530);
  keepAliveTimer = new QTimer(this);
  keepAliveTimer->setObjectName(QStringLiteral("Timer2"));
  keepAliveTimer->setInterval(7000);
  idleChatterTimer = new QTimer(this);
  idleChatterTimer->setObjectName(QStringLiteral("Timer3"));
  idleChatterTimer->setInterval(60000);
  // Each slot is wrapped with a label that names it in error handling. An exception thrown
  // straight out of a slot would run into Qt's event loop, which is not made to pass it on.
  connect(mailTimer, &QTimer::timeout, this, core::guardedSlot(QStringLiteral("Form1.Timer1_Timer"), this, &MainWindow::checkMail));
  connect(keepAliveTimer, &QTimer::timeout, this, core::guardedSlot(QStringLiteral("Form1.Timer2_Timer"), this, &MainWindow::keepListeningAlive));
  connect(idleChatterTimer, &QTimer::timeout, this, core::guardedSlot(QStringLiteral("Form1.Timer3_Timer"), this, &MainWindow::chatWhenIdle));

  itemIcons = platform::ImageList::appItemIcons();
  titleIcons = platform::ImageList::appTitleIcons();
  // A label that is not shown and merely holds the watermark pixmap. buildTaskPane() takes the
  // picture from here, so it can run only after this function.
  watermarkPicture = new QLabel(this);
  watermarkPicture->setObjectName(QStringLiteral("picRes"));
  watermarkPicture->setPixmap(platform::ImageList::appWatermark());
  watermarkPicture->setVisible(false);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  taskPane = new platform::TaskPane(this);
  taskPane->setObjectName(QStringLiteral("vbalExplorerBarCtl1"));
  // Integer division gives a fixed width of 249 pixels. Extra window width therefore goes to the
  // right-hand column, which has the stretch factor 1.
  taskPane->setFixedWidth(3735 / 15);
  connect(taskPane, &platform::TaskPane::itemClick, this, core::guardedSlot(QStringLiteral("Form1.vbalExplorerBarCtl1_ItemClick"), this, &MainWindow::taskItemClicked));
  outer->addWidget(taskPane);

  auto* right = new QWidget(this);
  right->setMouseTracking(true);
  auto* col = new QVBoxLayout(right);
  col->setContentsMargins(8, 4, 8, 8);
  outer->addWidget(right, 1);

  // The window's own caption buttons are not drawn: the window manager's
  // frame carries minimise and close, Escape hides (their handlers stay).
  minimizeButton =
      captionButton(right, QStringLiteral("Label15"), QStringLiteral("_"), QStringLiteral("Minimize Window"));
  hideButton = captionButton(right, QStringLiteral("Label18"), QStringLiteral("h"), QStringLiteral("Hide Window"));
  quitButton = captionButton(right, QStringLiteral("Label16"), QStringLiteral("x"), QStringLiteral("Quit Kelmora"));
  for (QLabel* l : {minimizeButton, hideButton, quitButton}) {
    l->installEventFilter(events);
    l->hide();
  }

  // Status frame.
  auto* status = new QGroupBox(QStringLiteral("Current Speech Engine Status"), right);
  status->setObjectName(QStringLiteral("FrameStatus"));
  auto* sg = new QGridLayout(status);
  commandOffIcon = statusPicture(status, QStringLiteral("Image3"), false);
  commandOnIcon = statusPicture(status, QStringLiteral("Image4"), true);
  dictationOffIcon = statusPicture(status, QStringLiteral("Image7"), false);
  dictationOnIcon = statusPicture(status, QStringLiteral("Image8"), true);
  listeningOffIcon = statusPicture(status, QStringLiteral("Image5"), false);
  listeningOnIcon = statusPicture(status, QStringLiteral("Image6"), true);
  const QStringList rows = {QStringLiteral("Command and Control Mode"), QStringLiteral("Text Dictation Mode"),
                            QStringLiteral("Continuous Listening Mode")};
  // Each pair is off first, on second, and its position must match the text in rows: index 1 is
  // the dictation pair and the "Text Dictation Mode" line.
  const std::array<std::pair<QLabel*, QLabel*>, 3> pics = {
      std::pair{commandOffIcon, commandOnIcon}, std::pair{dictationOffIcon, dictationOnIcon},
      std::pair{listeningOffIcon, listeningOnIcon}};
  for (int r = 0; r < 3; ++r) {
    auto* cell = new QWidget(status);
    auto* cl = new QHBoxLayout(cell);
    cl->setContentsMargins(0, 0, 0, 0);
    // The lamps were created as children of the group box and move into a cell of their own. The
    // cell is 20 pixels wide, enough for one lamp of 16 but not for two, so a row relies on at
    // most one being visible.
    pics[r].first->setParent(cell);
    pics[r].second->setParent(cell);
    cl->addWidget(pics[r].first);
    cl->addWidget(pics[r].second);
    cell->setFixedWidth(20);
    sg->addWidget(cell, r, 0);
    sg->addWidget(new QLabel(rows[r], status), r, 1);
  }
  statusLine = new QLabel(status);
  statusLine->setObjectName(QStringLiteral("Label1"));
  statusLine->setWordWrap(true);
  // Row 3 lies below the three lamp rows 0 to 2, and the line spans both columns.
  sg->addWidget(statusLine, 3, 0, 1, 2);
  col->addWidget(status);

  // Global speech options.
  auto* speech = new QGroupBox(QStringLiteral(" Global Speech Options "), right);
  speech->setObjectName(QStringLiteral("FrameSpeech"));
  auto* gl = new QGridLayout(speech);
  // The last argument of each slider is its default. loadDefaults() repeats the values 65535, 180
  // and 156, so a change has to be made in both places.
  volumeSlider = speechSlider(speech, QStringLiteral("Slider1"), 1, 65535, 65535);
  pitchSlider = speechSlider(speech, QStringLiteral("Slider2"), 50, 400, 180);
  speedSlider = speechSlider(speech, QStringLiteral("Slider3"), 50, 250, 156);
  // Each box is named by its label (assistive tools, and Alt+letter).
  auto labelFor = [speech](const QString& text, QWidget* box) {
    auto* l = new QLabel(text, speech);
    // The ampersand in the caption acts as a shortcut only when the label has a buddy, which then
    // receives the focus.
    l->setBuddy(box);
    box->setAccessibleName(controls::captionText(text));
    return l;
  };
  gl->addWidget(labelFor(QStringLiteral("Vol&ume"), volumeSlider), 0, 0);
  gl->addWidget(volumeSlider, 0, 1);
  gl->addWidget(labelFor(QStringLiteral("&Pitch"), pitchSlider), 1, 0);
  gl->addWidget(pitchSlider, 1, 1);
  gl->addWidget(labelFor(QStringLiteral("Spee&d"), speedSlider), 2, 0);
  gl->addWidget(speedSlider, 2, 1);
  toneBox = new QComboBox(speech);
  toneBox->setObjectName(QStringLiteral("Combo1"));
  // An editable box accepts typed text besides the three entries. That is why sayWithTone() checks
  // the tone before using it.
  toneBox->setEditable(true);
  toneBox->addItems({QStringLiteral("Normal"), QStringLiteral("Monotone"), QStringLiteral("Whisper")});
  toneBox->setCurrentText(QStringLiteral("Normal"));
  gl->addWidget(labelFor(QStringLiteral("Voice To&ne"), toneBox), 3, 0);
  gl->addWidget(toneBox, 3, 1);
  loadDefaultsButton = button(speech, QStringLiteral("chameleonButton1"), QStringLiteral("Load Defaults"));
  testVoiceButton = button(speech, QStringLiteral("chameleonButton3"), QStringLiteral("Test Voice"));
  auto* sb = new QHBoxLayout;
  sb->addWidget(loadDefaultsButton);
  sb->addWidget(testVoiceButton);
  gl->addLayout(sb, 4, 0, 1, 2);
  col->addWidget(speech);

  auto* sayRow = new QHBoxLayout;
  sayTextBox = new QPlainTextEdit(right);
  sayTextBox->setObjectName(QStringLiteral("Text1"));
  sayTextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  sayTextBox->setFixedHeight(60);
  sayTextBox->setAccessibleName(QStringLiteral("Text to say"));
  sayTextBox->setTabChangesFocus(true);  // Tab moves on to "Say It"
  sayItButton = button(right, QStringLiteral("chameleonButton2"), QStringLiteral("Say It"));
  sayRow->addWidget(sayTextBox, 1);
  sayRow->addWidget(sayItButton);
  col->addLayout(sayRow);

  // This box and the next stay hidden and outside any layout. They hold text without taking part
  // in the visible window.
  appLocationBox = new QLineEdit(right);
  appLocationBox->setObjectName(QStringLiteral("Text3"));
  appLocationBox->setAccessibleName(QStringLiteral("Program location"));
  appLocationBox->setVisible(false);
  sceneBox = new QLineEdit(right);
  sceneBox->setObjectName(QStringLiteral("Text2"));
  sceneBox->setAccessibleName(QStringLiteral("Scene"));
  sceneBox->setVisible(false);

  // Speech training links.
  auto* training = new QGroupBox(QStringLiteral("Speech Training"), right);
  training->setObjectName(QStringLiteral("FrameTraining"));
  auto* tl = new QVBoxLayout(training);
  microphoneWizardLink = linkLabel(training, QStringLiteral("Label11"), QStringLiteral("Microphone Adjustment Wizard"));
  commandTrainingLink = linkLabel(training, QStringLiteral("Label12"), QStringLiteral("Voice Command Training Wizard"));
  dictationTrainingLink = linkLabel(training, QStringLiteral("Label13"), QStringLiteral("Dictation Training Wizard"));
  for (QLabel* l : {microphoneWizardLink, commandTrainingLink, dictationTrainingLink}) {
    // A plain QLabel has no click signal, so presses and hovers reach the window only through this
    // filter.
    l->installEventFilter(events);
    tl->addWidget(l);
  }
  col->addWidget(training);

  // Tip panel.
  auto* tips = new QWidget(right);
  tips->setObjectName(QStringLiteral("TipPanel"));
  auto* tg = new QGridLayout(tips);
  auto* heading = new QLabel(QStringLiteral("Did you know..."), tips);
  QFont hf(QStringLiteral("Times New Roman"), 15);
  hf.setBold(true);
  heading->setFont(hf);
  tipLabel = new QLabel(
      QStringLiteral("The Kelmora Control Panel is where you can define programs, shortcuts, key macros, websites, "
                     "and dictation mode commands."),
      tips);
  tipLabel->setObjectName(QStringLiteral("LabelTip"));
  tipLabel->setWordWrap(true);
  nextTipButton = button(tips, QStringLiteral("chameleonButton4"), QStringLiteral("Next"));
  tg->addWidget(heading, 0, 1);
  tg->addWidget(nextTipButton, 1, 0, Qt::AlignTop);
  tg->addWidget(tipLabel, 1, 1);
  col->addWidget(tips);
  // The stretch takes up spare height at the bottom, so the groups above stay together at the top
  // when the window grows.
  col->addStretch(1);

  connect(loadDefaultsButton, &controls::ChameleonButton::Click, this, core::guardedSlot(QStringLiteral("Form1.chameleonButton1_Click"), this, &MainWindow::loadDefaults));
  connect(sayItButton, &controls::ChameleonButton::Click, this, core::guardedSlot(QStringLiteral("Form1.chameleonButton2_Click"), this, &MainWindow::sayText));
  connect(testVoiceButton, &controls::ChameleonButton::Click, this, core::guardedSlot(QStringLiteral("Form1.chameleonButton3_Click"), this, &MainWindow::testVoice));
  connect(nextTipButton, &controls::ChameleonButton::Click, this, core::guardedSlot(QStringLiteral("Form1.chameleonButton4_Click"), this, &MainWindow::showNextTip));

  resize(720, 660);
}

// Must run once per window: a second call would connect each handler again and run it twice for
// one event. The connections end by themselves when the window or the host is destroyed.
void MainWindow::connectHost() {
  connect(characterHost, &agent::Host::command, this, core::guardedSlot(QStringLiteral("Form1.Agent1_Command"), this, &MainWindow::onCommand));
  connect(characterHost, &agent::Host::balloonShow, this, core::guardedSlot(QStringLiteral("Form1.Agent1_BalloonShow"), this, &MainWindow::onBalloonShown));
  connect(characterHost, &agent::Host::balloonHide, this, core::guardedSlot(QStringLiteral("Form1.Agent1_BalloonHide"), this, &MainWindow::onBalloonHidden));
  connect(characterHost, &agent::Host::requestStart, this, core::guardedSlot(QStringLiteral("Form1.Agent1_RequestStart"), this, &MainWindow::onRequestStarted));
  connect(characterHost, &agent::Host::requestComplete, this, core::guardedSlot(QStringLiteral("Form1.Agent1_RequestComplete"), this, &MainWindow::onRequestCompleted));
  connect(characterHost, &agent::Host::shown, this, core::guardedSlot(QStringLiteral("Form1.Agent1_Show"), this, &MainWindow::onCharacterShown));
  connect(characterHost, &agent::Host::dblClick, this, core::guardedSlot(QStringLiteral("Form1.Agent1_DblClick"), this, &MainWindow::onCharacterDoubleClicked));
  connect(characterHost, &agent::Host::dragComplete, this, core::guardedSlot(QStringLiteral("Form1.Agent1_DragComplete"), this, &MainWindow::onCharacterDragged));
  connect(characterHost, &agent::Host::listenDecided, this, core::guardedSlot(QStringLiteral("Form1.Agent1_ListenDecided"), this, &MainWindow::onListenDecided));
  connect(characterHost, &agent::Host::idleStart, this, core::guardedSlot(QStringLiteral("Form1.Agent1_IdleStart"), this, &MainWindow::onIdleStarted));
}

void MainWindow::buildTaskPane() {
  platform::TaskPane* p = taskPane;
  // Drawing is switched off while the bars are filled and back on at the end. An early return
  // added in between would leave the pane without redraws.
  p->setRedraw(false);
  p->setItemImageList(itemIcons);
  p->setTitleImageList(titleIcons);
  using Item = platform::TaskPane::Item;
  // The key "SPECIAL" ties the bar to its items and its watermark. The same string has to be used
  // in all of these calls, and likewise "STASK" and "WEB" for the other bars.
  p->addBar(QStringLiteral("SPECIAL"), QStringLiteral("Kelmora Task"),
            QStringLiteral("These tasks apply to kelmora's main functions."), 6, true);
  const Item special[] = {
      {QStringLiteral("TUTOR"), QStringLiteral("Start Animated &Tutor"), 17,
       QStringLiteral("Teach yourself how to use kelmora."), false},
      {QStringLiteral("HELP"), QStringLiteral("Launch &Help File"), 18,
       QStringLiteral("Find the answers to your questions."), false},
      {QStringLiteral("VIEW"), QStringLiteral("&View / Print All Voice Commands"), 9,
       QStringLiteral("View all defined voice commands."), false},
      {QStringLiteral("CONTROL"), QStringLiteral("Kelmora &Control Panel"), 13,
       QStringLiteral("Controls all voice commands functions."), true},
      {QStringLiteral("ABOUT"), QStringLiteral("&About Kelmora"), 43, {}, false},
      {QStringLiteral("EXIT"), QStringLiteral("&Shutdown Kelmora"), 41, {}, false},
  };
  for (const Item& i : special) p->addItem(QStringLiteral("SPECIAL"), i);
  // Copies the picture that buildControls() stored in the hidden label.
  p->setWatermark(QStringLiteral("SPECIAL"), watermarkPicture->pixmap());

  p->addBar(QStringLiteral("STASK"), QStringLiteral("Advanced Task"), QStringLiteral("Additional software options."));
  const Item advanced[] = {
      {QStringLiteral("MERGE"), QStringLiteral("&Merge Multiple Voice Commands"), 22,
       QStringLiteral("Allow you to put many voice task into one command."), false},
      {QStringLiteral("STOPACT"), QStringLiteral("St&op Character Actions"), 30, {}, false},
      {QStringLiteral("CARTOONS"), QStringLiteral("Build / Play Cartoons"), 23, {}, false},
      {QStringLiteral("VOICESEC"), QStringLiteral("Activate Voice Security"), 24,
       QStringLiteral("Allow you to use a voice password."), false},
      {QStringLiteral("IMPORTDIC"), QStringLiteral("Import External Dictionary"), 25, {}, false},
      {QStringLiteral("READOUT"), QStringLiteral("Read File Outloud"), 12, {}, false},
      {QStringLiteral("LISTEN"), QStringLiteral("Activate Voice Command Mode"), 16, {}, false},
      {QStringLiteral("DICTATE"), QStringLiteral("Activate Dictation Mode"), 15, {}, false},
  };
  for (const Item& i : advanced) p->addItem(QStringLiteral("STASK"), i);

  p->addBar(QStringLiteral("WEB"), QStringLiteral("Online Task"), QStringLiteral("These tasks apply to online events."));
  const Item web[] = {
      {QStringLiteral("UPDATE"), QStringLiteral("Check For Updates"), 26, {}, false},
      {QStringLiteral("HOMEPAGE"), QStringLiteral("Kelmora Homepage"), 27, {}, false},
      {QStringLiteral("CHAR"), QStringLiteral("Get More Characters"), 28, {}, false},
      {QStringLiteral("SENDTO"), QStringLiteral("Send to Friends"), 29, {}, true},
  };
  for (const Item& i : web) p->addItem(QStringLiteral("WEB"), i);
  p->setRedraw(true);
}

// ---------------------------------------------------------------------------
// Speech options.

QString MainWindow::speechPrefix(const QString& tone) const {
  // The order is volume, speed, pitch, tone, which differs from the order of the sliders on
  // screen. All four are strings, so swapped arguments would still compile.
  return agent::speechTagPrefix(QString::number(volumeSlider->value()), QString::number(speedSlider->value()),
                                QString::number(pitchSlider->value()), tone);
}

// Gives the same three slider positions as numbers. The tone is not part of the result, unlike in
// speechPrefix().
agent::SpeechSettings MainWindow::sliderSpeech() const {
  agent::SpeechSettings s;
  s.volume = volumeSlider->value();
  s.speed = speedSlider->value();
  s.pitch = pitchSlider->value();
  return s;
}

namespace {
// The comparison is exact, including case: "Whisper" is accepted, "whisper" and an empty text are
// not.
bool knownTone(const QString& tone) {
  return tone == u"Normal" || tone == u"Monotone" || tone == u"Whisper";
}
}  // namespace

// Shared by sayText() and testVoice(). The tags are put in front of the text, so the slider
// positions at the moment of the call apply to this one request.
void MainWindow::sayWithTone(const QString& text) {
  const QString tone = toneBox->currentText();
  // An unknown tone ends the call quietly, before the character is checked. With "whisper" typed
  // in, nothing is said and no error is raised even if no character is loaded.
  if (!knownTone(tone)) return;
  if (!AgentCharacter) core::raise(91, QStringLiteral("Object variable or With block variable not set"));
  // A hidden character is shown first, so that it is on screen when the speech request follows.
  AgentCharacter->show();
  AgentCharacter->speak(speechPrefix(tone) + text);
}

// Empties the text as well as resetting the voice. The sliders and the tone change on screen only;
// the settings file is written by saveSliders().
void MainWindow::loadDefaults() {
  core::handled(QStringLiteral("Form1.chameleonButton1_Click"), [&] {
    sayTextBox->setPlainText(QString());
    volumeSlider->setValue(65535);
    pitchSlider->setValue(180);
    speedSlider->setValue(156);
    toneBox->setCurrentText(QStringLiteral("Normal"));
  });
}

void MainWindow::sayText() {
  core::handled(QStringLiteral("Form1.chameleonButton2_Click"), [&] {
    // Only a completely empty box is ignored. A single space counts as text and goes on to the
    // character.
    if (sayTextBox->toPlainText().isEmpty()) return;
    sayWithTone(sayTextBox->toPlainText());
  });
}

void MainWindow::testVoice() {
  // No error tail of its own: a failure is reported, never ends the program.
  core::handled(QStringLiteral("Form1.chameleonButton3_Click"), [&] {
    // The sample goes through the text box, so it is visible while the request is made. Whatever
    // the box held before is replaced and not restored.
    sayTextBox->setPlainText(QStringLiteral("This is a sample voice."));
    try {
      sayWithTone(sayTextBox->toPlainText());
    } catch (...) {
      // Clears the sample on the failing path too, then throws the same exception on so that the
      // surrounding handler can report it.
      sayTextBox->setPlainText(QString());
      throw;
    }
    sayTextBox->setPlainText(QString());
  });
}

void MainWindow::showNextTip() {
  try {
    // Truncation gives 0 to 8. A draw of 0.5 becomes 4.5 and then tip 4; a draw below 1/9 becomes
    // 0, which tipText() answers with its default tip.
    short index = static_cast<short>(Rnd() * 9);
    // If anything here throws, the error is dropped and the previous tip simply stays in place.
    tipLabel->setText(ShowRandomTip(index));
  } catch (...) {
  }
}

void MainWindow::openMicrophoneWizard() {
  core::handled(QStringLiteral("Form1.Label11_Click"), [&] {
    panel::panelForm().RunUI(QStringLiteral("MicTraining"), QStringLiteral("Microphone Wizard"));
  });
}

void MainWindow::openCommandTraining() {
  core::handled(QStringLiteral("Form1.Label12_Click"), [&] {
    // The wizard opens only when StartDirectSR() reports success. The other two training links go
    // through the panel's RunUI() and have no such condition.
    if (StartDirectSR()) recognizerControl->tuningDialog(this, QStringLiteral("Kelmora Command Training Wizard"));
  });
}

void MainWindow::openDictationTraining() {
  core::handled(QStringLiteral("Form1.Label13_Click"), [&] {
    panel::panelForm().RunUI(QStringLiteral("UserTraining"), QStringLiteral("Kelmora Dictation Wizard"));
  });
}

// Takes the number in the label's name. All three links are set on each call, so moving from 11 to
// 12 turns the first one black again without a separate reset.
void MainWindow::hoverLink(int which) {
  const std::array<std::pair<int, QLabel*>, 3> links = {
      std::pair{11, microphoneWizardLink}, std::pair{12, commandTrainingLink}, std::pair{13, dictationTrainingLink}};
  for (const auto& [n, l] : links)
    l->setStyleSheet(n == which ? QStringLiteral("color: rgb(0,0,255)") : QStringLiteral("color: rgb(0,0,0)"));
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  // No link has the number 0, so this turns all of them black.
  hoverLink(0);
  QWidget::mouseMoveEvent(event);
}

// Adding the flag keeps the other state bits, such as maximised, for when the window is restored.
void MainWindow::minimizeWindow() { setWindowState(windowState() | Qt::WindowMinimized); }

void MainWindow::hideWindow() { hide(); }

void MainWindow::quitClicked() {
  core::guardEvent(QStringLiteral("Form1.Label16_Click"), [&] { quitProgram(); });
}

void MainWindow::saveSliders() {
  // A settings file that cannot be written is reported; quitting or
  // updating goes on without the sliders' values.
  core::handled(QStringLiteral("Form1.saveSliders"), [&] {
    platform::IniFile ini(core::appState().SettingsPath);
    // The three values are handed over in a single apply() call, as whole numbers in text form.
    ini.apply({{QStringLiteral("Setup"), QStringLiteral("DVOLUME"), QString::number(volumeSlider->value())},
               {QStringLiteral("Setup"), QStringLiteral("DPITCH"), QString::number(pitchSlider->value())},
               {QStringLiteral("Setup"), QStringLiteral("DSPEED"), QString::number(speedSlider->value())}});
  });
}

// The order counts here. The sliders are saved while the window still exists, and Quitting is set
// before anything closes, because closeEvent() and unload() read it to recognise a regular end.
void MainWindow::quitProgram() {
  saveSliders();
  core::appState().Quitting = true;
  try {
    characterHost->unload(QStringLiteral("character"));
  } catch (...) {
    // Already gone: nothing to unload.
  }
  // The character is released only after the host was told to unload it. Later calls such as
  // sayWithTone() then meet an empty pointer, which they check for.
  AgentCharacter.reset();
  // Pending events are handled once more before the shutdown. Quitting is already set, so a click
  // on the close box arriving now does not schedule a second quit.
  QCoreApplication::processEvents();
  core::EndApp();
  core::HookRemove();
  // Comes last because it may close this very window, which leads through closeEvent() into
  // unload(). No member is used after it.
  core::CloseAll();
}

void MainWindow::unload() {
  // Errors are ignored. With Quitting set every window still open closes;
  // otherwise the program ends at once, and never without saying why: the
  // main window was closed by code that did not quit first.
  try {
    if (!core::appState().Quitting)
      core::appendErrorRecord(QStringLiteral(
          "Form1.Form_Unload: the main window was closed without quitting; kelmori ends"));
    // closeEvent() has set unloading_ by the time this runs. If closing everything comes back to
    // this window, that flag ends the second pass early.
    core::CloseAll();
  } catch (...) {
  }
}

// Three cases meet here. A close by the user is refused and turned into quitProgram(); the close
// that follows from the program is accepted and does the cleanup; a repeated close is accepted
// with nothing more to do.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (event->spontaneous() && !unloading_ && !core::appState().Quitting) {
    // The window manager's close box (or Alt+F4) is the user's quit, as the
    // window's own "x" was: the sliders are kept and the program ends
    // normally, once this event has returned.
    event->ignore();
    // A delay of 0 runs the quit on the next turn of the event loop. With this window as context,
    // the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
      core::guardEvent(QStringLiteral("Form1.Form_QueryUnload"), [&] { quitProgram(); });
    });
    return;
  }
  event->accept();
  if (unloading_) return;
  // Set before the work below, since unload() can cause another close event for this window while
  // it runs.
  unloading_ = true;
  // Stopped before unload(), so that no timer handler starts work while the windows are being
  // closed.
  mailTimer->stop();
  keepAliveTimer->stop();
  idleChatterTimer->stop();
  unload();
}

// Only schedules a repaint; Qt merges several calls into one paint event.
void MainWindow::Refresh() { update(); }

void MainWindow::Centerme() {
  try {
    // Prefers the screen the window is on and uses the primary one as a fallback. Without either,
    // the window stays where it is.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect g = s->geometry();
    // The frame is counted, so the window is centred with its title bar. On a screen 1920 wide
    // that starts at x = 1920, a frame of 720 goes to 1920 + (1920 - 720) / 2 = 2520. Leaving out
    // g.x() would move it to another screen.
    move(g.x() + (g.width() - frameGeometry().width()) / 2, g.y() + (g.height() - frameGeometry().height()) / 2);
  } catch (...) {
    core::passOn(QStringLiteral("Form1.Centerme"));
  }
}

void MainWindow::helpme() {
  try {
    const QString page = platform::programFile(QStringLiteral("help/kelmori.html"));
    platform::LaunchResult r = platform::service<platform::Launcher>().openDocument(page);
    // The launcher reports failure by its result, not by an exception. Raising here brings it into
    // the same catch below as other errors, which passes it to the caller with this function's
    // label.
    if (!r) core::raise(53, QStringLiteral("File not found: %1").arg(r.error));
  } catch (...) {
    core::passOn(QStringLiteral("Form1.helpme"));
  }
}

// ---------------------------------------------------------------------------
// Status rows.

void MainWindow::showCommandMode() {
  // All four lamps are set, so the result is right from any earlier state, including the first one
  // where both lamps of a row are hidden. Command and dictation mode exclude each other on the
  // display.
  commandOffIcon->setVisible(false);
  commandOnIcon->setVisible(true);
  dictationOffIcon->setVisible(true);
  dictationOnIcon->setVisible(false);
}

void MainWindow::showDictationMode() {
  // The mirror image of showCommandMode(); the continuous listening row is left alone by both.
  commandOnIcon->setVisible(false);
  commandOffIcon->setVisible(true);
  dictationOffIcon->setVisible(false);
  dictationOnIcon->setVisible(true);
}

// Independent of the other two rows: exactly one lamp of this pair is shown after the call.
void MainWindow::showContinuousListening(bool on) {
  listeningOffIcon->setVisible(!on);
  listeningOnIcon->setVisible(on);
}

// ---------------------------------------------------------------------------
// Registry of windows.

MainWindow* mainWindow() {
  // The registry is asked first, and the cast rejects a form of another type under that name. The
  // fallback covers the time before registration. Null is returned when no main window exists, so
  // callers have to check.
  if (auto* w = dynamic_cast<MainWindow*>(core::loadedForm(QStringLiteral("Form1")))) return w;
  return currentWindow().data();
}

void provideCharacterForms() {
  // Registers forms and the panel's link. The factories given here run only when a form is asked
  // for, not during this call.
  panel::registerPanelForm();
  panel::installMainWindowLink();
  core::provideForm(QStringLiteral("Form1"), [] {
    auto* w = new MainWindow;
    // load() may end with the window already destroyed. The guarded pointer then returns null to
    // the registry instead of the stale address in w.
    QPointer<MainWindow> guard(w);
    w->load();
    return guard.data();
  });
  provideDictationForms();
  provideLexiconForm();
  provideSceneForm();
}

}  // namespace character
