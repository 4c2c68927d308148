// Replay timing of the mouse player: a 10-second recording (1,000 samples
// taken every 10 ms) replayed by the recorder window's player timer; prints
// the median, the 95th percentile and the worst interval between two
// replayed moves, and how long the whole replay took against the recorded
// 10 s. With an X display in $DISPLAY and the argument "--real", the moves
// go to the X server through the real mouse device (XTest); otherwise to a
// device that only notes the moment.
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "automation/MouseRecorderWindow.h"
#include "automation/MouseRecording.h"
#include "platform/MouseDevice.h"
#include "platform/Service.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimingMouse final : public platform::MouseDevice {
 public:
  explicit TimingMouse(std::shared_ptr<platform::MouseDevice> real) : real_(std::move(real)) {}
  std::vector<Clock::time_point> moves;
  void press(Button b) override {
    if (real_) real_->press(b);
  }
  void release(Button b) override {
    if (real_) real_->release(b);
  }
  QPoint position() override { return real_ ? real_->position() : QPoint(); }
  void moveTo(const QPoint& p) override {
    if (real_) real_->moveTo(p);
    moves.push_back(Clock::now());
  }
  void releaseAll() override {
    if (real_) real_->releaseAll();
  }
  void beginSampling() override {}
  PointerState sample() override { return {}; }

 private:
  std::shared_ptr<platform::MouseDevice> real_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool real = argc > 1 && std::string(argv[1]) == "--real";
  if (!real) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("KELMORI_HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);

  // A 10-second recording: a circle-ish path with a click every second.
  automation::MouseSamples samples;
  for (int i = 0; i < 1000; ++i) {
    automation::MouseStep s;
    s.X = 200 + (i * 7) % 400;
    s.Y = 150 + (i * 3) % 300;
    if (i % 100 == 50) {
      s.ClickX = s.X;
      s.ClickY = s.Y;
      s.Button = automation::kButtonLeft;
    }
    samples.push_back(s);
  }
  const QString file = home.filePath(QStringLiteral("bench.mrf"));
  automation::writeMouseRecording(file, samples);

  auto mouse = std::make_shared<TimingMouse>(real ? platform::MouseDevice::createReal() : nullptr);
  platform::ScopedService<platform::MouseDevice> guard(mouse);
  auto* w = new automation::MouseRecorderWindow;
  w->load();
  const Clock::time_point start = Clock::now();
  w->playmouse(file);
  while (w->playerTimer->isActive()) app.processEvents(QEventLoop::WaitForMoreEvents);
  const double total = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> gaps;
  for (size_t i = 1; i < mouse->moves.size(); ++i)
    gaps.push_back(std::chrono::duration<double, std::milli>(mouse->moves[i] - mouse->moves[i - 1]).count());
  std::sort(gaps.begin(), gaps.end());
  if (gaps.empty()) {
    std::printf("no moves replayed\n");
    return 1;
  }
  auto pct = [&](double p) { return gaps[std::min(gaps.size() - 1, static_cast<size_t>(p * gaps.size()))]; };
  std::printf("replay of %zu samples recorded every 10 ms (%s)\n", samples.size(),
              real ? "XTest on $DISPLAY" : "timing device only");
  std::printf("  interval between moves: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms\n", pct(0.5),
              pct(0.95), gaps.back());
  std::printf("  whole replay: %.2f s for a 10.00 s recording\n", total);
  delete w;
  return 0;
}
