// The acoustic model and room values both recognisers load, and the notice
// that makes them load again while the program runs.
#include "agent/AcousticSetup.h"

#include <QStringList>
#include <memory>
#include <utility>

#include "agent/AgentLog.h"
#include "agent/ModelCheck.h"
#include "agent/RoomLevel.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"
#include "platform/EventGuard.h"

namespace agent {

// Picks the acoustic model for a decoder and tracks decoder loads with tickets: changed() emits
// changeRequested(), recognisers answer with begin(), and finish() or drop() closes each ticket
// until the last one emits settled(). The single object belongs to the thread that first calls
// instance(), and queued notices run there. open_ has no lock, so the ticket calls must stay on
// one thread.
AcousticSetup& AcousticSetup::instance() {
  static AcousticSetup* notice = new AcousticSetup;  // lives as long as the program
  return *notice;
}

std::optional<AcousticSetup::Refusal> AcousticSetup::applyInUse(SphinxSettings& settings,
                                                                const QString& ownModelFolder, bool reloading) {
  std::optional<Refusal> refused;
  if (ownModelFolder.isEmpty()) {
    // Set before the adapted model is looked at, so a missing or refused one leaves the shipped
    // folder in place.
    settings.acousticModel = SpeakerModel::shippedFolder();
    if (const QString adapted = SpeakerModel::adaptedFolder(SpeakerModel::place()); !adapted.isEmpty()) {
      const ModelVerdict verdict = ModelCheck::ensure(adapted);
      if (verdict.ok) {
        settings.acousticModel = adapted;
      } else {
        refused =
            Refusal{adapted, QStringLiteral("the adapted speech model could not be loaded (%1)").arg(verdict.why)};
        // Told once per state of its files, whichever recogniser met it.
        if (verdict.fresh && !reloading) announceRefusal(*refused);
      }
    }
  }
  RoomLevel::applyInUse(settings);
  return refused;
}

void AcousticSetup::announceRefusal(const Refusal& refused) {
  const QString line =
      refused.why.left(1).toUpper() + refused.why.mid(1) + QStringLiteral("; the shipped model is used.");
  // Queued because the check may run on a loading thread; the lambda holds copies, since refused
  // may be gone when it runs.
  QMetaObject::invokeMethod(&instance(), [model = refused.model, line] {
    platform::guardEvent("agent.AcousticSetup.modelRefused", [&] {
      appendAgentLog(agentLogLine(QStringLiteral("speech"), QStringLiteral("model"), QStringLiteral("ModelRefused"),
                                  {model, line}));
      emit instance().modelRefused(model, line);
    });
  }, Qt::QueuedConnection);
}

int AcousticSetup::changed() {
  AcousticSetup& n = instance();
  const qsizetype before = n.open_.size();
  emit n.changeRequested();
  // Counts loads whose begin() ran inside the emit and that are still open: two open before and
  // four after gives 2.
  const int started = int(n.open_.size() - before);
  if (n.open_.isEmpty()) emit n.settled();
  return started;
}

int AcousticSetup::pending() { return int(instance().open_.size()); }

void AcousticSetup::changeThen(QObject* context, std::function<void(const QString& failure)> done) {
  AcousticSetup& n = instance();
  auto* watch = new QObject(context);
  auto failures = std::make_shared<QStringList>();
  connect(&n, &AcousticSetup::reloaded, watch, [failures](bool ok, const QString&, const QString& why) {
    if (!ok && !failures->contains(why)) *failures << why;
  });
  // If the last load finishes inside changed(), close() emits settled() and changed() emits it
  // again before deleteLater() has taken effect; this flag keeps done to one call.
  auto fired = std::make_shared<bool>(false);
  connect(&n, &AcousticSetup::settled, watch, [watch, failures, fired, done = std::move(done)] {
    // Once only: a later change has watchers of its own.
    if (std::exchange(*fired, true)) return;
    watch->deleteLater();
    platform::guardEvent("agent.AcousticSetup.settled", [&] { done(failures->join(QStringLiteral("; "))); });
  });
  // Comes last: with no recogniser running, settled() is emitted inside this call, and the watcher
  // must already be connected.
  changed();
}

int AcousticSetup::begin() {
  AcousticSetup& n = instance();
  n.open_.insert(++n.last_);
  return n.last_;
}

void AcousticSetup::finish(int ticket, bool ok, const QString& model, const QString& why) {
  AcousticSetup& n = instance();
  if (!n.open_.contains(ticket)) return;
  // Before close(), so changeThen() has this failure in its list when settled() arrives.
  emit n.reloaded(ok, model, why);
  n.close(ticket);
}

void AcousticSetup::drop(int ticket) {
  if (instance().open_.contains(ticket)) instance().close(ticket);
}

void AcousticSetup::close(int ticket) {
  open_.remove(ticket);
  if (open_.isEmpty()) emit settled();
}

}  // namespace agent
