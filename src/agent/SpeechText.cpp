/*
 * Turns text with backslash speech tags into pieces (text, pauses, marks) and those into SSML for
 * espeak. parseSpeech() runs a Parser over the text, which stamps each piece with the settings in
 * force at that point. splitForSpeaking() then groups pieces into parts of limited length, and
 * toSsml() renders a list of pieces, converting volume, speed, pitch and tone to espeak's scales
 * through the small espeak functions. A piece keeps what is spoken apart from what is shown, so
 * the two texts can differ.
 */
#include "agent/SpeechText.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace agent {

// Each tag needs its own opening and closing backslash, hence the pairs between tags:
// \vol=65535\\spd=150\\pit=100\\chr="Normal"\. The parser takes the first of a pair as the end of
// a tag, so it does not read the pair as an escaped backslash.
QString speechTagPrefix(const QString& volume, const QString& speed, const QString& pitch, const QString& tone) {
  return QStringLiteral("\\vol=") + volume + QStringLiteral("\\\\spd=") + speed + QStringLiteral("\\\\pit=") + pitch +
         QStringLiteral("\\\\chr=\"") + tone + QStringLiteral("\"\\");
}

QString toneName(Tone tone) {
  switch (tone) {
    case Tone::Monotone: return QStringLiteral("Monotone");
    case Tone::Whisper: return QStringLiteral("Whisper");
    case Tone::Normal: break;
  }
  return QStringLiteral("Normal");
}

namespace {

// Out-of-range numbers are clamped, not refused: "70000" with 0..65535 gives 65535. Parsing in 64
// bits lets values beyond int be clamped as well. Text that is no whole number gives nullopt, and
// the callers then change nothing.
std::optional<int> number(const QString& text, int lo, int hi) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return static_cast<int>(std::clamp<qlonglong>(v, lo, hi));
}

// Reads a double-quoted string at s[i] ('"'); returns its text and moves i
// past the closing quote.
std::optional<QString> quoted(const QString& s, qsizetype& i) {
  while (i < s.size() && s[i] == u' ') ++i;
  if (i >= s.size() || s[i] != u'"') return std::nullopt;
  // There is no escape for a quote inside the string; a backslash in it is ordinary text.
  const qsizetype end = s.indexOf(u'"', i + 1);
  if (end < 0) return std::nullopt;
  QString out = s.mid(i + 1, end - i - 1);
  i = end + 1;
  while (i < s.size() && s[i] == u' ') ++i;
  return out;
}

// Plain text gathers in buf_ until a tag ends it. flush() must come before any change of cur_, or
// the text already read would get the settings of the tag after it. One Parser serves one run(),
// which moves the result out.
class Parser {
 public:
  Parser(const QString& s, const SpeechSettings& d) : s_(s), cur_(d) {}

  ParsedSpeech run() {
    qsizetype i = 0;
    while (i < s_.size()) {
      const QChar c = s_[i];
      if (c != u'\\') {
        buf_ += c;
        ++i;
        continue;
      }
      if (i + 1 < s_.size() && s_[i + 1] == u'\\') {
        buf_ += u'\\';
        i += 2;
        continue;
      }
      // tag() changes no state when it returns -1, so the backslash can simply be kept as text:
      // "C:\temp" comes through unchanged because "temp" is no tag.
      const qsizetype next = tag(i);
      if (next < 0) {  // not a tag: ordinary text
        buf_ += c;
        ++i;
      } else {
        i = next;
      }
    }
    flush();
    // The settings of the whole are those of the first word spoken: "\spd=200\Hi \spd=100\there"
    // gives 200. Without any words it is the settings reached at the end.
    out_.settings = firstWordSettings_ ? *firstWordSettings_ : cur_;
    return std::move(out_);
  }

