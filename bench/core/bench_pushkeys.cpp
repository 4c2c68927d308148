// Types a 2,000-character mixed text into a real window on a private Xvfb
// three ways: PushKeys, "xdotool type --delay 0" and "xdotool type" (its
// default delay). Every character must arrive, in order. Prints the rates
// and the ratios.
//
// Run: build/<x>/bench/bench_pushkeys
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>

#include "core/KeySender.h"
#include "platform/KeyInjector.h"
#include "platform/Service.h"
#include "test_pushkeys_support.h"

namespace {

// The fixed seed gives the same text on every run, so results can be compared. Lowercase letters
// stand twice in the pool and are drawn about twice as often as capitals.
QString mixedText(int n) {
  const QString pool = QStringLiteral(
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 "
      ".,;:!?'\"-/()@#$&*_=<>[]+^%~{}|\\`");
  QRandomGenerator rng(4711);
  QString s;
  // The bound is exclusive, so the index stays within 0 to size - 1.
  for (int i = 0; i < n; ++i) s += pool[static_cast<int>(rng.bounded(static_cast<quint32>(pool.size())))];
  return s;
}

// The text as a key string that types it literally.
QString escaped(const QString& text) {
  QString k;
  // Each special character is wrapped in braces and the rest pass unchanged: "a+b}" becomes
  // "a{+}b{}}". The result is longer than the text, so the received characters are compared with
  // the text and not with this string.
  for (QChar c : text) {
    if (c == u'}') k += QStringLiteral("{}}");
    else if (QStringLiteral("+^%~{()").contains(c)) k += u'{' + QString(c) + u'}';
    else k += c;
  }
  return k;
}

struct Run {
  const char* name;
  double seconds = 0;
  bool correct = false;
};

// Reads what the window received up to the F12 key and compares it with the wanted text. Each
// sender must therefore finish with F12; if the key does not come in time, the run counts as
// incorrect.
bool collect(keytest::ReceiverProcess& rx, const QString& want, int timeoutMs) {
  QStringList tokens;
  if (!rx.tokensUntil(QStringLiteral("<F12>"), &tokens, timeoutMs)) return false;
  const QString got = tokens.join(QString());
  if (got != want) {
    // Finds the zero-based index of the first difference. If one string is the start of the other,
    // it stops at the shorter length: "ab" received for "abc" reports character 2 of 3.
    int i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    std::fprintf(stderr, "  differs at character %d of %lld (got %lld characters)\n", i,
                 static_cast<long long>(want.size()), static_cast<long long>(got.size()));
    return false;
  }
  return true;
}

// The measured time covers starting the xdotool process, typing, the closing F12 and reading the
// text back, not the typing alone.
Run timeXdotool(keytest::ReceiverProcess& rx, const QString& display, const QString& text, bool noDelay) {
  Run r{noDelay ? "xdotool type --delay 0" : "xdotool type"};
  QElapsedTimer t;
  t.start();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  p.setProcessEnvironment(env);
  QStringList args{QStringLiteral("type")};
  if (noDelay) args << QStringLiteral("--delay") << QStringLiteral("0");
  // The "--" ends the options, so a text that happens to begin with "-" is still typed and not
  // parsed.
  args << QStringLiteral("--") << text;
  p.start(QStringLiteral("xdotool"), args);
  // xdotool has to finish before F12 is sent, or the end mark could land in the middle of the
  // text.
  p.waitForFinished(600000);
  core::PushKeys(QStringLiteral("{F12}"));
  r.correct = collect(rx, text, 120000);
  r.seconds = t.nsecsElapsed() / 1e9;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // The program starts itself a second time as the receiving window. This branch comes first so
  // that the child does not set up an X server and a receiver of its own.
  if (argc > 1 && qstrcmp(argv[1], "--receiver") == 0) {
    QApplication app(argc, argv);
    return keytest::runReceiver();
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  keytest::XvfbServer xvfb;
  if (!xvfb.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  // Set before the first PushKeys call, so that the keys go to the private server and not to the
  // user's display.
  qputenv("DISPLAY", xvfb.display().toLocal8Bit());
  keytest::ReceiverProcess rx(QCoreApplication::applicationFilePath(), {QStringLiteral("--receiver")}, xvfb.display());
  if (!rx.waitReady(30000)) {
    std::fprintf(stderr, "the receiver window did not get the focus\n");
    return 1;
  }
  const QString text = mixedText(2000);
  const QString keys = escaped(text);

  // Warm up: the first connection and keymap read.
  core::PushKeys(QStringLiteral("x{F12}"));
  QStringList ignored;
  // Consumes the warm-up's own F12. Left unread, it would end the first measured run early.
  rx.tokensUntil(QStringLiteral("<F12>"), &ignored, 10000);

  Run push{"PushKeys"};
  QElapsedTimer t;
  t.start();
  core::PushKeys(keys + QStringLiteral("{F12}"));
  push.correct = collect(rx, text, 120000);
  push.seconds = t.nsecsElapsed() / 1e9;

  const Run fast = timeXdotool(rx, xvfb.display(), text, true);
  const Run slow = timeXdotool(rx, xvfb.display(), text, false);

  std::printf("Typing %lld mixed characters into a window on Xvfb %s\n", static_cast<long long>(text.size()),
              qPrintable(xvfb.display()));
  bool allCorrect = true;
  for (const Run& r : {push, fast, slow}) {
    std::printf("  %-24s %8.3f s  %10.0f chars/s  %s\n", r.name, r.seconds, text.size() / r.seconds,
                r.correct ? "all correct" : "WRONG TEXT");
    allCorrect = allCorrect && r.correct;
  }
  // The other tool's time is divided by PushKeys' time, so 2.0 s against 0.5 s prints 4.00x, and a
  // value below 1 means PushKeys was slower.
  std::printf("  PushKeys / xdotool --delay 0: %.2fx faster\n", fast.seconds / push.seconds);
  std::printf("  PushKeys / xdotool (default delay): %.2fx faster\n", slow.seconds / push.seconds);
  std::printf("  target (PushKeys at least as fast as xdotool --delay 0): %s\n",
              push.correct && push.seconds <= fast.seconds ? "met" : "NOT met");
  // Close the keyboard's connection while its server still runs.
  platform::setService<platform::KeyInjector>(nullptr);
  // The exit status depends on correct text only; a missed speed target is printed but does not
  // fail the run.
  return allCorrect ? 0 : 1;
}
