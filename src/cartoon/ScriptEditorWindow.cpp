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

QString scriptsFolder() { return platform::programFolder() + QStringLiteral("/scripts"); }

}  // namespace

ScriptEditorWindow::ScriptEditorWindow(agent::Host& host, QWidget* parent) : QMainWindow(parent), host_(host) {
  setObjectName(QStringLiteral("Form1"));
  buildWindow();
  connectHost();
  // The editor opens in the middle of the screen.
  adjustSize();
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

ScriptEditorWindow::~ScriptEditorWindow() = default;

void ScriptEditorWindow::buildWindow() {
  setWindowTitle(QStringLiteral("Kelmora Zantora\u00AE"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);

  ScriptMNU = named(menuBar()->addMenu(QStringLiteral("&File")), "ScriptMNU");
  NewMNU = named(ScriptMNU->addAction(QStringLiteral("Start a &New Script")), "NewMNU");
  OpenMNU = named(ScriptMNU->addAction(QStringLiteral("&Open a Saved Script")), "OpenMNU");
  SaveMNU = named(ScriptMNU->addAction(QStringLiteral("&Save this Script")), "SaveMNU");
  ScriptMNU->addSeparator();
  ExitMNU = named(ScriptMNU->addAction(QStringLiteral("&Exit")), "ExitMNU");
  connect(NewMNU, &QAction::triggered, this, [this] { NewMNU_Click(); });
  connect(OpenMNU, &QAction::triggered, this, [this] { OpenMNU_Click(); });
  connect(SaveMNU, &QAction::triggered, this, [this] { SaveMNU_Click(); });
  connect(ExitMNU, &QAction::triggered, this, [this] { ExitMNU_Click(); });
  about = named(menuBar()->addAction(QStringLiteral("&About")), "about");
  tutor = named(menuBar()->addAction(QStringLiteral("&Tutor")), "tutor");
  connect(about, &QAction::triggered, this, [this] { about_Click(); });
  connect(tutor, &QAction::triggered, this, [this] { tutor_Click(); });

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(7035 / 15, 4665 / 15);
  client->setAutoFillBackground(true);
  QPalette navy = client->palette();
  navy.setColor(QPalette::Window, QColor(0, 0, 128));
  client->setPalette(navy);
  setCentralWidget(client);
  buildEditor(client);

  const int across[3] = {120, 2400, 4680};
  const char* headingNames[3] = {"Label3", "Label4", "Label5"};
  const char* headingTexts[3] = {" Character", " Event", " Action"};
  const char* headingColours[3] = {"#ffc080", "#ffff80", "#80ff80"};
  QLabel** headings[3] = {&Label3, &Label4, &Label5};
  const char* listNames[3] = {"CharList", "EventList", "ActionList"};
  QListWidget** lists[3] = {&CharList, &EventList, &ActionList};
  const char* buttonNames[3] = {"Command2", "Command3", "Command4"};
  const char* buttonTexts[3] = {"Play", "Stop", "New"};
  QPushButton** buttons[3] = {&Command2, &Command3, &Command4};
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
    l->installEventFilter(this);
    connect(l, &QListWidget::currentRowChanged, this, [this, l](int) { List_Click(l); });
    *lists[i] = l;
    QPushButton* b = named(new QPushButton(QString::fromLatin1(buttonTexts[i]), client), buttonNames[i]);
    b->setGeometry(twips(across[i], 2760, 2295, 285));
    b->setStyleSheet(QStringLiteral("background:#c0c0ff; font-weight:bold;"));
    *buttons[i] = b;
  }
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

  // The three position panels: Genie, Merlin, Peedy.
  const int frameAcross[3] = {240, 2640, 4920};
  const char* frameNames[3] = {"Frame2", "Frame3", "Frame4"};
  const char* frameTexts[3] = {"Genie Screen Position", "Merlin Screen Position", "Peedy Screen Position"};
  const char* who[3] = {"Genie", "Merlin", "Peedy"};
  QPushButton** showButtons[3] = {&Command5, &Command8, &Command10};
  QPushButton** insertButtons[3] = {&Command6, &Command7, &Command9};
  const char* showNames[3] = {"Command5", "Command8", "Command10"};
  const char* insertNames[3] = {"Command6", "Command7", "Command9"};
  const char* insertTexts[3] = {"Insert Move Action ", "Insert Move Action", "Insert Move Action "};
  void (ScriptEditorWindow::*showHandlers[3])() = {&ScriptEditorWindow::Command5_Click, &ScriptEditorWindow::Command8_Click, &ScriptEditorWindow::Command10_Click};
  void (ScriptEditorWindow::*insertHandlers[3])() = {&ScriptEditorWindow::Command6_Click, &ScriptEditorWindow::Command7_Click, &ScriptEditorWindow::Command9_Click};
  for (int i = 0; i < 3; ++i) {
    auto* f = named(new QGroupBox(QString::fromLatin1(frameTexts[i]), client), frameNames[i]);
    f->setGeometry(twips(frameAcross[i], 3120, 1935, 1455));
    f->setStyleSheet(QStringLiteral("QGroupBox { color: rgb(255,255,0); }"));
    // The panels' captions and buttons fit in a smaller type.
    QFont panelFont = f->font();
    if (panelFont.pointSizeF() > 8) panelFont.setPointSizeF(8);
    f->setFont(panelFont);
    for (int k = 0; k < 2; ++k) {
      auto* box = new QLineEdit(f);
      box->setObjectName(QStringLiteral("CharPosn(%1)").arg(i * 2 + k));
      box->setGeometry(twips(k == 0 ? 480 : 960, 360, 450, 285));
      // Genie's and Merlin's boxes take three typed characters; a longer
      // position put in by the program stays whole.
      if (i < 2)
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,3}")), box));
      box->setAccessibleName(QString::fromLatin1(who[i]) + (k == 0 ? QStringLiteral(" X") : QStringLiteral(" Y")));
      CharPosn[size_t(i * 2 + k)] = box;
    }
    QPushButton* show = named(new QPushButton(QStringLiteral("Show %1").arg(QLatin1String(who[i])), f), showNames[i]);
    show->setGeometry(twips(120, 720, 1695, 255));
    QPushButton* insert = named(new QPushButton(QString::fromLatin1(insertTexts[i]), f), insertNames[i]);
    insert->setGeometry(twips(120, 1080, 1695, 255));
    shrinkToFit(insert, insert->text(), insert->width() - 12);
    insert->setAccessibleName(QStringLiteral("Insert Move Action for %1").arg(QLatin1String(who[i])));
    *showButtons[i] = show;
    *insertButtons[i] = insert;
    connect(show, &QPushButton::clicked, this, showHandlers[i]);
    connect(insert, &QPushButton::clicked, this, insertHandlers[i]);
  }
}

