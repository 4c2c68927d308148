#pragma once
// The sound side of what a recogniser loads, the same for the command and
// the dictation recogniser: the acoustic model in use (the user's adapted
// one when there is one, SpeakerModel) and the room's values the
// Microphone Wizard measured (RoomLevel). Both recognisers take them from
// here whenever they load a decoder.
//
// When the user changes them while the program runs (a voice training
// finished or was reset, the Microphone Wizard's Finish), changed() asks
// every recogniser to load its decoder again: each loads the new one off
// the window's thread while the old one keeps listening, swaps it in when
// it is ready and frees the old one. A decoder that cannot be loaded
// leaves the one in use; the recogniser reports why (reloaded()).
//
// The user's adapted model is tried in a child process before a decoder
// loads it (ModelCheck): one whose files are damaged is never loaded; the
// shipped model is used instead (or, while running, the one in use stays)
// and modelRefused() says why.
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace agent {

struct SphinxSettings;

class AcousticSetup : public QObject {
  Q_OBJECT
 public:
  static AcousticSetup& instance();

  // The user's adapted model failed its check: its folder and why, in
  // plain words ("the adapted speech model could not be loaded (its files
  // are damaged)").
  struct Refusal {
    QString model;
    QString why;
  };

  // Gives a decoder's settings the user's room values and, when the
  // recogniser names no model folder of its own (`ownModelFolder` ""), the
  // acoustic model in use: the user's adapted one once it passed its check
  // (ModelCheck::ensure, which may run the checker: off the window's
  // thread only), otherwise the shipped one, and then the refusal. A
  // recogniser's first load goes on with the shipped model: a refusal
  // checked just now is then also written to the agent log and announced
  // (modelRefused). A reload (`reloading`) keeps the decoder in use and
  // reports the refusal itself (reloaded).
  static std::optional<Refusal> applyInUse(SphinxSettings& settings, const QString& ownModelFolder = {},
                                           bool reloading = false);

  // The model or the room's values changed: every recogniser loads its
  // decoder again. On the window's thread. Returns how many loads were
  // started; settled() follows when the last of them has reported.
  static int changed();
  // Loads that have not reported yet.
  static int pending();
  // changed(), then `done` on the window's thread once every recogniser
  // has loaded again (at once when none runs): with the reasons of those
  // that could not, "" when all could. Dropped when `context` goes.
  static void changeThen(QObject* context, std::function<void(const QString& failure)> done);

  // For recognisers: a load starts (asked for by changed(), or by the
  // recogniser's own settings: the ticket to report with), and how it went
  // (on the window's thread). A recogniser that goes away before it
  // reports drops its tickets.
  static int begin();
  static void finish(int ticket, bool ok, const QString& model, const QString& why);
  static void drop(int ticket);

 signals:
  // For recognisers: load the decoder again (handled on the window's thread).
  void changeRequested();
  // A recogniser loaded its decoder again with the acoustic model folder
  // `model` (ok), or could not and keeps the one it had (`why`).
  void reloaded(bool ok, const QString& model, const QString& why);
  // Every load started has reported.
  void settled();
  // The user's adapted model `model` failed its check; `why` says so and
  // that the shipped model is used.
  void modelRefused(const QString& model, const QString& why);

 private:
  static void announceRefusal(const Refusal& refused);
  void close(int ticket);
  QSet<int> open_;
  int last_ = 0;
};

}  // namespace agent
