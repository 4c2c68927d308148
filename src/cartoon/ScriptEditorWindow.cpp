// Zantor's main window: its controls, the File menu (New, Open, Save, Exit)
// and the step lists that hold the script.
#include "cartoon/ScriptEditorWindow.h"
#include "cartoon/Layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpressionValidator>

#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace cartoon {

namespace {

const QString kScriptFilter = QStringLiteral("Script Files (*.ztk)");

// Both file dialogs start in this folder under the program's own.
QString scriptsFolder() { return platform::programFolder() + QStringLiteral("/scripts"); }

}  // namespace

ScriptEditorWindow::ScriptEditorWindow(agent::Host& host, QWidget* parent) : QMainWindow(parent), host_(host) {
  setObjectName(QStringLiteral("Form1"));
  // The controls must exist before connectHost, whose drag handler writes into the position boxes.
  buildWindow();
  connectHost();
  // The editor opens in the middle of the screen.
  adjustSize();
  // Relies on adjustSize above, which settles the width and height halved here. Without a screen
  // the window stays where the system puts it.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

ScriptEditorWindow::~ScriptEditorWindow() = default;

void ScriptEditorWindow::buildWindow() {
  setWindowTitle(QStringLiteral("Kelmora Zantora\u00AE"));
  // The client area has a fixed size, so there is nothing for a maximized window to gain.
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);

  fileMenu = named(menuBar()->addMenu(QStringLiteral("&File")), "ScriptMNU");
  newScriptAction = named(fileMenu->addAction(QStringLiteral("Start a &New Script")), "NewMNU");
  openScriptAction = named(fileMenu->addAction(QStringLiteral("&Open a Saved Script")), "OpenMNU");
  saveScriptAction = named(fileMenu->addAction(QStringLiteral("&Save this Script")), "SaveMNU");
  fileMenu->addSeparator();
  exitAction = named(fileMenu->addAction(QStringLiteral("&Exit")), "ExitMNU");
  // The lambdas drop the checked state that triggered carries, so the handlers need no parameter
  // for it.
  connect(newScriptAction, &QAction::triggered, this, [this] { startNewScript(); });
  connect(openScriptAction, &QAction::triggered, this, [this] { openScript(); });
  connect(saveScriptAction, &QAction::triggered, this, [this] { saveScript(); });
  connect(exitAction, &QAction::triggered, this, [this] { exitProgram(); });
  aboutAction = named(menuBar()->addAction(QStringLiteral("&About")), "about");
  tutorAction = named(menuBar()->addAction(QStringLiteral("&Tutor")), "tutor");
  connect(aboutAction, &QAction::triggered, this, [this] { showAbout(); });
  connect(tutorAction, &QAction::triggered, this, [this] { playTutor(); });

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  // Integer divisions that come out whole: 469 by 311 pixels.
  client->setFixedSize(7035 / 15, 4665 / 15);
  // A plain child widget does not paint its palette's Window colour unless this is on; the navy
  // background depends on it.
  client->setAutoFillBackground(true);
  QPalette navy = client->palette();
  navy.setColor(QPalette::Window, QColor(0, 0, 128));
  client->setPalette(navy);
  setCentralWidget(client);
  buildEditor(client);

  // The arrays down to buttons run in parallel: index 1 places the Event heading, EventList and
  // the Stop button at 2400. A change of order has to be made in all of them.
  const int across[3] = {120, 2400, 4680};
  const char* headingNames[3] = {"Label3", "Label4", "Label5"};
  const char* headingTexts[3] = {" Character", " Event", " Action"};
  const char* headingColours[3] = {"#ffc080", "#ffff80", "#80ff80"};
  // Addresses of the member pointers, so that the loop can store each new control in its own
  // member.
  QLabel** headings[3] = {&characterHeading, &eventHeading, &actionHeading};
  const char* listNames[3] = {"CharList", "EventList", "ActionList"};
  QListWidget** lists[3] = {&CharList, &EventList, &ActionList};
  const char* buttonNames[3] = {"Command2", "Command3", "Command4"};
  const char* buttonTexts[3] = {"Play", "Stop", "New"};
  QPushButton** buttons[3] = {&playButton, &stopButton, &newButton};
  for (int i = 0; i < 3; ++i) {
    QLabel* h = named(new QLabel(QString::fromLatin1(headingTexts[i]), client), headingNames[i]);
    h->setGeometry(twips(across[i], 960, 2295, 255));
    h->setStyleSheet(QStringLiteral("background:%1; border:1px solid black; font-weight:bold;")
                         .arg(QLatin1String(headingColours[i])));
    *headings[i] = h;
    QListWidget* l = named(new QListWidget(client), listNames[i]);
    l->setAccessibleName(QString::fromLatin1(headingTexts[i]).trimmed());  // named by its heading
    l->setGeometry(twips(across[i], 1200, 2295, 1425));
    l->setAccessibleName(QString::fromLatin1(headingTexts[i] + 1));
    // As event filter the window sees the list's events before the list does, which is how key
    // presses reach it.
    l->installEventFilter(this);
    // The signal also fires when the program moves the row, so setCurrentRow in playSteps comes
    // through here as well as the user's clicks. The list is captured by value because l changes
    // with every turn of the loop.
    connect(l, &QListWidget::currentRowChanged, this, [this, l](int) { stepListClicked(l); });
    *lists[i] = l;
    QPushButton* b = named(new QPushButton(QString::fromLatin1(buttonTexts[i]), client), buttonNames[i]);
    b->setGeometry(twips(across[i], 2760, 2295, 285));
    b->setStyleSheet(QStringLiteral("background:#c0c0ff; font-weight:bold;"));
    *buttons[i] = b;
  }
  connect(playButton, &QPushButton::clicked, this, [this] { playScript(); });
  connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
  connect(newButton, &QPushButton::clicked, this, [this] { startNewScript(); });

  // The three position panels: Genie, Merlin, Peedy.
  const int frameAcross[3] = {240, 2640, 4920};
  const char* frameNames[3] = {"Frame2", "Frame3", "Frame4"};
  const char* frameTexts[3] = {"Genie Screen Position", "Merlin Screen Position", "Peedy Screen Position"};
  const char* who[3] = {"Genie", "Merlin", "Peedy"};
  QPushButton** showButtons[3] = {&showGenieButton, &showMerlinButton, &showPeedyButton};
  QPushButton** insertButtons[3] = {&insertGenieMoveButton, &insertMerlinMoveButton, &insertPeedyMoveButton};
  const char* showNames[3] = {"Command5", "Command8", "Command10"};
  const char* insertNames[3] = {"Command6", "Command7", "Command9"};
  const char* insertTexts[3] = {"Insert Move Action ", "Insert Move Action", "Insert Move Action "};
  // Pointers to member functions let one connect call in the loop serve all three panels.
  void (ScriptEditorWindow::*showHandlers[3])() = {&ScriptEditorWindow::showGenie, &ScriptEditorWindow::showMerlin, &ScriptEditorWindow::showPeedy};
  void (ScriptEditorWindow::*insertHandlers[3])() = {&ScriptEditorWindow::insertGenieMove, &ScriptEditorWindow::insertMerlinMove, &ScriptEditorWindow::insertPeedyMove};
  for (int i = 0; i < 3; ++i) {
    auto* f = named(new QGroupBox(QString::fromLatin1(frameTexts[i]), client), frameNames[i]);
    f->setGeometry(twips(frameAcross[i], 3120, 1935, 1455));
    f->setStyleSheet(QStringLiteral("QGroupBox { color: rgb(255,255,0); }"));
    // The panels' captions and buttons fit in a smaller type.
    QFont panelFont = f->font();
    // pointSizeF is -1 for a font sized in pixels, so such a font is left as it is.
    if (panelFont.pointSizeF() > 8) panelFont.setPointSizeF(8);
    f->setFont(panelFont);
    for (int k = 0; k < 2; ++k) {
      auto* box = new QLineEdit(f);
      // Numbered two to a panel, left before top: Merlin's top box, with i = 1 and k = 1, is
      // CharPosn(3).
      box->setObjectName(QStringLiteral("CharPosn(%1)").arg(i * 2 + k));
      box->setGeometry(twips(k == 0 ? 480 : 960, 360, 450, 285));
      // Genie's and Merlin's boxes take three typed characters; a longer
      // position put in by the program stays whole.
      if (i < 2)
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,3}")), box));
      box->setAccessibleName(QString::fromLatin1(who[i]) + (k == 0 ? QStringLiteral(" X") : QStringLiteral(" Y")));
      // Uses the same index as the object name; positionToBoxes finds the panels at 0, 2 and 4.
      positionBoxes[size_t(i * 2 + k)] = box;
    }
    QPushButton* show = named(new QPushButton(QStringLiteral("Show %1").arg(QLatin1String(who[i])), f), showNames[i]);
    show->setGeometry(twips(120, 720, 1695, 255));
    QPushButton* insert = named(new QPushButton(QString::fromLatin1(insertTexts[i]), f), insertNames[i]);
    insert->setGeometry(twips(120, 1080, 1695, 255));
    shrinkToFit(insert, insert->text(), insert->width() - 12);
    // The three captions read the same, so the accessible name adds the character that tells the
    // buttons apart.
    insert->setAccessibleName(QStringLiteral("Insert Move Action for %1").arg(QLatin1String(who[i])));
    *showButtons[i] = show;
    *insertButtons[i] = insert;
    connect(show, &QPushButton::clicked, this, showHandlers[i]);
    connect(insert, &QPushButton::clicked, this, insertHandlers[i]);
  }
}