 private:
  // Parses the tag at s_[i]; returns the index after it, or -1.
  qsizetype tag(qsizetype i) {
    qsizetype j = i + 1;
    while (j < s_.size() && s_[j].isLetter()) ++j;
    const QString name = s_.mid(i + 1, j - i - 1).toLower();
    static const QStringList known = {"vol", "spd", "pit", "chr", "emp", "pau", "map", "mrk"};
    if (!known.contains(name)) return -1;
    if (name == u"emp") {
      if (j >= s_.size() || s_[j] != u'\\') return -1;
      flush();
      // Stays set until flush() meets a word, so blanks or other tags may stand between. Text from
      // a map tag does not use it up.
      emphasis_ = true;
      return j + 1;
    }
    while (j < s_.size() && s_[j] == u' ') ++j;
    if (j >= s_.size() || s_[j] != u'=') return -1;
    ++j;
    if (name == u"chr" || name == u"map") {
      // A copy of the position, so that after a failed read the search for the closing backslash
      // starts right behind the equals sign.
      qsizetype k = j;
      const auto first = quoted(s_, k);
      if (!first) return closeOrFail(j);
      if (name == u"chr") {
        if (k >= s_.size() || s_[k] != u'\\') return -1;
        flush();
        // An unknown tone name leaves the tone as it was, but the tag is still consumed.
        const QString t = first->trimmed().toLower();
        if (t == u"normal") cur_.tone = Tone::Normal;
        else if (t == u"monotone") cur_.tone = Tone::Monotone;
        else if (t == u"whisper") cur_.tone = Tone::Whisper;
        return k + 1;
      }
      if (k >= s_.size() || s_[k] != u'=') return closeOrFail(k);
      ++k;
      const auto second = quoted(s_, k);
      if (!second || k >= s_.size() || s_[k] != u'\\') return closeOrFail(k);
      flush();
      addText(*first, *second);
      return k + 1;
    }
    // The value runs to the next backslash. If it is not a number the tag is swallowed without
    // effect; if no backslash follows, the tag is text.
    const qsizetype end = s_.indexOf(u'\\', j);
    if (end < 0) return -1;
    const QString value = s_.mid(j, end - j);
    flush();
    if (name == u"vol") {
      if (auto v = number(value, 0, 65535)) cur_.volume = *v;
    } else if (name == u"spd") {
      if (auto v = number(value, 50, 250)) cur_.speed = *v;
    } else if (name == u"pit") {
      if (auto v = number(value, 50, 400)) cur_.pitch = *v;
    } else if (name == u"pau") {
      if (auto v = number(value, 0, 60000)) push(SpeechPiece{SpeechPiece::Kind::Pause, {}, {}, false, *v, cur_});
    } else if (name == u"mrk") {
      if (auto v = number(value, INT32_MIN, INT32_MAX)) push(SpeechPiece{SpeechPiece::Kind::Mark, {}, {}, false, *v, cur_});
    }
    return end + 1;
  }

  // A malformed tag with a closing backslash is dropped; without one it is text.
  qsizetype closeOrFail(qsizetype from) {
    const qsizetype end = s_.indexOf(u'\\', from);
    if (end < 0) return -1;
    flush();
    return end + 1;
  }

  void push(SpeechPiece p) { out_.pieces.push_back(std::move(p)); }

  void addText(const QString& spoken, const QString& shown) {
    // A piece with only one side empty is kept: it is shown but silent, or spoken but not shown.
    if (spoken.isEmpty() && shown.isEmpty()) return;
    if (!firstWordSettings_ && !spoken.trimmed().isEmpty()) firstWordSettings_ = cur_;
    push(SpeechPiece{SpeechPiece::Kind::Text, spoken, shown, false, 0, cur_});
  }

  void flush() {
    if (buf_.isEmpty()) return;
    QString text = std::move(buf_);
    buf_.clear();
    // Only the first word is stressed. "  very good" becomes the blanks, "very" with emphasis, and
    // " good", so the joined pieces still give the same text.
    if (emphasis_ && !text.trimmed().isEmpty()) {
      // The stressed word is a piece of its own.
      qsizetype a = 0;
      while (a < text.size() && text[a].isSpace()) ++a;
      qsizetype b = a;
      while (b < text.size() && !text[b].isSpace()) ++b;
      if (a > 0) addText(text.left(a), text.left(a));
      const QString word = text.mid(a, b - a);
      // This push bypasses addText(), so the first word's settings are noted here as well.
      if (!firstWordSettings_) firstWordSettings_ = cur_;
      push(SpeechPiece{SpeechPiece::Kind::Text, word, word, true, 0, cur_});
      emphasis_ = false;
      text = text.mid(b);
      if (text.isEmpty()) return;
    }
    addText(text, text);
  }

