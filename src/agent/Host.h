#pragma once
// The character host: loads animated characters, queues their requests
// (show, hide, play, speak, move, wait) and raises their events.
//
// Two implementations stand behind these interfaces: the real host
// (Host::createReal: windows on the desktop, speech through espeak-ng,
// recognition through the Recognizer) and FakeHost (tests).
//
// Requests. Show, Hide, Play, Speak, MoveTo and Wait return at once with a
// Request; each character carries its requests out one after another in the
// order given. Different characters run side by side.
//
// Events are signals of the Host, raised on the thread that owns the host
// (the user-interface thread) while window events are handled, never inside
// the call that caused them. For one speech the order is:
//   requestStart, balloonShow, bookmark(s), balloonHide, requestComplete
// (no balloon events when the balloon is off, Balloon.Style bit 0 clear, or
// the character is hidden, or nothing is spoken). Show raises requestStart,
// shown, requestComplete; Hide raises requestStart, hidden, requestComplete.
// A stopped request ends with requestComplete and status Interrupted.
// idleStart is raised when a visible character has had nothing to do for the
// host's idle delay after its last request.
//
// Errors are thrown as AgentError with the numbers in AgentError.h.
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "agent/AgentError.h"
#include "agent/RecognitionTuning.h"
#include "agent/SpeechText.h"

namespace agent {

enum class RequestKind { Show, Hide, Play, Speak, Move, Wait };
enum class RequestStatus { Complete = 0, Failed = 1, Pending = 2, Interrupted = 3, InProgress = 4 };

struct Request {
  int id = 0;
  QString characterId;
  RequestKind kind = RequestKind::Show;
  QString detail;  // the animation, the text as given, "x,y", ...
  RequestStatus status = RequestStatus::Pending;
  bool done() const {
    return status == RequestStatus::Complete || status == RequestStatus::Failed ||
           status == RequestStatus::Interrupted;
  }
};
using RequestPtr = std::shared_ptr<Request>;

// Why a character appeared or vanished.
enum class VisibilityCause { UserHid = 1, UserShowed = 2, ProgramHid = 3, ProgramShowed = 4 };

// A voice command of a character's command set.
struct AgentCommand {
  QString name;     // what the Command event reports
  QString caption;  // the text on the character's pop-up menu
  QString voice;    // the voice phrase ("[optional]", "(a|b)", "...")
  bool enabled = true;
  bool visible = true;  // shown on the pop-up menu
};

// What the Command event carries.
struct UserInput {
  QString characterId;
  QString name;        // the command's name
  QString voice;       // the words heard ("" for a menu pick)
  int confidence = 0;  // 0..100 (100 for a menu pick)
};

// A character's command set (Commands.Add / Remove / RemoveAll). Names compare
// exactly (case and blanks count).
class Commands {
 public:
  virtual ~Commands() = default;
  // Throws AgentError DuplicateCommand when the name is taken, InvalidArgument
  // when it is empty.
  virtual void add(const QString& name, const QString& caption, const QString& voice,
                   bool enabled = true, bool visible = true) = 0;
  // Returns false when there is no command of that name.
  virtual bool remove(const QString& name) = 0;
  virtual void removeAll() = 0;
  virtual int count() const = 0;
  virtual std::optional<AgentCommand> item(const QString& name) const = 0;
  // Changes the caption, voice, enabled and visible of the command named by
  // command.name; false when there is none.
  virtual bool update(const AgentCommand& command) = 0;
  // In the order they were added.
  virtual std::vector<AgentCommand> all() const = 0;
  // Changes made between beginChanges() and the matching endChanges() reach
  // the recogniser as one: its grammar is compiled once, after the last
  // endChanges(), never at a yield in between. Calls nest.
  virtual void beginChanges() {}
  virtual void endChanges() {}
};

// Holds a command set's changes together for a scope (see beginChanges()).
class CommandChanges {
 public:
  explicit CommandChanges(Commands& set) : set_(set) { set_.beginChanges(); }
  ~CommandChanges() { set_.endChanges(); }
  CommandChanges(const CommandChanges&) = delete;
  CommandChanges& operator=(const CommandChanges&) = delete;

 private:
  Commands& set_;
};

class Character {
 public:
  virtual ~Character() = default;

  virtual QString id() const = 0;

  // Requests (queued; return at once).
  virtual RequestPtr show() = 0;
  virtual RequestPtr hide() = 0;
  // Throws AgentError UnknownAnimation for a name the character lacks.
  virtual RequestPtr play(const QString& animation) = 0;
  // text may carry speech tags (SpeechText.h); audioFile, when given, is a WAV
  // file played instead of synthesised speech, with text shown in the balloon.
  virtual RequestPtr speak(const QString& text, const QString& audioFile = {}) = 0;
  // x, y: the new Left and Top in screen pixels; speed: the time the move takes
  // in milliseconds (0: at once).
  virtual RequestPtr moveTo(int x, int y, int speed = 1000) = 0;
  // A request that completes when `other` (usually another character's
  // request) has finished.
  virtual RequestPtr wait(const RequestPtr& other) = 0;

