// The resident memory of a process holding the character host: before it,
// with one character loaded, shown and speaking, and with the three
// characters loaded. Runs offscreen unless QT_QPA_PLATFORM says otherwise;
// no sound is played.
//
//   build/<x>/bench/bench_host
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "agent/RealHost.h"

namespace {

// Takes the number from the "VmRSS:" line: "VmRSS:   51200 kB" loses its six-character label, is
// trimmed and split at the space, giving 51200. Returns -1 if the file cannot be opened or has no
// such line.
long residentKb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Handles events in slices of about 20 ms, testing `done` before each. It returns nothing, so a
// caller goes on the same way whether the condition came true or `ms` ran out.
void pumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void print(const char* what, long kb) { std::printf("%-52s %8.1f MB\n", what, kb / 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin when constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString chars = QStringLiteral(KELMORI_SOURCE_DIR "/data/Chars/");
  print("resident memory, application only", residentKb());

  agent::RealHost::Options o;
  o.soundOutput = false;
  agent::RealHost host(o);
  bool spoke = false;
  // Connected before speak() is called, so the completion that ends the first wait cannot be
  // missed.
  QObject::connect(&host, &agent::Host::requestComplete, [&](const agent::RequestPtr& r) {
    if (r->kind == agent::RequestKind::Speak) spoke = true;
  });

  QElapsedTimer t;
  t.start();
  auto peedy = host.load("character", chars + "Peedy.acs");
  // Read before show(), so the time covers load() alone.
  const qint64 loadMs = t.elapsed();
  peedy->show();
  peedy->play("Wave");
  peedy->speak("\\vol=65535\\\\spd=156\\\\pit=180\\\\chr=\"Normal\"\\Hello, the character is loaded.");
  pumpUntil([&] { return spoke; }, 30000);
  print("resident memory, host with one character (spoke)", residentKb());
  std::printf("%-52s %8lld ms\n", "time to load a character", static_cast<long long>(loadMs));

  auto merlin = host.load("Merlin", chars + "Merlin.acs");
  auto genie = host.load("Genie", chars + "Genie.acs");
  merlin->show();
  genie->show();
  // The condition is never true: events run for the full 1.5 s before memory is read.
  pumpUntil([] { return false; }, 1500);
  print("resident memory, host with three characters shown", residentKb());
  return 0;
}
