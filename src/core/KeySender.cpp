#include "core/KeySender.h"

#include <QLocale>
#include <chrono>
#include <string>
#include <thread>

#include "core/ErrorTrail.h"
#include "core/TextNumbers.h"
#include "platform/KeyInjector.h"
#include "platform/Service.h"

namespace core {
namespace {

using platform::KeyInjector;
using Mod = KeyInjector::Modifier;

// The count of a named key: decimal text as a 16-bit whole number (a
// fraction rounded to the nearest, a half to the even neighbour). Text that
// is no such number: 1.
int namedKeyCount(const std::u32string& text) {
  try {
    return CInt(QString::fromStdU32String(text));
  } catch (...) {
    return 1;
  }
}

struct NamedKey {
  const char* names[3];
  int vk;
};

// Named keys by virtual-key number.
constexpr NamedKey kNamedKeys[] = {
    {{"BACKSPACE", "BS", "BKSP"}, 8}, {{"BELL"}, 7},          {{"BREAK"}, 3},
    {{"CAPSLOCK", "CAPS"}, 20},       {{"DELETE", "DEL"}, 46}, {{"DOWN"}, 40},
    {{"END"}, 35},                    {{"ENTER", "RETURN"}, 13}, {{"ESCAPE", "ESC"}, 27},
    {{"FORMFEED", "FF"}, 12},         {{"HELP"}, 47},          {{"HOME"}, 36},
    {{"INSERT", "INS"}, 45},          {{"LEFT"}, 37},          {{"LINEFEED", "LF"}, 10},
    {{"NUMLOCK"}, 144},               {{"PGDN", "PAGEDOWN", "NEXT"}, 34},
    {{"PGUP", "PAGEUP", "PRIOR"}, 33}, {{"PRINTSCREEN", "PRTSC"}, 42},
    {{"RIGHT"}, 39},                  {{"SCROLLLOCK", "SCRLK"}, 145},
    {{"TAB"}, 9},                     {{"UP"}, 38},
    {{"NUMPADMULTIPLY", "NUMPAD*"}, 106}, {{"NUMPADADD", "NUMPAD+"}, 107},
    {{"NUMPADSUBTRACT", "NUMPAD-"}, 109}, {{"NUMPADDECIMAL", "NUMPAD."}, 110},
    {{"NUMPADDIVIDE", "NUMPAD/"}, 111},
};

// Key names that stand for a character typed with Shift.
constexpr std::u32string_view kShiftedNames = U"~!@#$%^&*()_+|{}\":?><";
// Characters that a key string types with Shift.
constexpr std::u32string_view kShiftedChars = U"!@#$&*()_|\":?><";

bool isUpperAscii(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool isAsciiLetter(char32_t c) { return isUpperAscii(c) || (c >= U'a' && c <= U'z'); }
char32_t lowerAscii(char32_t c) { return isUpperAscii(c) ? c + 32 : c; }

// A limit as the messages write it ("100,000").
QString number(long long n) { return QLocale(QLocale::English).toString(n); }

// Counts what a key string would do instead of doing it: every key event,
// and every step of the walk. Used for a first pass that checks the limits
// before a single key goes out.
class CountingKeyInjector final : public KeyInjector {
 public:
  void begin() override {}
  void end() override {}
  void press(Modifier) override { key(); }
  void release(Modifier) override {}
  void tapCharacter(char32_t) override { key(); }
  void typeCharacter(char32_t) override { key(); }
  void tapKey(int) override { key(); }
  void releaseAll() override {}

  // One step of the walk: a character read, a repetition, a nested string.
  void step() {
    if (++steps_ > kMaxKeyStringSteps)
      raise(5, QStringLiteral("Invalid procedure call or argument: the key string repeats its parts more than "
                              "%1 times; nothing was sent")
                   .arg(number(kMaxKeyStringSteps)));
  }

 private:
  void key() {
    step();
    if (++keys_ > kMaxKeystrokes)
      raise(5, QStringLiteral("Invalid procedure call or argument: the key string would send more than %1 "
                              "keystrokes; nothing was sent")
                   .arg(number(kMaxKeystrokes)));
  }

  long long keys_ = 0;
  long long steps_ = 0;
};

class Sender {
 public:
  // With a counter, nothing is sent and SLEEP does not wait: the walk only
  // checks the limits.
  Sender(KeyInjector& kb, CountingKeyInjector* counter) : kb_(kb), counter_(counter) {}

  void pushKeys(std::u32string_view keys) {
    // Each nested string (a group in parentheses, a key name typed as a key
    // string) is one level deeper.
    if (depth_ > kMaxKeyStringDepth)
      raise(5, QStringLiteral("Invalid procedure call or argument: the key string nests groups more than %1 "
                              "levels deep; nothing was sent")
                   .arg(kMaxKeyStringDepth));
    ++depth_;
    pushKeysAt(keys);
    --depth_;
  }

 private:
  void step() {
    if (counter_) counter_->step();
  }

  void pushKeysAt(std::u32string_view keys) {
    held_[0] = held_[1] = held_[2] = false;
    // The look-ahead blank: a modifier or an opening brace at the very end
    // still has a following character.
    std::u32string w(keys);
    w.push_back(U' ');
    const size_t n = keys.size();
    size_t p = 0;
    while (p < n) {
      step();
      const char32_t c = w[p];
      if (c == U'+' || c == U'^' || c == U'%') {
        const Mod m = c == U'+' ? Mod::Shift : (c == U'^' ? Mod::Ctrl : Mod::Alt);
        const char32_t next = w[p + 1];
        if (next != U'(' && next != U'{') {
          if (m == Mod::Shift) {
            shiftAround(next);
          } else {
            if (!held(m)) kb_.press(m);
            pushChar(next);
            kb_.release(m);
          }
          p += 2;
          continue;
        }
        const char32_t closer = next == U'(' ? U')' : U'}';
        std::u32string group;
        size_t i = p + 2;
        int depth = 1;
        for (; i < w.size(); ++i) {
          if (w[i] == next) ++depth;
          else if (w[i] == closer && --depth == 0) break;
          group.push_back(w[i]);
        }
        if (!held(m)) kb_.press(m);
        held(m) = true;
        if (next == U'(') pushKeys(group);
        else pushNamedKey(group);
        kb_.release(m);
        held(m) = false;
        p = i + 1;
        continue;
      }
      if (c == U'{') {
        size_t j = p + 1;
        std::u32string name;
        while (j < w.size() - 1 && w[j] != U'}') name.push_back(w[j++]);
        if (w[j] == U'}' && j + 1 < w.size() && w[j + 1] == U'}') {
          pushShiftedChar(U'}');
          p = j + 2;
        } else {
          pushNamedKey(name);
          p = j + 1;
        }
        continue;
      }
      if (isUpperAscii(c) || kShiftedChars.find(c) != std::u32string_view::npos) pushShiftedChar(c);
      else if (c == U'~') pushNamedKey(U"ENTER");
      else pushChar(c);
      ++p;
    }
    for (int i = 0; i < 3; ++i) {
      if (held_[i]) {
        kb_.release(static_cast<Mod>(i));
        held_[i] = false;
      }
    }
  }

  bool& held(Mod m) { return held_[static_cast<int>(m)]; }

  // The key that carries the character (a letter's own key, without Shift).
  void pushChar(char32_t c) { kb_.tapCharacter(isAsciiLetter(c) ? lowerAscii(c) : c); }

  // Shift held around the key of the next character ("+x").
  void shiftAround(char32_t c) {
    const bool own = !held(Mod::Shift);
    if (own) kb_.press(Mod::Shift);
    pushChar(c);
    if (own) kb_.release(Mod::Shift);
  }

  // A capital or a shifted punctuation mark: Shift held around it. A mark
  // is typed as the layout makes it (the layout decides whether its key
  // really wants Shift).
  void pushShiftedChar(char32_t c) {
    const bool own = !held(Mod::Shift);
    if (own) kb_.press(Mod::Shift);
    if (isAsciiLetter(c)) kb_.tapCharacter(lowerAscii(c));
    else kb_.typeCharacter(c);
    if (own) kb_.release(Mod::Shift);
  }

  void pushNamedKey(const std::u32string& text) {
    std::u32string name = text;
    int count = 1;
    if (const size_t blank = text.rfind(U' '); blank != std::u32string::npos) {
      name = text.substr(0, blank);
      count = namedKeyCount(text.substr(blank + 1));
    }
    // A count that is no number has already become 1; a failure of the
    // keyboard itself, or a limit, goes on to the caller.
    sendNamed(name, count);
  }

  // count times the same thing, each time one step of the walk.
  template <class F>
  void repeat(int count, F&& f) {
    for (int i = 0; i < count; ++i) {
      step();
      f();
    }
  }

  void sendNamed(const std::u32string& name, int count) {
    const QString upper = QString::fromStdU32String(name).toUpper();
    for (const NamedKey& k : kNamedKeys) {
      for (const char* n : k.names) {
        if (n && upper == QLatin1String(n)) {
          repeat(count, [&] { kb_.tapKey(k.vk); });
          return;
        }
      }
    }
    if (upper == QLatin1String("NEWLINE") || upper == QLatin1String("NL")) {
      repeat(count, [&] {
        kb_.tapKey(13);
        kb_.tapKey(10);
      });
      return;
    }
    if (upper == QLatin1String("SLEEP")) {
      // A pause that holds the program; a negative count pauses not at all.
      if (count > 0 && !counter_) {
        kb_.end();  // what was typed so far arrives before the pause
        std::this_thread::sleep_for(std::chrono::seconds(count));
      }
      return;
    }
    if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == u'F') {
      bool ok = false;
      const int f = upper.mid(1).toInt(&ok);
      if (ok && f >= 1 && f <= 24 && upper[1] != u'0' && upper[1] != u'+' && upper[1] != u'-') {
        repeat(count, [&] { kb_.tapKey(111 + f); });
        return;
      }
    }
    if (upper.size() == 7 && upper.startsWith(QLatin1String("NUMPAD")) && upper[6].isDigit() &&
        upper[6].unicode() < 128) {
      repeat(count, [&] { kb_.tapKey(96 + (upper[6].unicode() - u'0')); });
      return;
    }
    if (name.size() == 1 && kShiftedNames.find(name[0]) != std::u32string_view::npos) {
      repeat(count, [&] { pushShiftedChar(name[0]); });
      return;
    }
    repeat(count, [&] { pushKeys(name); });
  }

  KeyInjector& kb_;
  CountingKeyInjector* counter_;
  int depth_ = 0;
  bool held_[3] = {false, false, false};
};

// Runs `send` on the keyboard between its begin and end; every key is let
// go afterwards, also when sending failed.
template <class F>
void withKeyboard(F send) {
  KeyInjector& kb = platform::service<KeyInjector>();
  kb.begin();
  try {
    send(kb);
  } catch (...) {
    kb.releaseAll();
    kb.end();
    throw;
  }
  kb.releaseAll();
  kb.end();
}

}  // namespace

void PushKeys(const QString& text) {
  const std::u32string keys = text.toStdU32String();
  {
    // First the whole string is walked without sending: a string beyond the
    // limits sends nothing at all.
    CountingKeyInjector counter;
    Sender(counter, &counter).pushKeys(keys);
  }
  withKeyboard([&](KeyInjector& kb) { Sender(kb, nullptr).pushKeys(keys); });
}

void TypeText(const QString& text) {
  const std::u32string chars = text.toStdU32String();
  if (static_cast<long long>(chars.size()) > kMaxKeystrokes)
    raise(5, QStringLiteral("Invalid procedure call or argument: the text would send more than %1 keys")
                 .arg(kMaxKeystrokes));
  withKeyboard([&](KeyInjector& kb) {
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const char32_t c = chars[i];
      if (c == U'\r') {
        if (i + 1 < chars.size() && chars[i + 1] == U'\n') continue;  // CR LF: one Enter
        kb.tapKey(13);
      } else if (c == U'\n') {
        kb.tapKey(13);
      } else if (c == U'\t') {
        kb.tapKey(9);
      } else {
        kb.typeCharacter(c);
      }
    }
  });
}

}  // namespace core
