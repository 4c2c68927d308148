// The sound server's inputs and their volumes, through `pactl` run as a
// child process (see SoundSources.h).
#include "character/SoundSources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/EventGuard.h"

namespace character {

namespace {

// The devices of a `pactl --format=json list sources|sinks` answer; `what`
// names them in an error ("inputs", "outputs"). Monitors (inputs that record
// what an output plays) are left out of the inputs.
std::optional<std::vector<SoundSource>> parseDevices(const QByteArray& json, bool inputs, QString* error) {
  // This word only goes into the error texts. The JSON is read the same way for both lists, apart
  // from the monitor test below.
  const QString what = inputs ? QStringLiteral("inputs") : QStringLiteral("outputs");
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  // A parse failure gives a null document, so this one test catches both broken JSON and valid
  // JSON that is not a list, such as an object. Only the first has a parser message to quote. On
  // success *error is left untouched, so callers go by the returned optional.
  if (!doc.isArray()) {
    if (error)
      *error = parseError.error != QJsonParseError::NoError
                   ? QStringLiteral("the sound server's list of %1 could not be read: %2").arg(what, parseError.errorString())
                   : QStringLiteral("the sound server did not answer with a list of %1").arg(what);
    return std::nullopt;
  }
  std::vector<SoundSource> out;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    // Missing properties give an empty object, and the monitor test then compares empty strings,
    // so such an input stays in the list.
    const QJsonObject properties = o.value(u"properties").toObject();
    // A monitor records what an output plays, not what is said.
    if (inputs &&
        (properties.value(u"device.class").toString() == u"monitor" || !o.value(u"monitor_source").toString().isEmpty()))
      continue;
    SoundSource s;
    s.name = o.value(u"name").toString();
    // The name is what setVolume() and setDefault() pass to the program, so an entry without one
    // could not be acted on and is dropped.
    if (s.name.isEmpty()) continue;
    s.description = o.value(u"description").toString(s.name);
    s.muted = o.value(u"mute").toBool();
    // -1 marks that no channel has given a readable percentage yet. Channels at "40%" and "55%"
    // give 55; with none readable, volumePercent keeps its default of 100.
    int loudest = -1;
    const QJsonObject volume = o.value(u"volume").toObject();
    for (auto channel = volume.begin(); channel != volume.end(); ++channel) {
      const QString percent = channel.value().toObject().value(u"value_percent").toString();
      bool ok = false;
      const int p = QString(percent).remove(u'%').trimmed().toInt(&ok);
      if (ok) loudest = std::max(loudest, p);
    }
    if (loudest >= 0) s.volumePercent = loudest;
    out.push_back(s);
  }
  return out;
}

}  // namespace

std::optional<std::vector<SoundSource>> parseSources(const QByteArray& json, QString* error) {
  return parseDevices(json, true, error);
}

std::optional<std::vector<SoundSource>> parseSinks(const QByteArray& json, QString* error) {
  return parseDevices(json, false, error);
}

// On a cubic scale the decibels are 60 * log10(percent / 100), hence the division by 60. For
// example, 50% raised by 6 dB is 50 * 10^0.1 = 62.9, rounded to 63. The input is at least 1
// because a product with 0 would stay 0 for every delta.
int volumeFor(int percent, double deltaDb) {
  const double next = std::max(1, percent) * std::pow(10.0, deltaDb / 60.0);
  return std::clamp(int(std::lround(next)), 10, 150);
}

SoundSources::SoundSources(QObject* parent) : QObject(parent) {}

void SoundSources::run(const QStringList& arguments, std::function<void(const QByteArray&, const QString&)> answer) {
  auto* process = new QProcess(this);
  // The timer is the process's child, so it is deleted with it and cannot fire for a process that
  // is gone. Killing the process makes it finish with a crash status, so a timeout reaches the
  // answer through the finished signal as an error.
  auto* limit = new QTimer(process);
  limit->setSingleShot(true);
  limit->start(10000);
  connect(limit, &QTimer::timeout, process, [process] { process->kill(); });
  // Both connections below hold their own copy of reply, so the flag is shared between the copies;
  // it limits each request to one answer.
  auto answered = std::make_shared<bool>(false);
  auto reply = [process, answer, answered, program = program_](const QString& failure) {
    if (*answered) return;
    *answered = true;
    const QByteArray out = process->readAllStandardOutput();
    QString error = failure;
    // A failure passed in takes precedence. Otherwise a crash, a kill or a non-zero exit code
    // counts as an error, told by the first line of the program's error output or, when that is
    // empty, by "pactl failed" with the current program name.
    if (error.isEmpty() && (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)) {
      const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed().section(u'\n', 0, 0);
      error = said.isEmpty() ? QStringLiteral("%1 failed").arg(program) : said;
    }
    process->deleteLater();
    core::guardEvent(QStringLiteral("SoundSources.answer"), [&] { answer(out, error); });
  };
  connect(process, &QProcess::finished, this, [reply] { reply(QString()); });
  // A program that never started emits no finished signal, so that case is answered here. Other
  // errors, such as a crash, are left to finished, which can also read what the program printed.
  connect(process, &QProcess::errorOccurred, this, [reply, program = program_](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) reply(QStringLiteral("%1 could not be started").arg(program));
  });
  // Started after the connections are in place, since a failed start may be reported before
  // start() returns.
  process->start(program_, arguments);
}

// Two requests in sequence: the default input's name first, then, from inside its answer, the list
// itself. Either way one listed() signal ends the call; if the first request fails, the second is
// not run.
void SoundSources::list() {
  QPointer<SoundSources> self(this);
  run({QStringLiteral("get-default-source")}, [this, self](const QByteArray& defaultOut, const QString& error) {
    if (!self) return;
    if (!error.isEmpty()) {
      emit listed({}, QString(), error);
      return;
    }
    // The program ends its output with a line break; without trimming, the name would not equal
    // any SoundSource::name in the list.
    const QString defaultSource = QString::fromUtf8(defaultOut).trimmed();
    run({QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("sources")},
        [this, self, defaultSource](const QByteArray& out, const QString& error) {
          if (!self) return;
          // Starts as the run's own error, and parseSources() replaces it if the output cannot be
          // read. It is emitted only when there are no sources, so listeners can take an empty
          // error as success.
          QString parseError = error;
          const auto sources = error.isEmpty() ? parseSources(out, &parseError) : std::nullopt;
          emit listed(sources ? *sources : std::vector<SoundSource>{}, defaultSource, sources ? QString() : parseError);
        });
  });
}

void SoundSources::listOutputs() {
  run({QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("sinks")},
      [this](const QByteArray& out, const QString& error) {
        QString parseError = error;
        const auto sinks = error.isEmpty() ? parseSinks(out, &parseError) : std::nullopt;
        emit outputsListed(sinks ? *sinks : std::vector<SoundSource>{}, sinks ? QString() : parseError);
      });
}

// The percentage is passed on as given, 45 becoming "45%"; the limits of 10 and 150 are applied by
// volumeFor(), not here.
void SoundSources::setVolume(const QString& source, int percent) {
  run({QStringLiteral("set-source-volume"), source, QStringLiteral("%1%").arg(percent)},
      [this](const QByteArray&, const QString& error) { emit done(error.isEmpty(), error); });
}

// done() does not say which request it answers, so a caller with several changes under way needs a
// separate SoundSources for each to tell them apart.
void SoundSources::setDefault(const QString& source) {
  run({QStringLiteral("set-default-source"), source},
      [this](const QByteArray&, const QString& error) { emit done(error.isEmpty(), error); });
}

}  // namespace character
