#pragma once
// Where a user's adapted speech model lives, and which model the
// recognisers load: the adapted one when the user trained the recogniser,
// otherwise the shipped one.
//
// The adapted model is a folder beside the user's other files (the program
// folder, or "users/<login>" prefixed names in multi-user mode):
// "<place>voicemodel" is a link to the folder of the newest training,
// replaced in one step when a training finishes, so a reader sees the old
// model or the new one, never half of one. A training that failed or was
// cancelled never touches it.
#include <QString>

namespace agent {

class SpeakerModel {
 public:
  // The user's place: the program folder's "<folder>/" or, in multi-user
  // mode, "<folder>/users/<login>" (names are appended to it).
  static QString userPlace(const QString& programFolder, bool multiUser, const QString& login);

  // The link that names the user's adapted model.
  static QString linkPath(const QString& place);

  // The acoustic model folder the recognisers load from now on: set once
  // by the program at start-up (the user's place); "" (the default, and
  // what tests get) → the shipped model only.
  static void setPlace(const QString& place);
  static QString place();

  // The acoustic model to load: the adapted one of the place set when it
  // is there and whole, otherwise the shipped one.
  static QString folderInUse();
  // The adapted model of `place`, or "" when the user has none (or it is
  // not whole).
  static QString adaptedFolder(const QString& place);
  static QString shippedFolder();

  // Makes the whole model folder `trained` (made beside the link, see
  // newFolder) the user's model in one step and removes the one it
  // replaces. False with *error when it cannot (the old model stays).
  static bool install(const QString& place, const QString& trained, QString* error);
  // Back to the shipped model: the link and the adapted folders go.
  static bool reset(const QString& place, QString* error);
  // A new empty folder for a training's result, beside the link (so that
  // the switch is one rename on the same disk). "" with *error when none
  // can be made there.
  static QString newFolder(const QString& place, QString* error);
  // Removes what a training left unfinished (folders no link names).
  static void removeLeftovers(const QString& place);

  // The files a whole model folder has.
  static bool isWhole(const QString& folder);
};

}  // namespace agent
