/*
 * Turns requests for characters, named keys and modifiers into key events, either as lines of text
 * for checking or as XTest events on an X display. For the X backend a run goes begin(), taps and
 * presses, then end(): begin() reads the keymap into lookup tables, and a tap finds a keycode and
 * modifier mask there or borrows an unused keycode. Presses and releases share the list down_,
 * from which releaseAll() works. Borrowed keycodes outlive the run and are handed back by a timer
 * or by the destructor. Before the first begin() the tables are empty, so presses and taps send
 * nothing.
 */
#include "platform/KeyInjector.h"
#include "platform/EventGuard.h"

#include <QCoreApplication>
#include <QTimer>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <bit>
#include <deque>
#include <set>
#include <thread>
#include <unordered_map>

namespace platform {

// ---------------------------------------------------------------------------
// The double.

QString RecordingKeyInjector::name(Modifier m) {
  switch (m) {
    case Modifier::Shift: return QStringLiteral("Shift");
    case Modifier::Ctrl: return QStringLiteral("Ctrl");
    case Modifier::Alt: return QStringLiteral("Alt");
  }
  return {};
}

void RecordingKeyInjector::press(Modifier m) {
  // held is indexed by the enum's order (Shift 0, Ctrl 1, Alt 2), and releaseAll() casts the index
  // back, so the two must stay in step.
  held[static_cast<int>(m)] = true;
  events.push_back(QStringLiteral("down ") + name(m));
}

void RecordingKeyInjector::release(Modifier m) {
  held[static_cast<int>(m)] = false;
  events.push_back(QStringLiteral("up ") + name(m));
}

void RecordingKeyInjector::tapCharacter(char32_t ch) {
  // A failOn of 0 turns the failure off. The throw comes before the push, so a refused character
  // leaves no event.
  if (failOn && ch == failOn) throw KeyInjectorError("cannot type this character");
  events.push_back(QStringLiteral("char ") + QString::fromUcs4(&ch, 1));
}

void RecordingKeyInjector::typeCharacter(char32_t ch) {
  if (failOn && ch == failOn) throw KeyInjectorError("cannot type this character");
  events.push_back(QStringLiteral("type ") + QString::fromUcs4(&ch, 1));
}

void RecordingKeyInjector::tapKey(int virtualKey) { events.push_back(QStringLiteral("key %1").arg(virtualKey)); }

void RecordingKeyInjector::releaseAll() {
  // Releases in enum order, not in order of pressing: with Alt pressed before Shift the record
  // reads "up Shift", then "up Alt".
  for (int i = 0; i < 3; ++i)
    if (held[i]) release(static_cast<Modifier>(i));
}

// ---------------------------------------------------------------------------
// The X11 backend.

namespace {

// The character a keysym types, 0 when it types none we know of.
char32_t keysymToUcs(KeySym ks) {
  if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff)) return static_cast<char32_t>(ks);
  // Keysyms above 0x01000000 carry the code point in their low bits: 0x01000416 gives U+0416. A 0
  // result keeps the keysym out of places_, though keysymPlaces_ still has it.
  if (ks >= 0x01000100 && ks <= 0x0110ffff) return static_cast<char32_t>(ks - 0x01000000);
  if (ks == XK_EuroSign) return U'\u20AC';
  return 0;
}

KeySym ucsToKeysym(char32_t ch) {
  if ((ch >= 0x20 && ch <= 0x7e) || (ch >= 0xa0 && ch <= 0xff)) return ch;
  if (ch == U'\u20AC') return XK_EuroSign;
  return 0x01000000 | ch;
}

