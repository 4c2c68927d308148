#pragma once
// The Control Panel window "Kelmora - Control Panel".
//
// Its option boxes and text boxes are the live settings that the rest of the
// program reads while it runs. Reach the window only through panelForm():
// it loads the window (hidden, running its load) when it is not loaded.
// Never keep the reference across a yield; call panelForm() again.
//
// Controls are public members named for what they hold; each keeps its given
// name as its Qt objectName, which language files and scripts use
// (programPathBox is "Text3"). Handlers run whenever a value
// changes, also when code sets it (stateChanged / textChanged / valueChanged /
// currentIndexChanged), never for a value set to what it already holds.
#include <QCheckBox>
#include <QMimeData>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace controls {
class XpButton;
class ChameleonButton;
class KeyPalette;
}  // namespace controls
namespace commands {
struct DictationKey;
}  // namespace commands
namespace platform {
class TaskPane;
}  // namespace platform

namespace panel {

// The programs page's hint: how a file reaches the page from the desktop's
// file manager (the voice command "windows explorer" opens it).
inline const QString kAddFileHint = QStringLiteral(
    "To add a file say windows explorer to open the file manager, then right click on any file and select add to "
    "zedod ovudedudo.");

// An option box with the values 0 (unticked), 1 (ticked) and 2 (grey).
// A user's click toggles between 0 and 1; code may set any of the three.
// Changed() is emitted on every change of the value, from code too.
class OptionBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit OptionBox(const QString& name, const QString& caption, QWidget* parent = nullptr);
  int Value() const;
  // 0, 1 or 2; anything else throws core::TrailError 380 (invalid property value).
  void setValue(int v);

 signals:
  void Changed();

 protected:
  void nextCheckState() override;
};

// A list box whose double click is reported also where no row lies.
class EntryList : public QListWidget {
  Q_OBJECT
 public:
  explicit EntryList(const QString& name, QWidget* parent = nullptr);
  // ListIndex: the selected row, -1 for none.
  int ListIndex() const { return currentRow(); }

 signals:
  void DblClick();
  // A key pressed while the list has the focus (Qt key code, modifiers).
  void KeyDown(int KeyCode, int Shift);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The programs page's drop box: takes local files and folders dropped on it
// (their paths; the dragged files are neither moved nor copied).
class DropList : public EntryList {
  Q_OBJECT
 public:
  using EntryList::EntryList;
  static bool acceptsDrop(const QMimeData* data);

 signals:
  void filesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The panel's common dialog: the file pickers share its folder.
struct CommonDialog {
  QString InitDir;
  QString FileName;
};

class ControlPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ControlPanel(QWidget* parent = nullptr);
  ~ControlPanel() override;

  // ---- load and unload ----
  // The window's load (run once by the form registry's factory).
  void load();
  // True once the load reached its end.
  bool loadCompleted() const { return loadCompleted_; }
  void mousewait();
  void mousenormal();

  // ---- the save and the buttons ----
  void savechange();
  void save();
  void clearEntries();
  void saveThisCommand();  // "Save This Command" on the Retorio page
  // True while a save runs (both Save buttons are disabled then).
  bool saveRunning() const { return saveRunning_; }

  // ---- entry lists ----
  void addthelist();
  void clearall();
  void editProgram();
  void editKey();
  void editSite();
  void editContact();
  void editRetorio();
  void editCartoonScript();
  void editMouseScript();

  // ---- task pane ----
  void taskItemClicked(const QString& key);
  // Shows one of the ten pages and puts its hint under the pages.
  void showPage(QGroupBox* page, const QString& hint);
  // Grows the window to what the shown page needs (see showPage).
  void growToHold();
  void RunUI(const QString& theUI, const QString& thetitle);
  bool StartDirectSR();
  // Copies the settings and dictation key files to a folder the user types;
  // true when every copy was made and verified ("Backup Complete." said).
  // Does nothing while BackupDone is set.
  bool backupall();
  // Copies them back from a folder the user types (every backup file checked
  // first, the files in use kept aside), then ends the program.
  void restoreall();

