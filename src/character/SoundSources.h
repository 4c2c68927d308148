#pragma once
// The sound inputs the desktop's sound server (PulseAudio, or PipeWire's
// PulseAudio service) offers, for the Microphone Wizard: which inputs there
// are, which one programs record from, and each input's volume, read and
// changed through the server's own `pactl` tool. Every request runs `pactl`
// as a child process and answers with a signal: the window never waits.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace character {

struct SoundSource {
  QString name;         // the server's name ("alsa_input.usb-...")
  QString description;  // what a user sees ("USB Microphone")
  int volumePercent = 100;  // the loudest channel's
  bool muted = false;
};

// Parses `pactl --format=json list sources`: the inputs a user can speak
// into, in the server's order (the monitors of outputs are left out).
// nullopt with *error when the text is not that list.
std::optional<std::vector<SoundSource>> parseSources(const QByteArray& json, QString* error);
// Parses `pactl --format=json list sinks`: the outputs, in the server's order.
std::optional<std::vector<SoundSource>> parseSinks(const QByteArray& json, QString* error);

// The server's volume scale is cubic: a percent moved by `deltaDb`, kept
// between 10% and 150%.
int volumeFor(int percent, double deltaDb);

class SoundSources : public QObject {
  Q_OBJECT
 public:
  explicit SoundSources(QObject* parent = nullptr);

  // The program run for each request (tests name another; "pactl" by
  // default).
  void setProgram(const QString& program) { program_ = program; }

  // The inputs and the name of the one programs record from → listed().
  void list();
  // The outputs (speakers, headphones) → outputsListed().
  void listOutputs();
  // → done(ok, error) for each of these.
  void setVolume(const QString& source, int percent);
  void setDefault(const QString& source);

 signals:
  void listed(const std::vector<SoundSource>& sources, const QString& defaultSource, const QString& error);
  void outputsListed(const std::vector<SoundSource>& outputs, const QString& error);
  void done(bool ok, const QString& error);

 private:
  // Runs the program with `arguments`; `answer(output, error)` gets what it
  // printed, or the error ("" when it succeeded) after at most 10 s.
  void run(const QStringList& arguments, std::function<void(const QByteArray&, const QString&)> answer);

  QString program_ = QStringLiteral("pactl");
};

}  // namespace character