  // A reference, not a copy: the text must outlive the parser, as it does in parseSpeech().
  const QString& s_;
  SpeechSettings cur_;
  QString buf_;
  bool emphasis_ = false;
  std::optional<SpeechSettings> firstWordSettings_;
  ParsedSpeech out_;
};

// Besides the markup characters, control characters other than newline and tab become blanks,
// since XML 1.0 forbids most of them.
QString xmlEscaped(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    if (c == u'&') out += QStringLiteral("&amp;");
    else if (c == u'<') out += QStringLiteral("&lt;");
    else if (c == u'>') out += QStringLiteral("&gt;");
    else if (c == u'"') out += QStringLiteral("&quot;");
    else if (c.unicode() < 0x20 && c != u'\n' && c != u'\t') out += u' ';
    else out += c;
  }
  return out;
}

}  // namespace

ParsedSpeech parseSpeech(const QString& text, const SpeechSettings& defaults) {
  return Parser(text, defaults).run();
}

QString ParsedSpeech::spokenText() const {
  QString out;
  for (const auto& p : pieces)
    if (p.kind == SpeechPiece::Kind::Text) out += p.spoken;
  return out;
}

QString ParsedSpeech::shownText() const {
  QString out;
  for (const auto& p : pieces)
    if (p.kind == SpeechPiece::Kind::Text) out += p.shown;
  return out;
}

bool ParsedSpeech::hasWords() const { return !spokenText().trimmed().isEmpty(); }

std::vector<int> ParsedSpeech::marks() const {
  std::vector<int> out;
  for (const auto& p : pieces)
    if (p.kind == SpeechPiece::Kind::Mark) out.push_back(p.number);
  return out;
}

namespace {

// Where to cut text at or before `limit`: after a sentence end, else after a
// blank, else at the limit.
qsizetype cutPoint(const QString& t, qsizetype limit) {
  qsizetype blank = -1;
  // Searching backwards finds the last good place; stopping at a third of the limit avoids tiny
  // parts. A full stop counts only with a blank after it, so "3.5" is not cut. A blank at `limit`
  // itself goes with the text before it, which makes the result limit + 1.
  for (qsizetype i = std::min(limit, t.size() - 1); i > limit / 3; --i) {
    const QChar c = t[i];
    if (c == u'\n' || ((c == u' ') && i > 0 && (t[i - 1] == u'.' || t[i - 1] == u'!' || t[i - 1] == u'?' || t[i - 1] == u';')))
      return i + 1;
    if (blank < 0 && c == u' ') blank = i + 1;
  }
  return blank > 0 ? blank : limit;
}

}  // namespace