  // Stop: with a request, that request only; without, the current request and
  // everything queued.
  virtual void stop(const RequestPtr& request = nullptr) = 0;
  // types: "" (everything), or a comma-separated list of "Speak", "Play",
  // "Move" (any case). Throws InvalidArgument for another type.
  virtual void stopAll(const QString& types = {}) = 0;

  // Switches listening for voice commands on or off; true when the switch took
  // effect (false when there is no speech input).
  virtual bool listen(bool on) = 0;
  // The user switched listening off on purpose (the "stop listening"
  // command, continuous listening unticked, the cartoon editor opened):
  // nothing heard from now until listening is next switched on counts. The
  // next session hears only what comes from when it opens (and the moment
  // before), whoever opens it; switching listening on and off again in one
  // go (ending listening before an action) does not open it. Listening
  // switched off and on by the program alone (the keep-alive, a command's
  // dispatch, the character speaking) still hears the sound since the last
  // decision.
  virtual void forgetHeard() = 0;

  // Properties.
  virtual QString name() const = 0;
  virtual void setName(const QString& name) = 0;
  virtual bool visible() const = 0;
  virtual int left() const = 0;
  virtual int top() const = 0;
  virtual void setLeft(int x) = 0;  // moves at once (no request)
  virtual void setTop(int y) = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void setWidth(int w) = 0;
  virtual void setHeight(int h) = 0;
  virtual int languageId() const = 0;
  virtual void setLanguageId(int id) = 0;
  // The volume, speed and pitch of speech whose text sets none of them; the
  // next Speak on uses them (tags in a text still win).
  virtual void setSpeechDefaults(const SpeechSettings& settings) = 0;
  virtual SpeechSettings speechDefaults() const = 0;
  virtual QString ttsModeId() const = 0;
  // Throws AgentError TtsNotInstalled for an identifier this system cannot speak.
  virtual void setTtsModeId(const QString& modeId) = 0;
  virtual QString srModeId() const = 0;
  virtual void setSrModeId(const QString& modeId) = 0;
  // 0 ready; 1 no audio input; 2 the client is not active; 3 the audio device
  // is in use; 4 the speech engine failed to load; 5 speech input disabled.
  virtual int srStatus() const = 0;
  // Balloon.Style: bit 0 set shows the word balloon; 0 means no balloon.
  virtual int balloonStyle() const = 0;
  virtual void setBalloonStyle(int style) = 0;

  virtual Commands& commands() = 0;
  virtual const Commands& commands() const = 0;

  // The animation names Play accepts.
  virtual QStringList animationNames() const = 0;
};
using CharacterPtr = std::shared_ptr<Character>;

class Host : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~Host() override = default;

  // Characters.Load: loads the character file (our ".acs" format) under id.
  // A stored Windows path ("c:\windows\Chars\Peedy.acs") is converted first.
  // Throws AgentError FileNotFound, InvalidCharacterFile, AlreadyLoaded,
  // ServerUnavailable.
  virtual CharacterPtr load(const QString& id, const QString& file) = 0;
  // Reads the character file as load() would, without loading a character:
  // throws the same AgentError FileNotFound or InvalidCharacterFile.
  virtual void checkCharacterFile(const QString& file) const = 0;
  // Characters(id): the loaded character, or null.
  virtual CharacterPtr character(const QString& id) const = 0;
  // Characters.Unload: drops the character's requests and closes it. Using a
  // handle to it afterwards throws AgentError ObjectMissing.
  virtual void unload(const QString& id) = 0;
  virtual QStringList characterIds() const = 0;

  // SpeechInput.HotKey: the listening key's name as text ("Scroll Lock").
  virtual QString hotKey() const = 0;
  virtual void setHotKey(const QString& name) = 0;

  // The user's tuning of command recognition; the recogniser takes it from
  // its next session on (see Recognizer::tune).
  virtual void setRecognitionTuning(const RecognitionTuning& tuning) = 0;
  virtual RecognitionTuning recognitionTuning() const = 0;
  virtual bool connected() const = 0;
  virtual void setConnected(bool on) = 0;

  // The real host.
  static std::unique_ptr<Host> createReal(QObject* parent = nullptr);

 signals:
  void command(const agent::UserInput& input);
  // The character's listening session ended with a decision: a command (its
  // command event comes first) or words that matched none. In continuous
  // listening the next session opens at once.
  void listenDecided(const QString& characterId);
  void dblClick(const QString& characterId, int button, int shift, int x, int y);
  // x, y: the character's new Left and Top.
  void dragComplete(const QString& characterId, int button, int shift, int x, int y);
  void shown(const QString& characterId, agent::VisibilityCause cause);
  void hidden(const QString& characterId, agent::VisibilityCause cause);
  void bookmark(const QString& characterId, int bookmarkId);
  void requestStart(const agent::RequestPtr& request);
  void requestComplete(const agent::RequestPtr& request);
  void idleStart(const QString& characterId);
  void balloonShow(const QString& characterId);
  void balloonHide(const QString& characterId);
};

}  // namespace agent
