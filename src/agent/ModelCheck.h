#pragma once
// Trying a speech model before the program loads it. The speech decoder's
// library ends the whole program (or crashes) on some damaged model files,
// so a user's adapted model is first loaded by a small checker program in a
// child process (kelmori-modelcheck, beside the program): the child may
// die, the program goes on and uses the shipped model instead.
//
// A model that passed is stamped (a file in its folder naming the folder
// and the size and modification time of each of its files), so the check
// runs once per model, not at every start; a changed file means a new
// check. A failure is remembered while the program runs, for the same
// state of the files.
#include <QString>
#include <chrono>

namespace agent {

struct ModelVerdict {
  bool ok = false;
  // Why not, in plain words ("its files are damaged").
  QString why;
  // The checker ran for this answer (false: a stamp or a failure
  // remembered answered it).
  bool fresh = false;
};

class ModelCheck {
 public:
  static constexpr std::chrono::milliseconds kTimeLimit{30000};

  // Loads `folder` in the checker program and waits for its answer, at
  // most `limit` (then it is ended: no answer counts as a no). Blocks: never
  // on the window's thread.
  static ModelVerdict run(const QString& folder, std::chrono::milliseconds limit = kTimeLimit);

  // Whether `folder` passed a check and its files are as they were then.
  static bool passed(const QString& folder);
  // Records that `folder` passed, as its files are now. False when the
  // stamp cannot be written (the next start checks again).
  static bool stamp(const QString& folder);

  // passed(), else run() (a pass is stamped, a failure remembered). One
  // check at a time: a second caller for the same model waits and takes
  // the first one's answer. Blocks like run().
  static ModelVerdict ensure(const QString& folder, std::chrono::milliseconds limit = kTimeLimit);

  // The checker program: $KELMORI_MODEL_CHECKER when set (tests), else
  // kelmori-modelcheck beside the running program.
  static QString checkerProgram();

  // The checker's own work (its main): a decoder from `folder` with a tiny
  // grammar, a second of noise decoded. 0 when that went through; when the
  // decoder's library does not end the process itself, 2 with why on
  // standard output.
  static int checkerMain(const QString& folder);
};

}  // namespace agent
