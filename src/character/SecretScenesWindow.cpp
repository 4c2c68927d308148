// The joke scenes: Peedy and Merlin act out a short comic scene.
#include "character/SecretScenesWindow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include "agent/RealHost.h"
#include "character/MainWindow.h"
#include "core/Language.h"
#include "core/ErrorReport.h"
#include "core/FormRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"
#include "platform/SystemInfo.h"

namespace character {
namespace {

// Reckons 15 twips to the pixel, as at 96 dots per inch, and drops the remainder: 5715 twips are
// 381 pixels.
constexpr int px(int twips) { return twips / 15; }

// A static inside a function is made at its first use, so it is ready whenever setHostFactory or
// the constructor asks. It stays empty until a factory is set.
SecretScenesWindow::HostFactory& hostFactory() {
  static SecretScenesWindow::HostFactory f;
  return f;
}

// One step of a scene: who does what, and whether the other character waits
// for it to finish before its own next action.
struct Step {
  enum Op { Show, Hide, Move, Speak, Play, MainShows } op;
  const char* actor;  // "Peedy", "Merlin"; unused for MainShows
  const char* text = "";  // speech or animation
  int x = 0, y = 0;
  bool waits = false;
};

using S = Step;
// playScene() uses these names as character ids.
const char* const P = "Peedy";
const char* const M = "Merlin";

// x of Merlin's move in scene 6: minus half his width (worked out when played).
constexpr int kHalfWidthLeft = -1 << 30;

// Scene n of the main window's box is entry n - 1, and each scene ends with MainShows to bring the
// main character back. The scenes with both characters set `waits` so that their lines do not
// overlap; those with one character need no waiting. A doubled backslash in a speech text is a
// single one in the string, where it encloses a speech tag such as the pitch.
const std::vector<Step> kScenes[6] = {
    // secret1: a riddle.
    {{S::Show, P, "", 0, 0, true},
     {S::Move, P, "", 659, -4, true},
     {S::Speak, P, "\\spd=142\\\\pit=165\\What do you call a sleeping bull?", 0, 0, true},
     {S::Play, P, "Confused"},
     {S::Speak, P, "\\spd=142\\\\pit=165\\\\pau=4086\\", 0, 0, true},
     {S::Show, M, "", 0, 0, true},
     {S::Move, M, "", 444, 7, true},
     {S::Speak, M, "\\pit=104\\A bulldozer!", 0, 0, true},
     {S::Play, M, "Idle2_2"},
     {S::Hide, M, "", 0, 0, true},
     {S::Hide, P, "", 0, 0, true},
     {S::MainShows, ""}},
    // secret2: a story in three parts.
    {{S::Show, M, "", 0, 0, true},
     {S::Show, P, "", 0, 0, true},
     {S::Move, M, "", 748, 213, true},
     {S::Move, P, "", 96, 212, true},
     {S::Speak, M, "Once upon a time a wizard lost his hat in a thunderstorm.", 0, 0, true},
     {S::Play, P, "Surprised", 0, 0, true},
     {S::Speak, P, "Oh no! What did he do?", 0, 0, true},
     {S::Play, M, "Acknowledge", 0, 0, true},
     {S::Speak, M, "He looked for it for seven days and seven nights.", 0, 0, true},
     {S::Play, P, "Surprised", 0, 0, true},
     {S::Speak, P, "Seven nights? Did he find it?", 0, 0, true},
     {S::Play, M, "Explain", 0, 0, true},
     {S::Speak, M, "He did. It was on his head the whole time.", 0, 0, true},
     {S::Play, P, "Surprised", 0, 0, true},
     {S::Speak, P, "Wizards!", 0, 0, true},
     {S::Hide, M, "", 0, 0, true},
     {S::Hide, P},
     {S::MainShows, ""}},
    // secret3: Merlin alone.
    {{S::Show, M},
     {S::Speak, M, "Why did the computer go to the doctor? It had a virus."},
     {S::Hide, M},
     {S::MainShows, ""}},
    // secret4: Merlin alone.
    {{S::Show, M},
     {S::Move, M, "", 733, 374},
     {S::Speak, M, "I tried to catch some fog this morning. I mist."},
     {S::Play, M, "Pleased"},
     {S::Hide, M},
     {S::MainShows, ""}},
    // secret5: Peedy alone.
    {{S::Show, P},
     {S::Move, P, "", 623, 357},
     {S::Play, P, "Think"},
     {S::Speak, P, "\\map=\"Why do birds fly south? Because it is too far to walk.\"=\"Why do birds fly south? "
                  "Because it's too far to walk!\"\\"},
     {S::Hide, P},
     {S::MainShows, ""}},
    // secret6: Merlin alone.
    {{S::Show, M},
     {S::Move, M, "", kHalfWidthLeft, 0},
     {S::Play, M, "Suggest"},
     {S::Speak, M, "Here is one of my favourite jokes."},
     {S::Play, M, "Idle2_1"},
     {S::Speak, M, "\\map=\"What do you call a magician who lost his magic? Ian.\"=\"What do you call a magician "
                  "who lost his magic? Ian!\"\\"},
     {S::Play, M, "Blink"},
     {S::Hide, M},
     {S::MainShows, ""}},
};

}  // namespace

// Has to be called before a window is made, since the constructor picks its host.
void SecretScenesWindow::setHostFactory(HostFactory factory) { hostFactory() = std::move(factory); }

// The text must match exactly: "secret1" gives 0 and "secret6" gives 5. Other text gives -1, which
// playScene() ignores.
int SecretScenesWindow::sceneOf(const QString& text) {
  for (int n = 1; n <= 6; ++n)
    if (text == QStringLiteral("secret%1").arg(n)) return n - 1;
  return -1;
}

// Loads the characters and starts the scene before it returns, so loadFailed() already has its
// answer when provideSceneForm() asks.
SecretScenesWindow::SecretScenesWindow() {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("You Found a Secret!!!!"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  move(px(5715), px(5040));
  auto* row = new QHBoxLayout(this);
  stopButton = new QPushButton(QStringLiteral("&Stop"), this);
  stopButton->setObjectName(QStringLiteral("Command1"));
  replayButton = new QPushButton(QStringLiteral("&Replay"), this);
  replayButton->setObjectName(QStringLiteral("Command2"));
  closeButton = new QPushButton(QStringLiteral("&Close"), this);
  closeButton->setObjectName(QStringLiteral("Command3"));
  for (QPushButton* b : {stopButton, replayButton, closeButton}) row->addWidget(b);
  setMinimumWidth(px(3750));
  connect(stopButton, &QPushButton::clicked, this, [this] { stopScene(); });
  connect(replayButton, &QPushButton::clicked, this, [this] { replayScene(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { closeScenes(); });
  // A factory that is not set and one that returns null are treated alike: the window then makes a
  // real host.
  characterHost = hostFactory() ? hostFactory()() : nullptr;
  if (!characterHost) {
    agent::RealHost::Options o;  // no speech input: these characters only act
    characterHost = std::make_shared<agent::RealHost>(o);
  }
  load();
}

SecretScenesWindow::~SecretScenesWindow() {
  // The window's own characters end with it.
  for (const QString& id : ids_) {
    // Caught for each character, so that one failing does not keep the other loaded, and because
    // an exception leaving a destructor would end the program.
    try {
      if (characterHost && characterHost->character(id)) characterHost->unload(id);
    } catch (...) {
    }
  }
}

void SecretScenesWindow::load() {
  // The order matters: playNamedScene() needs the characters that AgentInit() loads, and plays
  // nothing if one is missing.
  core::handled(QStringLiteral("Form5.Form_Load"), [this] {
    core::Language::Load_from_Lang_File(this);
    AgentInit();
    playNamedScene();
  });
}

void SecretScenesWindow::AgentInit() {
  loadFailed_ = false;
  LoadSceneCharacters();
  // The window then unloads (provideSceneForm).
  if (loadFailed_)
    platform::service<platform::Dialogs>().message(QStringLiteral("Error loading one or more characters. Script halted."),
                                                   platform::kAppTitle, platform::Buttons::Ok, platform::Icon::None);
}

// A failed load sets loadFailed_ and the loop goes on, so the user gets one message from
// AgentInit() however many characters are missing.
void SecretScenesWindow::LoadSceneCharacters() {
  const MainWindow* w = mainWindow();
  // The characters folder, as the main window keeps it; a relative one is
  // below the program folder.
  QString folder = platform::localPath(w ? w->CommonInitDir : QString());
  if (QDir::isRelativePath(folder)) folder = platform::programFolder() + u'/' + folder;
  for (const QString& id : ids_) {
    try {
      // The file is named after the id, so Peedy is read from Peedy.acs in the folder.
      agent::CharacterPtr c = characterHost->load(id, folder + u'/' + id + QStringLiteral(".acs"));
      (id == u"Peedy" ? Peedy : Merlin) = c;
    } catch (...) {
      loadFailed_ = true;
    }
  }
}

// Puts a wait for the request into the other character's queue. This is what keeps two characters
// in step, as playScene() itself does not pause between steps.
void SecretScenesWindow::OthersWaitFor(const agent::RequestPtr& request, const QString& id) {
  for (const QString& other : ids_) {
    if (other == id) continue;
    try {
      if (agent::CharacterPtr c = characterHost->character(other)) c->wait(request);
    } catch (...) {
    }
  }
}

void SecretScenesWindow::playScene(int scene) {
  // Refuses a scene number outside 0 to 5 and a missing character, so the loop can use both
  // pointers without testing them.
  if (scene < 0 || scene >= 6 || loadFailed_ || !Peedy || !Merlin) return;
  for (const Step& step : kScenes[scene]) {
    // Each step on its own: a step that fails leaves the next to run.
    try {
      // Handled before the actor is looked up, because this step has none and would otherwise be
      // taken for Merlin's.
      if (step.op == Step::MainShows) {
        if (MainWindow* w = mainWindow(); w && w->AgentCharacter) w->AgentCharacter->show();
        continue;
      }
      const QString id = QString::fromLatin1(step.actor);
      agent::CharacterPtr c = id == u"Peedy" ? Peedy : Merlin;
      agent::RequestPtr r;
      switch (step.op) {
        case Step::Show: r = c->show(); break;
        case Step::Hide: r = c->hide(); break;
        case Step::Move:
          // The marker becomes minus half the character's width: at 200 wide, x is -100 and half
          // of him stands beyond the left edge.
          r = c->moveTo(step.x == kHalfWidthLeft ? -c->width() / 2 : step.x, step.y, 1000);
          break;
        case Step::Speak: r = c->speak(QString::fromUtf8(step.text)); break;
        case Step::Play: r = c->play(QString::fromLatin1(step.text)); break;
        case Step::MainShows: break;
      }
      // Queued right after the request, ahead of the other character's next step, so that step
      // starts once this one is finished.
      if (step.waits) OthersWaitFor(r, id);
    } catch (...) {
    }
  }
}

// Reads the box anew at each call, so Replay plays the scene named there now, which may differ
// from the one the window opened with.
void SecretScenesWindow::playNamedScene() {
  const MainWindow* w = mainWindow();
  playScene(sceneOf(w && w->sceneBox ? w->sceneBox->text() : QString()));
}

// Works on the characters' requests of the two named kinds and leaves the characters loaded, so
// Replay can use them again.
void SecretScenesWindow::stopScene() {
  core::handled(QStringLiteral("Form5.Command1_Click"), [this] {
    for (const agent::CharacterPtr& c : {Merlin, Peedy}) {
      if (!c) continue;
      c->stopAll(QStringLiteral("Speak"));
      c->stopAll(QStringLiteral("Play"));
    }
  });
}

void SecretScenesWindow::replayScene() {
  core::handled(QStringLiteral("Form5.Command2_Click"), [this] { playNamedScene(); });
}

void SecretScenesWindow::closeScenes() {
  core::handled(QStringLiteral("Form5.Command3_Click"), [this] {
    // Unloaded at the host first, then the window's own pointers are dropped, and the window
    // closes last. The test skips a character the host does not have; the destructor makes the
    // same test, so it does not unload them twice.
    for (const QString& id : {QStringLiteral("Merlin"), QStringLiteral("Peedy")})
      if (characterHost->character(id)) characterHost->unload(id);
    Peedy.reset();
    Merlin.reset();
    close();
  });
}

// Registers how Form5 is made. A window whose characters did not load is deleted here and null is
// returned, so the caller gets no form to show.
void provideSceneForm() {
  core::provideForm(QStringLiteral("Form5"), []() -> QWidget* {
    auto* w = new SecretScenesWindow;
    if (!w->loadFailed()) return w;
    delete w;  // a character did not load: the window unloads again
    return nullptr;
  });
}

}  // namespace character