  // ---- dictation key commands (phrases in dictationPhrasesList, key
  // strings in dictationKeysList) ----
  // Rewrites the dictation key file from the two lists, selects the last
  // row and has the character confirm. The only writer of the file.
  void saveDictationKeys();
  // "Delete ": asks, then removes the selected command from both lists (the
  // file keeps it until the next write).
  void deleteDictationKey();
  // "Add": the dictation key add window (DictationKeyAdder).
  void addDictationKey();
  // A double click on a command of either list selects it in both and opens
  // the dictation key change window (DictationKeyChanger) on it; nothing without a
  // selected row.
  void dictationPhraseDoubleClicked();
  void dictationKeysDoubleClicked();
  void dictationPhraseClicked();
  void dictationKeysClicked();
  void dictationPhraseKeyPressed(int KeyCode, int Shift);
  void dictationKeysKeyPressed(int KeyCode, int Shift);
  // For the add and change windows: a new command as the last row of both
  // lists; the selected row of both lists replaced (false when no row is
  // selected). Neither writes the file: call saveDictationKeys() after.
  void appendDictationKey(const QString& phrase, const QString& keys);
  bool replaceSelectedDictationKey(const QString& phrase, const QString& keys);
  // Selects row in both lists (-1: none).
  void selectDictationRow(int row);
  // The commands of the two lists, row by row (a phrase without a key
  // string gets an empty one).
  std::vector<commands::DictationKey> dictationKeys() const;
  // The dictation key file's path for the multi-user option as it is now;
  // in multi-user mode dictationFileBox is set to the per-user file's name.
  QString dictationPath();

  // ---- option boxes and change handlers ----
  void programOnMenuYesToggled();
  void programOnMenuNoToggled();
  void keyOnMenuNoToggled();
  void keyOnMenuYesToggled();
  void playGreetingToggled();
  void showOptionsAtStartToggled();
  void runAtStartupToggled();
  void checkMailToggled();
  void hideBalloonToggled();
  void voiceLockToggled();
  void ignoreSpecialCharactersToggled();
  void checkMailAtStartupToggled();
  void shutdownCommandToggled();
  void hideMainMenuToggled();
  void continuousListeningToggled();
  void multiUserToggled();
  void personalityToggled();
  void disableHelpPromptsToggled();
  void protectPanelToggled();
  void programPathChanged();
  void lockTextPasswordChanged();
  void popServerChanged();
  void mailUserChanged();
  void mailPasswordChanged();
  void mailIntervalChanged();
  void lockVoicePasswordChanged();
  void cartoonTitleChanged();
  void panelPasswordChanged();
  void characterPositionChanged(int Index);
  void characterPositionFocused(int Index);
  void previewSettings();  // "Preview Settings"
  void saveSizeAndPosition();  // "Save Size And POS"
  void previewAnimation();      // animation preview
  void singWaveFile();          // "Sing A Wave File"
  void testGreeting();           // greeting test
  void startListening();           // the character listens

  // ---- page tools ----
  void resetRetorioSettings();          // Retorio "Set All Setting To Defaults"
  void previewRetorio();          // Retorio "Play Animation/Speak Text"
  void browseCartoonScripts();  // "Browse Scripts.."
  void createCartoonScript();  // "Create Cartoon Script"
  void uploadCartoonScript();            // "Upload A Cartoon Script"
  void downloadCartoonScripts();            // "Download Cartoon Scripts"
  void startMouseRecording();              // "Start New Recording": the mouse recorder
  void browseForProgram();   // programs page "Browse"
  // Paths dropped on the programs page's drop box (only the first is taken).
  void takeDroppedFiles(const QStringList& paths);

