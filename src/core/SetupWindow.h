#pragma once
// The hidden set-up window "Kelmora Setup": its load chooses the settings
// file (shared, or the user's own copy in "users"), runs the set-up pass that
// [Setup] RunSetup names, and opens the main window.
#include <QString>
#include <QStringList>
#include <QWidget>

namespace core {

class SetupWindow : public QWidget {
 public:
  SetupWindow();

  // Starts the program with its arguments and waits for it to end (at most
  // kExecWaitMs, without handling window events). A program that is
  // missing, cannot start, fails or does not end in time is recorded in the
  // error log; set-up goes on.
  void runAndWait(const QString& program, const QStringList& arguments);
  static constexpr int kExecWaitMs = 15000;

 private:
  void load();
};

// Multi-user mode: the user's own settings file "users/<login>" of the
// program folder `folder`, and the making of it with the user's dictation
// key file "users/<login>dictation.dat" from the shared ones: both or
// neither, the "users" folder made when missing. Throws (error 75) when they
// cannot be made.
QString userSettingsFile(const QString& folder, const QString& user);
void makeUserFiles(const QString& folder, const QString& user);

// The set-up passes, for the load and the tests.
namespace setup {

// Rewrites a file line by line (a line ends at CR LF or CR; each is written
// back with CR LF), replacing the first occurrence of find on each line.
// The result goes through "kelmori.tmp" in the program folder and replaces
// the target in one step (rename); the target keeps its permissions.
void rewriteFile(const QString& source, const QString& target, const QString& find, const QString& replaceWith);

// Runs pass `pass` (0, 2, 3 or 4; any other value does nothing).
void runPass(SetupWindow& window, int pass);

}  // namespace setup
}  // namespace core