// Keysyms of the named keys, by virtual-key number.
KeySym namedKeysym(int vk) {
  switch (vk) {
    case 3: return XK_Break;
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 10: return XK_Linefeed;
    case 12: return XK_Clear;
    case 13: return XK_Return;
    case 16: return XK_Shift_L;
    case 17: return XK_Control_L;
    case 18: return XK_Alt_L;
    case 20: return XK_Caps_Lock;
    case 27: return XK_Escape;
    case 32: return XK_space;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 42: return XK_Print;
    case 45: return XK_Insert;
    case 46: return XK_Delete;
    case 47: return XK_Help;
    case 106: return XK_KP_Multiply;
    case 107: return XK_KP_Add;
    case 109: return XK_KP_Subtract;
    case 110: return XK_KP_Decimal;
    case 111: return XK_KP_Divide;
    case 144: return XK_Num_Lock;
    case 145: return XK_Scroll_Lock;
    default: break;
  }
  // The keypad digits and the function keys have consecutive keysyms, so an offset is enough: 101
  // gives XK_KP_5 and 135 gives F24. Numbers matched nowhere end as NoSymbol, which tapKey()
  // ignores.
  if (vk >= 96 && vk <= 105) return XK_KP_0 + (vk - 96);
  if (vk >= 112 && vk <= 135) return XK_F1 + (vk - 112);
  return NoSymbol;
}

class XTestKeyInjector final : public KeyInjector {
 public:
  // The order matters: keys go up while their keycodes still have a meaning, then the borrowed
  // keycodes are emptied, and the display both steps need is closed last.
  ~XTestKeyInjector() override {
    if (!dpy_) return;
    releaseAll();
    restoreSpares();
    XCloseDisplay(dpy_);
  }