  // ---- bookmarks tree on the web-sites page ----
  // Empties the tree and fills it with the user's browser bookmarks under a
  // root of the given text, expanded.
  void buildFavouritesTree(const QString& rootText);
  // A bookmark clicked: it becomes the current one and the popup menu opens.
  void favouriteClicked(QTreeWidgetItem* Node);
  // The letter t builds the tree again.
  void favouritesKeyPressed(int KeyAscii);
  // The menu's "Add Site To Zedod Ovudedudo": the current bookmark's address
  // and title into siteAddressBox and siteNameBox.
  void addCurrentFavourite();
  void listenIntervalChanged();
  void voiceChosen();

  // ---- window values ----
  bool MailSettingsChanged = false;
  bool LockPasswordsChanged = false;
  bool PanelPasswordChanged = false;
  bool BackupDone = false;
  QString ProgramOnMenu = QStringLiteral("False");
  QString KeyOnMenu = QStringLiteral("False");
  CommonDialog fileDialog;

  // ---- controls ----
  platform::TaskPane* taskPane = nullptr;

  // The ten pages (one visible at a time).
  QGroupBox* FramePrograms = nullptr;
  QGroupBox* FrameWeb = nullptr;
  QGroupBox* FrameMouse = nullptr;
  QGroupBox* FrameKey = nullptr;
  QGroupBox* FrameSpeak = nullptr;
  QGroupBox* FrameDatabase = nullptr;
  QGroupBox* FrameCartoon = nullptr;
  QGroupBox* FrameDictation = nullptr;
  QGroupBox* FrameSetup = nullptr;
  QGroupBox* FrameAdvanced = nullptr;
  // "Drag And Drop" on the programs page.
  QGroupBox* dropFrame = nullptr;

  QLabel* hintLabel = nullptr;  // the hint line under the pages
  controls::XpButton* saveButton = nullptr;  // "Save"
  controls::XpButton* startRecordingButton = nullptr;  // "Start New Recording"
  controls::XpButton* clearButton = nullptr;  // "Clear"
  controls::ChameleonButton* browseProgramButton = nullptr;   // "Browse"
  controls::ChameleonButton* previewSettingsButton = nullptr;  // "Preview Settings"
  controls::ChameleonButton* savePositionButton = nullptr;  // "Save Size And POS"
  controls::ChameleonButton* browseScriptsButton = nullptr;  // "Browse Scripts.."
  controls::ChameleonButton* createScriptButton = nullptr;  // "Create Cartoon Script"

  // Option boxes: programOnMenuYesBox / programOnMenuNoBox and
  // keyOnMenuYesBox / keyOnMenuNoBox are the "Yes"/"No" menu choices of the
  // programs and keyboard pages; the others (object names "Check5" to
  // "Check19") the options.
  OptionBox* programOnMenuYesBox = nullptr;
  OptionBox* programOnMenuNoBox = nullptr;
  OptionBox* keyOnMenuNoBox = nullptr;
  OptionBox* keyOnMenuYesBox = nullptr;
  OptionBox* playGreetingBox = nullptr;
  OptionBox* showOptionsAtStartBox = nullptr;
  OptionBox* runAtStartupBox = nullptr;
  OptionBox* checkMailBox = nullptr;
  OptionBox* hideBalloonBox = nullptr;
  OptionBox* voiceLockBox = nullptr;
  OptionBox* ignoreSpecialCharactersBox = nullptr;
  OptionBox* checkMailAtStartupBox = nullptr;
  OptionBox* shutdownCommandBox = nullptr;
  OptionBox* hideMainMenuBox = nullptr;
  OptionBox* continuousListeningBox = nullptr;
  OptionBox* multiUserBox = nullptr;
  OptionBox* personalityBox = nullptr;
  OptionBox* disableHelpPromptsBox = nullptr;
  OptionBox* protectPanelBox = nullptr;