void ScriptEditorWindow::guard(const char* what, const std::function<void()>& body) {
  try {
    body();
  } catch (const agent::AgentError& e) {
    platform::service<platform::Dialogs>().message(e.description(), kZantorTitle, platform::Buttons::Ok,
                                                   platform::Icon::Critical);
  } catch (const std::exception& e) {
    platform::service<platform::Dialogs>().message(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(e.what())),
                                                   kZantorTitle, platform::Buttons::Ok, platform::Icon::Critical);
  } catch (...) {
    platform::service<platform::Dialogs>().message(QStringLiteral("%1 failed.").arg(QLatin1String(what)),
                                                   kZantorTitle, platform::Buttons::Ok, platform::Icon::Critical);
  }
}

QString findCharacterFile(const QString& folder, const QString& fileName) {
  const QDir dir(folder);
  if (dir.exists(fileName)) return dir.filePath(fileName);
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
    if (entry.compare(fileName, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return dir.filePath(fileName);
}

void ScriptEditorWindow::loadCharacters(const QString& charactersFolder) {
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
  return std::min({CharList->count(), EventList->count(), ActionList->count()});
}

Script ScriptEditorWindow::script() const {
  Script s;
  s.singleByte = singleByte_;
  for (int i = 0; i < stepCount(); ++i)
    s.steps.push_back({CharList->item(i)->text(), EventList->item(i)->text(), ActionList->item(i)->text()});
  return s;
}

void ScriptEditorWindow::setScript(const Script& s) {
  for (QListWidget* l : {CharList, EventList, ActionList}) l->clear();
  for (const Step& step : s.steps) {
    CharList->addItem(step.character);
    EventList->addItem(step.event);
    ActionList->addItem(step.action);
  }
  singleByte_ = s.singleByte;
}

void ScriptEditorWindow::showStepLists(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{Label3, Label4, Label5, CharList, EventList, ActionList})
    w->setVisible(on);
}

// --- File menu ---

void ScriptEditorWindow::OpenMNU_Click() {
  guard("Open", [&] {
    const QString path = platform::service<platform::Dialogs>().openFile(QStringLiteral("Open Script..."),
                                                                         scriptsFolder(), kScriptFilter);
    if (path.isEmpty() || path == u"*.ztk") return;
    // Read into a new script; the lists change only when the whole file was read.
    const ReadResult r = readScriptFile(path, ReadMode::Editor);
    if (!r.script) {
      platform::service<platform::Dialogs>().message(r.error, kZantorTitle, platform::Buttons::Ok,
                                                     platform::Icon::Exclamation);
      return;
    }
    setScript(*r.script);
  });
}

void ScriptEditorWindow::SaveMNU_Click() {
  guard("Save", [&] {
    platform::Dialogs& dialogs = platform::service<platform::Dialogs>();
    QString path = dialogs.saveFile(QStringLiteral("Save Script..."), scriptsFolder(), kScriptFilter);
    if (path.isEmpty() || path == u"*.ztk") return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".ztk");
    const Script s = script();
    showStepLists(false);
    const QString error = saveScriptFile(path, s);
    showStepLists(true);
    if (!error.isEmpty()) {
      dialogs.message(error, kZantorTitle, platform::Buttons::Ok, platform::Icon::Critical);
      return;
    }
    dialogs.message(QStringLiteral("Your script has been saved."), kZantorTitle, platform::Buttons::Ok,
                    platform::Icon::Information);
  });
}

void ScriptEditorWindow::newScript() {
  if (platform::service<platform::Dialogs>().message(QStringLiteral("Start new project?"), kZantorTitle,
                                                     platform::Buttons::YesNo,
                                                     platform::Icon::Question) != platform::AnswerYes)
    return;
  for (const auto& c : {GenieChar, MerlinChar, PeedyChar})
    if (c) c->stop();
  for (const auto& c : {GenieChar, MerlinChar, PeedyChar})
    if (c) c->hide();
  for (QListWidget* l : {CharList, EventList, ActionList}) l->clear();
  Command1Tag.clear();
}

void ScriptEditorWindow::NewMNU_Click() { guard("New", [&] { newScript(); }); }
void ScriptEditorWindow::Command4_Click() { guard("New", [&] { newScript(); }); }

void ScriptEditorWindow::ExitMNU_Click() {
  guard("Exit", [&] {
    for (const auto& c : {GenieChar, MerlinChar, PeedyChar})
      if (c) c->stop();
  });
  close();
}

void ScriptEditorWindow::closeEvent(QCloseEvent* event) {
  // Closing ends the program; a playback running below stops with it.
  StopRequested = true;
  event->accept();
  QCoreApplication::exit(0);
}

}  // namespace cartoon