  void begin() override {
    if (!dpy_) {
      dpy_ = XOpenDisplay(nullptr);
      if (!dpy_) throw KeyInjectorError("No X display to send keys to (DISPLAY is not set or cannot be opened)");
      int ev = 0, err = 0, major = 0, minor = 0;
      if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor)) {
        // Closing and clearing dpy_ lets a later begin() try again from the start, and keeps the
        // other methods from using a display without XTest.
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
        throw KeyInjectorError("The X server offers no XTest extension");
      }
    }
    // A restore still pending from the last run would empty keycodes this run may reuse through
    // remapped_. end() starts the timer again if any are still borrowed.
    if (restoreTimer_) restoreTimer_->stop();
    readKeymap();
  }

  void end() override {
    if (!dpy_) return;
    // XSync waits until the server has processed the queued requests, where a flush would only
    // send them.
    XSync(dpy_, False);
    if (!remapped_.empty()) scheduleRestore();
  }

  void press(Modifier m) override {
    const KeyCode kc = modifierKey(m);
    if (!kc) return;
    fake(kc, true);
  }

  void release(Modifier m) override {
    const KeyCode kc = modifierKey(m);
    if (!kc) return;
    fake(kc, false);
  }

  void tapCharacter(char32_t ch) override { tap(ch, false); }
  void typeCharacter(char32_t ch) override { tap(ch, true); }

  void tap(char32_t ch, bool exact) {
    // Control characters go out as named keys, for which exact plays no part: a held Shift stays
    // down around a Tab.
    KeySym special = NoSymbol;
    if (ch == U'\t') special = XK_Tab;
    else if (ch == U'\r' || ch == U'\n') special = XK_Return;
    else if (ch == U'\b') special = XK_BackSpace;
    else if (ch == 0x1b) special = XK_Escape;
    else if (ch < 0x20 || ch == 0x7f) return;  // no key types other control characters
    if (special != NoSymbol) {
      tapKeysym(special);
      return;
    }
    // A place whose level needs a lock modifier is passed over, since tapAt() could not reach that
    // level by holding keys.
    auto it = places_.find(ch);
    if (it != places_.end() && pressable(it->second.mods)) {
      tapAt(it->second, exact);
      return;
    }
    // A spare key has the character on every level: a held Shift does not
    // matter.
    tapSpare(ucsToKeysym(ch));
  }

  void tapKey(int virtualKey) override {
    const KeySym ks = namedKeysym(virtualKey);
    if (ks != NoSymbol) tapKeysym(ks);
  }

  void releaseAll() override {
    if (!dpy_) return;
    // Keys first, modifiers last, newest first.
    std::vector<KeyCode> keys(down_.rbegin(), down_.rend());
    // The stable partition keeps newest-first order within both groups: after Ctrl, Shift and a
    // letter, the letter goes up first, then Shift, then Ctrl. A letter released after its
    // modifiers could repeat without them for a moment.
    std::stable_partition(keys.begin(), keys.end(), [this](KeyCode k) { return !isModifierKey(k); });
    for (KeyCode k : keys) XTestFakeKeyEvent(dpy_, k, False, CurrentTime);
    down_.clear();
    XSync(dpy_, False);
  }

 private:
  // A key and the modifier mask that reaches one of its levels. Bit n of mods stands for the key
  // in modKeys_[n], with bit 0 for Shift.
  struct Place {
    KeyCode keycode = 0;
    unsigned mods = 0;
  };

  void fake(KeyCode kc, bool down) {
    XTestFakeKeyEvent(dpy_, kc, down ? True : False, CurrentTime);
    // A release drops the newest matching entry. A reverse iterator's base() lies one element
    // further on, hence the std::next: with {50, 37, 50}, releasing 50 erases the last element and
    // leaves {50, 37}. A release without an entry is still sent.
    if (down) down_.push_back(kc);
    else if (auto it = std::find(down_.rbegin(), down_.rend(), kc); it != down_.rend())
      down_.erase(std::next(it).base());
  }

  bool isModifierKey(KeyCode k) const {
    for (KeyCode m : modKeys_)
      if (m == k) return true;
    return k == ctrlKey_ || k == altKey_ || k == shiftKey_;
  }

  KeyCode modifierKey(Modifier m) const {
    switch (m) {
      case Modifier::Shift: return shiftKey_;
      case Modifier::Ctrl: return ctrlKey_;
      case Modifier::Alt: return altKey_;
    }
    return 0;
  }

  // Every bit asked for must be pressable: with pressableMods_ 0x8D, a mask of 0x81 passes and
  // 0x02 does not. An empty mask always passes.
  bool pressable(unsigned mods) const {
    for (int bit = 0; bit < 8; ++bit)
      if ((mods & (1u << bit)) && !(pressableMods_ & (1u << bit))) return false;
    return true;
  }

  // Knows only the keys this injector pressed, not those the user holds on the keyboard.
  bool isDown(KeyCode k) const { return std::find(down_.begin(), down_.end(), k) != down_.end(); }

  void tapAt(const Place& p, bool exact = false) {
    // A Shift we hold that this level does not want: let go of it around
    // the key when the exact character is asked for.
    const bool liftShift = exact && !(p.mods & ShiftMask) && shiftKey_ && isDown(shiftKey_);
    // Sent without fake(), so Shift stays listed in down_ while it is briefly up. The matching
    // press below then adds no second entry.
    if (liftShift) XTestFakeKeyEvent(dpy_, shiftKey_, False, CurrentTime);
    std::vector<KeyCode> added;
    // Adds just the level modifiers not already down and remembers them, so that a modifier the
    // caller holds survives the tap. For a place with mods 1 and no Shift held, the events are
    // Shift down, key down, key up, Shift up.
    for (int bit = 0; bit < 8; ++bit) {
      if (!(p.mods & (1u << bit))) continue;
      const KeyCode mk = modKeys_[bit];
      if (!mk || isDown(mk)) continue;
      fake(mk, true);
      added.push_back(mk);
    }
    fake(p.keycode, true);
    fake(p.keycode, false);
    for (auto it = added.rbegin(); it != added.rend(); ++it) fake(*it, false);
    if (liftShift) XTestFakeKeyEvent(dpy_, shiftKey_, True, CurrentTime);
  }

  void tapKeysym(KeySym ks) {
    auto it = keysymPlaces_.find(ks);
    if (it != keysymPlaces_.end() && pressable(it->second.mods)) tapAt(it->second);
    else tapSpare(ks);
  }

  // A keysym the layout cannot type: give a spare keycode that keysym for
  // the time being. The mapping stays until shortly after the run, so that
  // clients that read the new keymap late still see it.
  void tapSpare(KeySym ks) {
    KeyCode kc = 0;
    // A keysym that already has a borrowed keycode reuses it, which spares clients another keymap
    // change.
    if (auto it = remapped_.find(ks); it != remapped_.end()) {
      kc = it->second;
    } else {
      if (freeSpares_.empty()) {
        if (spareOrder_.empty()) return;  // no spare keycode on this keyboard
        // Reuse the oldest: give clients a moment with the old meaning first.
        XSync(dpy_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // spareOrder_ lists the keys of remapped_ in the order they were borrowed, and reuse does
        // not move an entry. Both must change together, or the lookup below would insert keycode 0
        // for an unknown keysym.
        const KeySym oldKs = spareOrder_.front();
        spareOrder_.pop_front();
        kc = remapped_[oldKs];
        remapped_.erase(oldKs);
      } else {
        kc = freeSpares_.back();
        freeSpares_.pop_back();
      }
      // The same keysym on both levels makes the key give it with or without Shift.
      KeySym syms[2] = {ks, ks};
      // Requests on one connection are processed in order, so the server has the new mapping
      // before the key events below arrive.
      XChangeKeyboardMapping(dpy_, kc, 2, syms, 1);
      remapped_[ks] = kc;
      spareOrder_.push_back(ks);
    }
    fake(kc, true);
    fake(kc, false);
  }

  void scheduleRestore() {
    // The timer needs a Qt application to fire. Without one the keycodes stay borrowed until the
    // destructor empties them.
    if (!QCoreApplication::instance()) return;  // restored at the end
    if (!restoreTimer_) {
      restoreTimer_ = std::make_unique<QTimer>();
      restoreTimer_->setSingleShot(true);
      restoreTimer_->setInterval(500);
      QObject::connect(restoreTimer_.get(), &QTimer::timeout,
                       guardedSlot(QStringLiteral("platform.KeyInjector.restoreSpares"), [this] { restoreSpares(); }));
    }
    restoreTimer_->start();
  }

  void restoreSpares() {
    if (!dpy_ || remapped_.empty()) return;
    for (const auto& [ks, kc] : remapped_) {
      // NoSymbol on both levels returns the keycode to its unused state, after which it can be
      // lent again.
      KeySym none[2] = {NoSymbol, NoSymbol};
      XChangeKeyboardMapping(dpy_, kc, 2, none, 1);
      freeSpares_.push_back(kc);
    }
    remapped_.clear();
    spareOrder_.clear();
    XSync(dpy_, False);
  }

  void readKeymap() {
    places_.clear();
    keysymPlaces_.clear();
    // Which modifier bits a key can press; lock modifiers (Caps, Num) cannot
    // be held like Shift.
    modKeys_.fill(0);
    pressableMods_ = 0;
    const KeyCode numLock = XKeysymToKeycode(dpy_, XK_Num_Lock);
    if (XModifierKeymap* mm = XGetModifierMapping(dpy_)) {
      for (int bit = 0; bit < 8; ++bit) {
        // Bit 1 is X's Lock modifier. Num Lock has no fixed bit, so it is recognised by its
        // keycode in the loop below.
        bool lock = bit == 1;
        KeyCode first = 0;
        for (int j = 0; j < mm->max_keypermod; ++j) {
          const KeyCode k = mm->modifiermap[bit * mm->max_keypermod + j];
          if (!k) continue;
          if (k == numLock) lock = true;
          if (!first) first = k;
        }
        modKeys_[bit] = first;
        if (first && !lock) pressableMods_ |= 1u << bit;
      }
      XFreeModifiermap(mm);
    }
    // press() and the level modifiers must agree on one Shift keycode, or isDown() in tapAt()
    // would miss a Shift the caller holds. So the left Shift replaces whatever key came first for
    // bit 0.
    shiftKey_ = XKeysymToKeycode(dpy_, XK_Shift_L);
    if (!shiftKey_) shiftKey_ = modKeys_[0];
    if (shiftKey_) modKeys_[0] = shiftKey_;
    ctrlKey_ = XKeysymToKeycode(dpy_, XK_Control_L);
    altKey_ = XKeysymToKeycode(dpy_, XK_Alt_L);
    XkbDescPtr xkb = XkbGetMap(dpy_, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    if (!xkb) throw KeyInjectorError("Cannot read the keyboard map");
    XkbStateRec state{};
    XkbGetState(dpy_, XkbUseCoreKbd, &state);
    // Borrowed keycodes are skipped below. Otherwise their temporary characters would enter the
    // tables as if the layout had them, and go stale once the keycode is reused or restored.
    std::set<KeyCode> remappedCodes;
    for (const auto& [ks, kc] : remapped_) remappedCodes.insert(kc);
    const bool firstRead = !sparesKnown_;
    for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
      const int groups = XkbKeyNumGroups(xkb, kc);
      if (groups == 0) {
        // Spares are gathered on the first complete read only, as a second pass would list the
        // same keycodes twice.
        if (firstRead) freeSpares_.push_back(static_cast<KeyCode>(kc));
        continue;
      }
      if (remappedCodes.count(static_cast<KeyCode>(kc))) continue;
      // A key with fewer groups than the active one falls back to its first: with group 1 active,
      // a key that has one group is read at group 0.
      const int g = state.group < groups ? state.group : 0;
      XkbKeyTypePtr type = XkbKeyKeyType(xkb, kc, g);
      for (int level = 0; level < type->num_levels; ++level) {
        const KeySym ks = XkbKeySymEntry(xkb, kc, level, g);
        if (ks == NoSymbol) continue;
        // The modifiers that reach this level: the pressable set with the
        // fewest keys.
        unsigned mods = 0;
        // Level 0 needs no modifiers, so it counts as found with an empty mask.
        bool found = level == 0;
        for (int e = 0; e < type->map_count && !found; ++e) {
          const XkbKTMapEntryRec& entry = type->map[e];
          if (!entry.active || entry.level != level) continue;
          const unsigned m = entry.mods.mask;
          const bool better = !found || (pressable(m) && !pressable(mods)) ||
                              (pressable(m) == pressable(mods) && std::popcount(m) < std::popcount(mods));
          if (better) mods = m;
          found = true;
        }
        // Weighs every entry for the level against the first one found: a pressable mask beats one
        // that is not, then fewer bits win. If Lock (0x02) was found first and Shift (0x01) also
        // reaches the level, mods ends as 0x01.
        for (int e = 0; e < type->map_count; ++e) {
          const XkbKTMapEntryRec& entry = type->map[e];
          if (level == 0 || !entry.active || entry.level != level) continue;
          const unsigned m = entry.mods.mask;
          if ((pressable(m) && !pressable(mods)) ||
              (pressable(m) == pressable(mods) && std::popcount(m) < std::popcount(mods)))
            mods = m;
        }
        if (!found) continue;
        const Place p{static_cast<KeyCode>(kc), mods};
        // Only strictly fewer modifiers replace an earlier place, so on a tie the lower keycode,
        // or the lower level of the same key, stays.
        auto better = [&](const Place& old) { return std::popcount(p.mods) < std::popcount(old.mods); };
        if (auto it = keysymPlaces_.find(ks); it == keysymPlaces_.end() || better(it->second)) keysymPlaces_[ks] = p;
        if (const char32_t ch = keysymToUcs(ks)) {
          if (auto it = places_.find(ch); it == places_.end() || better(it->second)) places_[ch] = p;
        }
      }
    }
    if (firstRead) {
      // Use the highest free keycodes first: the least likely to gain a
      // meaning while we borrow them.
      std::sort(freeSpares_.begin(), freeSpares_.end());
      sparesKnown_ = true;
    }
    XkbFreeKeyboard(xkb, 0, True);

  }

  Display* dpy_ = nullptr;
  std::unordered_map<char32_t, Place> places_;
  std::unordered_map<KeySym, Place> keysymPlaces_;
  std::array<KeyCode, 8> modKeys_{};
  unsigned pressableMods_ = 0;
  KeyCode shiftKey_ = 0, ctrlKey_ = 0, altKey_ = 0;
  // Keycodes pressed through fake() and not yet released, oldest first.
  std::vector<KeyCode> down_;
  std::vector<KeyCode> freeSpares_;
  bool sparesKnown_ = false;
  std::unordered_map<KeySym, KeyCode> remapped_;
  std::deque<KeySym> spareOrder_;
  std::unique_ptr<QTimer> restoreTimer_;
};

}  // namespace

std::shared_ptr<KeyInjector> KeyInjector::createReal() { return std::make_shared<XTestKeyInjector>(); }

}  // namespace platform