  // Text boxes. retorioReplyBox ("Then I Say:") takes several lines; the
  // others one.
  QLineEdit* programPhraseBox = nullptr;
  QLineEdit* programPhraseExample = nullptr;
  QLineEdit* programPathBox = nullptr;
  QLineEdit* programNameBox = nullptr;
  QLineEdit* keyPhraseBox = nullptr;
  QLineEdit* keysToSendBox = nullptr;
  QLineEdit* lockTextPasswordBox = nullptr;
  QLineEdit* popServerBox = nullptr;
  QLineEdit* mailUserBox = nullptr;
  QLineEdit* sitePhraseBox = nullptr;
  QLineEdit* siteAddressBox = nullptr;
  QLineEdit* keyNameBox = nullptr;
  QLineEdit* siteNameBox = nullptr;
  QLineEdit* contactPhoneBox = nullptr;
  QLineEdit* contactNameBox = nullptr;
  QLineEdit* contactPhraseBox = nullptr;
  QLineEdit* greetingBox = nullptr;
  QLineEdit* userNameBox = nullptr;
  QLineEdit* mailPasswordBox = nullptr;
  QLineEdit* mailIntervalBox = nullptr;
  QLineEdit* lockVoicePasswordBox = nullptr;
  QLineEdit* contactStateBox = nullptr;
  QLineEdit* programArgumentsBox = nullptr;
  QLineEdit* retorioPhraseBox = nullptr;
  QPlainTextEdit* retorioReplyBox = nullptr;
  QLineEdit* cartoonPhraseBox = nullptr;
  QLineEdit* cartoonTitleBox = nullptr;
  QLineEdit* cartoonFileBox = nullptr;
  QLineEdit* dictationFileBox = nullptr;  // hidden: the per-user dictation key file's name
  QLineEdit* panelPasswordBox = nullptr;
  QLineEdit* contactAddress1Box = nullptr;
  QLineEdit* contactAddress2Box = nullptr;
  QLineEdit* contactCityBox = nullptr;
  QLineEdit* contactPostCodeBox = nullptr;
  QLineEdit* contactEmailBox = nullptr;
  std::array<QLineEdit*, 2> characterPositionBoxes{};  // "CharPosn(0)", "CharPosn(1)"
  QLineEdit* characterSizeBox = nullptr;

  QLabel* programOnMenuLabel = nullptr;
  QLabel* programPhraseLabel = nullptr;
  QLabel* programNameLabel = nullptr;
  QLabel* popServerLabel = nullptr;
  QLabel* mailPasswordLabel = nullptr;
  QLabel* mailUserLabel = nullptr;
  QLabel* mailIntervalLabel = nullptr;
  QLabel* panelPasswordLabel = nullptr;
  QLabel* mailMinutesLabel = nullptr;
  QLabel* lockTextPasswordLabel = nullptr;
  QLabel* lockVoicePasswordLabel = nullptr;
  QSpinBox* mailIntervalSpin = nullptr;
  QPushButton* singWaveButton = nullptr;  // "Sing A Wave File"
  QPushButton* testGreetingButton = nullptr;   // greeting test beside greetingBox
  QLabel* listenPicture = nullptr;        // tip picture: a click makes the character listen

  QComboBox* retorioToneBox = nullptr;  // Retorio preview tone: "Normal", "Monotone", "Whisper" (editable)
  QPushButton* retorioDefaultsButton = nullptr;  // "Set All Setting To Defaults"
  QPushButton* retorioPreviewButton = nullptr;  // "Play Animation/Speak Text"
  QTreeWidget* favouritesTree = nullptr;  // "Imported Internet Explorer Bookmarks"
  QLabel* uploadScriptLink = nullptr;  // link "Upload A Cartoon Script"
  QLabel* downloadScriptsLink = nullptr;  // link "Download Cartoon Scripts"
  QComboBox* retorioOnMenuBox = nullptr;  // Retorio "Right Click Menu": "No", "Yes"
  QComboBox* voiceBox = nullptr;  // the voice list
  QComboBox* retorioAnimationBox = nullptr;  // Retorio "Play Animation:" (editable)
  QComboBox* animationPreviewBox = nullptr;  // "Animation Previews"