std::vector<std::vector<SpeechPiece>> splitForSpeaking(const std::vector<SpeechPiece>& pieces, int maxChars) {
  maxChars = std::max(maxChars, 20);
  std::vector<std::vector<SpeechPiece>> parts(1);
  qsizetype size = 0;
  // An empty last part is used again, so no empty parts arise in the middle.
  auto startNew = [&] {
    if (!parts.back().empty()) parts.emplace_back();
    size = 0;
  };
  for (const SpeechPiece& p : pieces) {
    // Marks and pauses take no room. Stressed and mapped text is never cut, as its spoken and
    // shown forms may not match letter by letter; one longer than maxChars goes over the limit.
    if (p.kind != SpeechPiece::Kind::Text || p.emphasis || p.spoken != p.shown) {
      if (p.kind == SpeechPiece::Kind::Text && size + p.spoken.size() > maxChars && size > 0) startNew();
      parts.back().push_back(p);
      if (p.kind == SpeechPiece::Kind::Text) size += p.spoken.size();
      continue;
    }
    QString rest = p.spoken;
    while (!rest.isEmpty()) {
      const qsizetype room = maxChars - size;
      if (rest.size() <= room) {
        SpeechPiece q = p;
        q.spoken = q.shown = rest;
        parts.back().push_back(q);
        size += rest.size();
        break;
      }
      // With maxChars 200, a part with 50 or fewer characters left is closed rather than given a
      // scrap. The new part has full room, where cutPoint() is above 0, so the loop always gets
      // on.
      const qsizetype cut = room > maxChars / 4 ? cutPoint(rest, room) : 0;
      if (cut > 0) {
        SpeechPiece q = p;
        q.spoken = q.shown = rest.left(cut);
        parts.back().push_back(q);
        rest = rest.mid(cut);
      }
      startNew();
    }
  }
  // A cut that takes a trailing blank can use up the text and leave a new part empty. The first
  // part stays even without pieces, so the result has at least one.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

// The reverse of the parser's reading of doubled backslashes: escaped text comes out of
// parseSpeech() as it was, with no tags found in it.
QString escapeSpeechText(const QString& text) {
  QString out = text;
  out.replace(u'\\', QStringLiteral("\\\\"));
  return out;
}

int espeakVolume(int volume) {
  volume = std::clamp(volume, 0, 65535);
  if (volume == 0) return 0;
  // 32768 gives 50. A low volume such as 1 would round to 0, so it is raised to 1: only 0 is
  // silent.
  return std::max(1, static_cast<int>(std::lround(volume * 100.0 / 65535.0)));
}

int espeakRate(int speed) { return std::clamp(speed, 80, 450); }

int espeakWordGap(int speed) {
  if (speed >= 80) return 0;
  // Below 80, where espeakRate() stops, longer gaps between words do the slowing. The + 2 rounds
  // up: 79 gives 1, 50 gives 10.
  return (80 - std::max(speed, 0) + 2) / 3;  // up to ~27 (270 ms) at 0
}

int espeakPitch(int hz) {
  hz = std::clamp(hz, 50, 400);
  // Two straight lines that meet at 180 Hz, the middle of the scale: 50 gives 0, 115 gives 25, 180
  // gives 50, 290 gives 75, 400 gives 100.
  double p = hz <= 180 ? (hz - 50) * 50.0 / 130.0 : 50.0 + (hz - 180) * 50.0 / 220.0;
  return std::clamp(static_cast<int>(std::lround(p)), 0, 100);
}

int espeakRange(Tone tone) { return tone == Tone::Monotone ? 0 : 50; }

QString toSsml(const std::vector<SpeechPiece>& pieces, int baseRate) {
  QString out = QStringLiteral("<speak>");
  for (const auto& p : pieces) {
    switch (p.kind) {
      case SpeechPiece::Kind::Mark:
        out += QStringLiteral("<mark name=\"%1\"/>").arg(p.number);
        break;
      case SpeechPiece::Kind::Pause:
        out += QStringLiteral("<break time=\"%1ms\"/>").arg(p.number);
        break;
      case SpeechPiece::Kind::Text: {
        if (p.spoken.isEmpty()) break;
        const int rate = espeakRate(p.settings.speed);
        // The rate is relative to baseRate: speed 240 with a base of 160 gives 150%. A base of 0
        // or less counts as 1, which avoids dividing by zero.
        const int ratePercent = static_cast<int>(std::lround(rate * 100.0 / std::max(1, baseRate)));
        QString body = xmlEscaped(p.spoken);
        if (p.emphasis) body = QStringLiteral("<emphasis>%1</emphasis>").arg(body);
        // The body is filled in last: a "%1" in the spoken text would otherwise be replaced by a
        // later arg().
        out += QStringLiteral("<prosody volume=\"%1\" rate=\"%2%\" pitch=\"%3\" range=\"%4\">%5</prosody>")
                   .arg(espeakVolume(p.settings.volume))
                   .arg(ratePercent)
                   .arg(espeakPitch(p.settings.pitch))
                   .arg(espeakRange(p.settings.tone))
                   .arg(body);
        break;
      }
    }
  }
  out += QStringLiteral("</speak>");
  return out;
}

}  // namespace agent