// The handlers run as Qt slots, and an exception must not pass through Qt's event loop. Each kind
// ends in a message box here, and the caller carries on after guard as if the body had returned.
void ScriptEditorWindow::guard(const char* what, const std::function<void()>& body) {
  try {
    body();
  } catch (const agent::AgentError& e) {
    // An agent error is shown by its own description, without the handler's name.
    platform::service<platform::Dialogs>().message(e.description(), kZantorTitle, platform::Buttons::Ok,
                                                   platform::Icon::Critical);
  } catch (const std::exception& e) {
    // Other exceptions are prefixed with the handler's name, as in "Save: ..." for one raised
    // while saving.
    platform::service<platform::Dialogs>().message(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(e.what())),
                                                   kZantorTitle, platform::Buttons::Ok, platform::Icon::Critical);
  } catch (...) {
    platform::service<platform::Dialogs>().message(QStringLiteral("%1 failed.").arg(QLatin1String(what)),
                                                   kZantorTitle, platform::Buttons::Ok, platform::Icon::Critical);
  }
}

QString findCharacterFile(const QString& folder, const QString& fileName) {
  const QDir dir(folder);
  // The exact name wins, which saves the scan and settles the choice when several files differ
  // only in case.
  if (dir.exists(fileName)) return dir.filePath(fileName);
  // Needed where file names are case sensitive: a request for "peedy.acs" also finds "PEEDY.ACS".
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
    if (entry.compare(fileName, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  // Still a full path, so the load that follows is asked for the file that was looked for.
  return dir.filePath(fileName);
}

void ScriptEditorWindow::loadCharacters(const QString& charactersFolder) {
  // The ids tie the characters to their position boxes: positionToBoxes compares against the same
  // three strings. An exception from a load leaves the later characters unloaded and the pictures
  // unpainted.
  PeedyChar = host_.load(QStringLiteral("Character"), findCharacterFile(charactersFolder, QStringLiteral("peedy.acs")));
  MerlinChar =
      host_.load(QStringLiteral("Character2"), findCharacterFile(charactersFolder, QStringLiteral("merlin.acs")));
  GenieChar = host_.load(QStringLiteral("Character3"), findCharacterFile(charactersFolder, QStringLiteral("genie.acs")));
  for (const auto& c : {PeedyChar, MerlinChar, GenieChar}) c->setLanguageId(1033);
  for (const auto& c : {PeedyChar, MerlinChar, GenieChar}) c->setBalloonStyle(15);
  paintCharacterPictures(charactersFolder);
}

// --- The script in the lists ---

int ScriptEditorWindow::stepCount() const {
  // The lists are filled one after another, so their counts can differ for a moment. Taking the
  // smallest means a step counts once all three parts are there, and item(i) is never null below
  // this number.
  return std::min({CharList->count(), EventList->count(), ActionList->count()});
}

Script ScriptEditorWindow::script() const {
  Script s;
  // Carries the encoding of the file the steps came from, so that saving can keep it.
  s.singleByte = singleByte_;
  for (int i = 0; i < stepCount(); ++i)
    s.steps.push_back({CharList->item(i)->text(), EventList->item(i)->text(), ActionList->item(i)->text()});
  return s;
}

void ScriptEditorWindow::setScript(const Script& s) {
  // All three are emptied before any is filled, so old and new parts are never mixed in one row.
  for (QListWidget* l : {CharList, EventList, ActionList}) l->clear();
  for (const Step& step : s.steps) {
    CharList->addItem(step.character);
    EventList->addItem(step.event);
    ActionList->addItem(step.action);
  }
  // Remembered for script(), since the lists hold only text and would lose the file's encoding.
  singleByte_ = s.singleByte;
}

void ScriptEditorWindow::showStepLists(bool on) {
  // The element type is spelled out because labels and lists have different pointer types, from
  // which none could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{characterHeading, eventHeading, actionHeading, CharList, EventList, ActionList})
    w->setVisible(on);
}

// --- File menu ---

void ScriptEditorWindow::openScript() {
  guard("Open", [&] {
    const QString path = platform::service<platform::Dialogs>().openFile(QStringLiteral("Open Script..."),
                                                                         scriptsFolder(), kScriptFilter);
    // A cancelled dialog gives an empty path; the bare pattern is taken as no choice either.
    if (path.isEmpty() || path == u"*.ztk") return;
    // Read into a new script; the lists change only when the whole file was read.
    const ReadResult r = readScriptFile(path, ReadMode::Editor);
    // In editor mode an incomplete last step is filled up rather than refused, so what arrives
    // here is a file that could not be opened or read, is not a regular file or is too large.
    if (!r.script) {
      platform::service<platform::Dialogs>().message(r.error, kZantorTitle, platform::Buttons::Ok,
                                                     platform::Icon::Exclamation);
      return;
    }
    setScript(*r.script);
  });
}

void ScriptEditorWindow::saveScript() {
  guard("Save", [&] {
    platform::Dialogs& dialogs = platform::service<platform::Dialogs>();
    QString path = dialogs.saveFile(QStringLiteral("Save Script..."), scriptsFolder(), kScriptFilter);
    if (path.isEmpty() || path == u"*.ztk") return;
    // "tour" becomes "tour.ztk", while "tour.txt" keeps the ending the user gave it.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".ztk");
    // A copy taken from the lists before they are hidden; the file is written from it.
    const Script s = script();
    showStepLists(false);
    const QString error = saveScriptFile(path, s);
    showStepLists(true);
    // saveScriptFile reports success as an empty text. The lists are already back when either
    // message appears.
    if (!error.isEmpty()) {
      dialogs.message(error, kZantorTitle, platform::Buttons::Ok, platform::Icon::Critical);
      return;
    }
    dialogs.message(QStringLiteral("Your script has been saved."), kZantorTitle, platform::Buttons::Ok,
                    platform::Icon::Information);
  });
}

void ScriptEditorWindow::newScript() {
  // Any answer but Yes leaves the script and the characters untouched.
  if (platform::service<platform::Dialogs>().message(QStringLiteral("Start new project?"), kZantorTitle,
                                                     platform::Buttons::YesNo,
                                                     platform::Icon::Question) != platform::AnswerYes)
    return;
  // Every character is stopped before the first one is hidden.
  for (const auto& c : {GenieChar, MerlinChar, PeedyChar})
    if (c) c->stop();
  for (const auto& c : {GenieChar, MerlinChar, PeedyChar})
    if (c) c->hide();
  // A playback still running below finds stepCount() at 0 after its current step and leaves its
  // loop.
  for (QListWidget* l : {CharList, EventList, ActionList}) l->clear();
  pendingEntry.clear();
}

// The button and the menu entry both come through here, so a failure in newScript is shown either
// way.
void ScriptEditorWindow::startNewScript() { guard("New", [&] { newScript(); }); }

void ScriptEditorWindow::exitProgram() {
  guard("Exit", [&] {
    for (const auto& c : {GenieChar, MerlinChar, PeedyChar})
      if (c) c->stop();
  });
  // Outside guard's body, so the window closes even when stopping a character fails.
  close();
}

void ScriptEditorWindow::closeEvent(QCloseEvent* event) {
  // Closing ends the program; a playback running below stops with it.
  StopRequested = true;
  event->accept();
  // Ends the application's event loop with exit code 0.
  QCoreApplication::exit(0);
}

}  // namespace cartoon