  QSlider* retorioVolumeSlider = nullptr;  // Retorio volume 1..65535
  QSlider* retorioPitchSlider = nullptr;  // Retorio pitch 50..400
  QSlider* retorioSpeedSlider = nullptr;  // Retorio speed 50..250
  QSlider* listenIntervalSlider = nullptr;  // "Continuous Listen Interval" 1000..10000 ms

  DropList* dropList = nullptr;    // programs page drop box
  EntryList* programsList = nullptr;   // Programs
  EntryList* keysList = nullptr;   // SendKeys
  EntryList* sitesList = nullptr;   // WebSites
  EntryList* contactsList = nullptr;   // DataBase
  EntryList* retoriosList = nullptr;   // Retorio
  EntryList* cartoonScriptsList = nullptr;   // Cartoon Scripts
  EntryList* mouseScriptsList = nullptr;   // Mouse Scripts
  EntryList* dictationPhrasesList = nullptr;   // dictation phrases
  EntryList* dictationKeysList = nullptr;  // dictation key strings
  QPushButton* addDictationKeyButton = nullptr;  // "Add" (dictation page)
  QPushButton* deleteDictationKeyButton = nullptr;  // "Delete " (dictation page)
  QPushButton* saveDictationKeysButton = nullptr;  // hidden "Save All Custom Dictation Options"

  // The key palette on the keystroke page, bound to keysToSendBox.
  QGroupBox* keyPaletteFrame = nullptr;
  controls::KeyPalette* KeyPalette = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void buildTaskPane();
  void connectHandlers();
  void connectDictationPage();
  void connectCharacterTools();
  void connectPageTools();
  void connectFavourites();
  // The load's step that fills dictationPhrasesList / dictationKeysList from the dictation key file.
  void loadDictationLists();
  void deleteSelectedDictationKey();
  friend struct PanelAccess;

  // The character speaks (shown first when hidden); confirmations only while
  // help prompts are not disabled (disableHelpPromptsBox).
  void say(const QString& text);
  void confirm(const QString& text);
  void listenReset();
  // The save's steps.
  void programsStep();
  void keysStep();
  void webStep();
  void contactsStep();
  void mailStep();
  void retorioStep();
  void cartoonStep();
  bool panelPasswordStep();
  void lockPasswordStep();
  void passwordFailure();
  // Appends a record whose values are named by field; false (after the
  // spoken refusal) when a value holds a line break.
  bool appendRecord(int section, const QStringList& values);
  // A Save button's course around the save.
  void runSave(bool pleaseWait);

  bool loadCompleted_ = false;
  // The position box that last had the focus (0 until one had it).
  int lastPositionBox_ = 0;
  // The bookmark clicked last, its title and address (the menu command reads
  // them; a rebuild of the tree does not change them).
  std::optional<std::pair<QString, QString>> currentFavourite_;
  bool saveRunning_ = false;
  // A save asked for while one ran (true: with the please-wait window, as
  // Save does): run once that one is through.
  std::optional<bool> saveAgain_;
  bool unloading_ = false;
  // Whether each password box was typed into since the load: an untouched
  // box keeps the stored password.
  bool lockTextPasswordTyped_ = false;
  bool mailPasswordTyped_ = false;
  bool lockVoicePasswordTyped_ = false;
  bool panelPasswordTyped_ = false;
};

// The Control Panel, loaded hidden (its load run) when it is not loaded.
// Errors of the load reach the caller.
ControlPanel& panelForm();
// The Control Panel when it is loaded (or loading), else null.
ControlPanel* loadedPanel();
// Gives the form registry the Control Panel's factory ("frmOptions").
void registerPanelForm();

}  // namespace panel
