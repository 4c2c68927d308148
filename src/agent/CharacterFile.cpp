/*
 * Turns a character file into a CharacterDescription, and stored Windows paths into local ones.
 * Reading takes two steps: the lines are gathered into a hash keyed by section and key in lower
 * case, then the fields are picked from it, checked and given defaults. Bad content leaves as an
 * AgentError, so a caller gets a whole description or none. Unknown keys and sections are ignored.
 */
#include "agent/CharacterFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include "agent/AgentError.h"
#include "agent/Animation.h"
#include "platform/SystemInfo.h"

namespace agent {

namespace {

AgentError invalid(const QString& path, const QString& why) {
  return AgentError(err::InvalidCharacterFile, QStringLiteral("%1 is not a character file: %2").arg(path, why));
}

}  // namespace

// A backslash or a drive letter marks a Windows path: c:/chars/a.acs is converted because of its
// drive, /home/a.acs is returned as it is.
QString characterFilePath(const QString& file) {
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  if (file.contains(u'\\') || drive.match(file).hasMatch()) return platform::localPath(file);
  return file;
}

CharacterDescription readCharacterFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile())
    throw AgentError(err::FileNotFound, QStringLiteral("The character file %1 was not found").arg(path));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw AgentError(err::FileNotFound, QStringLiteral("The character file %1 cannot be read").arg(path));
  if (f.size() > 64 * 1024) throw invalid(path, QStringLiteral("too large"));
  const QByteArray bytes = f.readAll();
  // Our character files are text; a file in another character format (or a
  // damaged one) is binary, and its bytes are never quoted back to the user.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  // A zero byte is valid UTF-8, so it is looked for separately; UTF-16 text in Latin letters, for
  // instance, is refused here.
  if (utf8.hasError() || bytes.contains('\0')) throw invalid(path, QStringLiteral("it is not a text file of ours"));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

  QHash<QString, QString> values;  // "section/key" in lower case
  QString section;
  for (QString line : text.split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      section = line.mid(1, line.size() - 2).trimmed().toLower();
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // Zero is refused too: a line that starts with = has no key.
    if (eq <= 0) throw invalid(path, QStringLiteral("the line \"%1\" is not key=value").arg(line.left(40)));
    // The first = splits the line, so Name=A=B gives the value A=B. Insert replaces, so the last
    // of two equal keys wins.
    values.insert(section + u'/' + line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
  }

  CharacterDescription d;
  d.name = values.value(QStringLiteral("character/name"));
  if (d.name.isEmpty()) throw invalid(path, QStringLiteral("it has no [Character] Name"));
  const QString style = values.value(QStringLiteral("character/style")).toLower();
  if (style == u"parrot") d.style = ArtStyle::Parrot;
  else if (style == u"wizard") d.style = ArtStyle::Wizard;
  else if (style == u"genie") d.style = ArtStyle::Genie;
  else throw invalid(path, QStringLiteral("unknown Style \"%1\"").arg(style));

  // A missing or empty value gives the default; otherwise it must be a whole number from lo to hi,
  // both included: a Speed of 250 passes, 251 throws.
  auto number = [&](const char* key, int def, int lo, int hi) {
    const QString v = values.value(QString::fromLatin1(key));
    if (v.isEmpty()) return def;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok || n < lo || n > hi) throw invalid(path, QStringLiteral("bad %1 \"%2\"").arg(QLatin1String(key), v));
    return n;
  };
  d.width = number("character/width", 128, 16, 1024);
  d.height = number("character/height", 128, 16, 1024);
  d.speed = number("character/speed", 156, 50, 250);
  d.pitch = number("character/pitch", 180, 50, 400);
  // The default stands in only for a missing key; an empty Voice= line gives an empty identifier.
  d.voice = values.value(QStringLiteral("character/voice"),
                         QStringLiteral("{CA141FD0-AC7F-11D1-97A3-006008273000}"));

  auto colour = [&](const char* key, const char* def) {
    const QString v = values.value(QStringLiteral("colours/") + QLatin1String(key));
    QColor c(v.isEmpty() ? QString::fromLatin1(def) : v);
    if (!c.isValid()) throw invalid(path, QStringLiteral("bad colour %1 \"%2\"").arg(QLatin1String(key), v));
    return c;
  };
  d.primary = colour("primary", "#2f9e44");
  d.secondary = colour("secondary", "#ffd43b");
  d.accent = colour("accent", "#f08c00");
  d.skin = colour("skin", "#ffd8a8");
  d.trim = colour("trim", "#ffffff");

  for (const QString& n : values.value(QStringLiteral("animations/extra")).split(u',', Qt::SkipEmptyParts)) {
    const QString name = n.trimmed();
    // An extra must be a known animation and also be named by extraAnimationNames. The spelling
    // stored is that of the animation found, not the file's.
    if (!findAnimation(name) || !extraAnimationNames().contains(name, Qt::CaseInsensitive))
      throw invalid(path, QStringLiteral("unknown animation \"%1\"").arg(name));
    d.extraAnimations << findAnimation(name)->name;
  }
  return d;
}

}  // namespace agent
