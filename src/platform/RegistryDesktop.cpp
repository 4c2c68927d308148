/*
 * Puts a menu item that hands a chosen file to a program into several file managers, and checks or
 * removes it. Most targets are files of our own, rewritten whole at each install. Thunar keeps all
 * custom actions in one file shared with the user, so that file is parsed to find our action and
 * edited as text, leaving the rest as it was. Every writer quotes the program path for its format,
 * and the installed check searches for the same quoted form, so the two must change together.
 * Problems are returned as texts, where an empty text or list means success.
 */
#include "platform/RegistryDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <optional>

#include "platform/Registry.h"

namespace platform {
namespace {

const QString kComment = QStringLiteral("Adds the file to kelmori's programs");
// The mark by which our action is found again in Thunar's file. With another id, an action
// installed earlier would no longer be recognised, and the next install would add a second one.
const QString kThunarId = QStringLiteral("kelmori-add-to-zedod-ovudedudo");
const QString kEmptyActions = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");

// Writes a file whole (atomically), creating its folder; an empty text on
// success, otherwise the problem.
QString writeFile(const QString& path, const QByteArray& bytes, bool executable) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("Cannot create the folder of %1").arg(path);
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    return QStringLiteral("Cannot write %1").arg(path);
  // Gives 0644, or 0755 for a script. The mode is set on the final path after commit(), when the
  // new file has taken its place.
  QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther;
  if (executable) mode |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  QFile::setPermissions(path, mode);
  return {};
}

QString desktopEntry(const QString& program) {
  // The field code is added after quoting; passed through desktopExecQuote() it would become
  // "%%f", a literal percent sign and an f.
  const QString exec = desktopExecQuote(program) + QStringLiteral(" %f");
  // Every file's type derives from application/octet-stream (text files from
  // text/plain), so "Open With" offers the entry for any file.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=%1\n"
             "Comment=%2\n"
             "Exec=%3\n"
             "TryExec=%4\n"
             "Icon=kelmori\n"
             "MimeType=application/octet-stream;text/plain;\n"
             "Terminal=false\n"
             "Actions=AddToKelmori;\n"
             "\n"
             "[Desktop Action AddToKelmori]\n"
             "Name=%1\n"
             "Exec=%3\n"
             "Icon=kelmori\n")
      .arg(kAddToMenuItem, kComment, exec, program);
}

// Started without a local file, the script ends quietly. Otherwise exec replaces the shell with
// the program, and the quotes around $1 keep a file name with blanks in one piece.
QString nautilusScript(const QString& program) {
  // GNOME Files passes the chosen local files as arguments; the first one is
  // handed to kelmori.
  return QStringLiteral(
             "#!/bin/sh\n"
             "# %1: hands the chosen file to kelmori.\n"
             "[ -n \"$1\" ] || exit 0\n"
             "exec %2 \"$1\"\n")
      .arg(kComment, shellQuote(program));
}

QString dolphinServiceMenu(const QString& program) {
  // The "%f" survives arg(), which replaces only markers with a digit. Exec holds the quoted
  // program, TryExec the bare path.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Service\n"
             "ServiceTypes=KonqPopupMenu/Plugin\n"
             "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
             "MimeType=all/allfiles;\n"
             "TryExec=%3\n"
             "Actions=AddToKelmori;\n"
             "\n"
             "[Desktop Action AddToKelmori]\n"
             "Name=%1\n"
             "Exec=%2 %f\n"
             "Icon=kelmori\n")
      .arg(kAddToMenuItem, desktopExecQuote(program), program);
}

QString nemoAction(const QString& program) {
  // Selection=s offers the item for a single chosen file, so "%F" stands for one path here.
  return QStringLiteral(
             "[Nemo Action]\n"
             "Active=true\n"
             "Name=%1\n"
             "Comment=%2\n"
             "Icon-Name=kelmori\n"
             "Exec=%3 %F\n"
             "Selection=s\n"
             "Extensions=any;\n"
             "Quote=double\n")
      .arg(kAddToMenuItem, kComment, shellQuote(program));
}

QString thunarAction(const QString& program) {
  // The command is quoted for the shell first and escaped for XML second, the reverse of how it is
  // read: /opt/a&b is stored as '/opt/a&amp;b', with the single quotes kept.
  return QStringLiteral(
             "<action>\n"
             "\t<icon>kelmori</icon>\n"
             "\t<name>%1</name>\n"
             "\t<submenu></submenu>\n"
             "\t<unique-id>%2</unique-id>\n"
             "\t<command>%3 %f</command>\n"
             "\t<description>%4</description>\n"
             "\t<range>*</range>\n"
             "\t<patterns>*</patterns>\n"
             "\t<audio-files/>\n"
             "\t<image-files/>\n"
             "\t<other-files/>\n"
             "\t<text-files/>\n"
             "\t<video-files/>\n"
             "</action>\n")
      .arg(kAddToMenuItem.toHtmlEscaped(), kThunarId, (shellQuote(program)).toHtmlEscaped(), kComment.toHtmlEscaped());
}

// The custom actions the user starts from when they have no file of their
// own: the desktop's defaults, else an empty list.
QString thunarDefaults() {
  // The folders are tried in their order of preference and the first file that opens is taken,
  // unchecked. Whether it is well formed is found out in installThunar().
  QStringList dirs = QFile::decodeName(qgetenv("XDG_CONFIG_DIRS")).split(u':', Qt::SkipEmptyParts);
  if (dirs.isEmpty()) dirs << QStringLiteral("/etc/xdg");
  for (const QString& d : dirs) {
    QFile f(d + QStringLiteral("/Thunar/uca.xml"));
    if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll());
  }
  return kEmptyActions;
}

// The custom actions file with our action put in (replacing an earlier one
// of ours, in its place), or with every action of ours taken out when ours
// is empty, and everything else as it was; nothing when the text is not a
// well-formed list of actions.
std::optional<QString> withThunarAction(const QString& text, const QString& ours) {
  // Offsets into the text, with the end just past the closing tag. The XML reader serves only to
  // find them; the edits are made on the text itself, so the user's comments, spacing and unknown
  // elements survive.
  struct Span {
    qint64 start = 0, end = 0;
    bool mine = false;
  };
  std::vector<Span> mine;
  QXmlStreamReader r(text);
  // Depth 1 is the root, 2 an action, 3 a field of an action. Testing it keeps elements of the
  // same name elsewhere in the tree from being taken for ours.
  int depth = 0;
  qint64 rootStart = -1, rootOpenEnd = -1, rootClose = -1;
  bool rootSeen = false;
  Span cur;
  bool inAction = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      ++depth;
      // The reader may have looked ahead past the text before a tag; the
      // offset after a tag is exact, so each tag is found back from there.
      if (depth == 1) {
        if (rootSeen || r.name() != QLatin1String("actions")) return std::nullopt;
        rootSeen = true;
        rootOpenEnd = r.characterOffset();
        rootStart = text.lastIndexOf(QLatin1String("<actions"), rootOpenEnd - 1);
      } else if (depth == 2 && r.name() == QLatin1String("action")) {
        cur = Span{text.lastIndexOf(QLatin1String("<action"), r.characterOffset() - 1), 0, false};
        inAction = true;
      } else if (depth == 3 && inAction && r.name() == QLatin1String("unique-id")) {
        if (r.readElementText().trimmed() == kThunarId) cur.mine = true;
        // The main loop will not see that end tag, so its step down is made here. Without it the
        // end of the action would be met at the wrong depth and missed.
        --depth;  // readElementText stopped on the end tag
      }
    } else if (r.isEndElement()) {
      if (depth == 2 && inAction && r.name() == QLatin1String("action")) {
        cur.end = r.characterOffset();
        inAction = false;
        if (cur.mine) mine.push_back(cur);
      }
      // Stays -1 for a root written as "<actions/>", which has no closing tag to find.
      if (depth == 1) rootClose = text.lastIndexOf(QLatin1String("</actions"), r.characterOffset() - 1);
      --depth;
    }
  }
  // A text that breaks off or is malformed is refused as a whole, because offsets gathered up to
  // the error could damage the file.
  if (r.hasError() || !rootSeen) return std::nullopt;
  QString out = text;
  // An empty text selects removal. The spans are cut from last to first, so those still to be cut
  // keep their offsets: with spans 10 to 60 and 61 to 110, cutting the second leaves the first
  // right.
  if (ours.isEmpty()) {
    // Each action of ours goes with the line break after it.
    for (size_t i = mine.size(); i-- > 0;) {
      qint64 end = mine[i].end;
      if (end < out.size() && out[end] == u'\n') ++end;
      out.remove(mine[i].start, end - mine[i].start);
    }
    return out;
  }
  if (!mine.empty()) {
    // Ours replaced where it stood; any further copies of ours go.
    for (size_t i = mine.size(); i-- > 1;) out.remove(mine[i].start, mine[i].end - mine[i].start);
    // The line break after the old action lies outside its span and stays, so ours goes in without
    // its own. A repeated install thus gives the same text instead of one more blank line.
    out.replace(mine[0].start, mine[0].end - mine[0].start, ours.trimmed());
    return out;
  }
  // An empty root "<actions/>" has no inside to insert into, so it is replaced by an opening tag,
  // our action and a closing tag.
  const bool selfClosing = rootClose < 0 || text.mid(rootOpenEnd - 2, 2) == QLatin1String("/>");
  if (selfClosing) {
    out.replace(rootStart, rootOpenEnd - rootStart, QStringLiteral("<actions>\n") + ours + QStringLiteral("</actions>"));
    return out;
  }
  out.insert(rootClose, ours);
  return out;
}

QString installThunar(const QString& path, const QString& program) {
  // Remembers whether the text is the user's own: a broken file of theirs is reported and left
  // alone, while broken defaults are simply passed over.
  const bool own = QFileInfo::exists(path);
  QString text;
  if (own) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("Cannot read %1").arg(path);
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8.decode(f.readAll());
    // Writing back a text decoded with errors would change bytes of the user's other actions, so
    // the install stops here.
    if (utf8.hasError()) return QStringLiteral("%1 is not UTF-8; it was left as it is").arg(path);
  } else {
    text = thunarDefaults();
  }
  std::optional<QString> merged = withThunarAction(text, thunarAction(program));
  if (!merged) {
    if (own) return QStringLiteral("%1 is not a well-formed list of custom actions; it was left as it is").arg(path);
    merged = withThunarAction(kEmptyActions, thunarAction(program));  // the desktop's defaults are unusable
  }
  // Our action is already there in the same form, so the file is not rewritten.
  if (*merged == text) return {};
  return writeFile(path, merged->toUtf8(), false);
}

QString removeFromThunar(const QString& path) {
  QFile f(path);
  // Without a file there is nothing to remove, which counts as success.
  if (!f.exists()) return {};
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("Cannot read %1").arg(path);
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(f.readAll());
  f.close();
  if (utf8.hasError()) return QStringLiteral("%1 is not UTF-8; it was left as it is").arg(path);
  // The empty second argument asks for every action with our id to be taken out.
  const std::optional<QString> without = withThunarAction(text, QString());
  if (!without) return QStringLiteral("%1 is not a well-formed list of custom actions; it was left as it is").arg(path);
  if (*without == text) return {};
  return writeFile(path, without->toUtf8(), false);
}

// A missing or unreadable file counts as not holding the text.
bool fileHolds(const QString& path, const QString& text) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(text);
}

}  // namespace

FileManagerActionPaths fileManagerActionPaths() {
  const QString data = xdgDataHome();
  const QString config = xdgConfigHome();
  // Nautilus shows a script under its file name, so the menu text itself serves as the name.
  return FileManagerActionPaths{
      data + QStringLiteral("/applications/kelmori-contextmenu.desktop"),
      data + QStringLiteral("/nautilus/scripts/") + kAddToMenuItem,
      data + QStringLiteral("/kservices5/ServiceMenus/kelmori-add.desktop"),
      data + QStringLiteral("/kio/servicemenus/kelmori-add.desktop"),
      data + QStringLiteral("/nemo/actions/kelmori-add.nemo_action"),
      config + QStringLiteral("/Thunar/uca.xml"),
  };
}

QStringList installFileManagerActions(const QString& program) {
  const FileManagerActionPaths p = fileManagerActionPaths();
  QStringList problems;
  // A failure does not stop the install: each file manager is tried, and the caller gets the
  // problems of those that failed.
  auto note = [&](const QString& problem) {
    if (!problem.isEmpty()) problems << problem;
  };
  note(writeFile(p.desktopEntry, desktopEntry(program).toUtf8(), false));
  note(writeFile(p.nautilusScript, nautilusScript(program).toUtf8(), true));
  note(writeFile(p.dolphinKf5, dolphinServiceMenu(program).toUtf8(), true));
  // Dolphin on KDE Frameworks 6 runs a service menu only when it is executable.
  note(writeFile(p.dolphinKf6, dolphinServiceMenu(program).toUtf8(), true));
  note(writeFile(p.nemoAction, nemoAction(program).toUtf8(), false));
  note(installThunar(p.thunarActions, program));
  return problems;
}

// Handles Thunar's shared file alone; the files that are wholly ours are not touched here.
QStringList removeSharedFileManagerActions() {
  QStringList problems;
  if (const QString problem = removeFromThunar(fileManagerActionPaths().thunarActions); !problem.isEmpty())
    problems << problem;
  return problems;
}

bool fileManagerActionsInstalled(const QString& program) {
  // Every target must hold the program, so one missing file or a program moved to another path
  // gives false. The search includes the quotes, so /opt/kel is not found inside "/opt/kelmori".
  const FileManagerActionPaths p = fileManagerActionPaths();
  return fileHolds(p.desktopEntry, desktopExecQuote(program)) && fileHolds(p.nautilusScript, shellQuote(program)) &&
         fileHolds(p.dolphinKf5, desktopExecQuote(program)) && fileHolds(p.dolphinKf6, desktopExecQuote(program)) &&
         fileHolds(p.nemoAction, shellQuote(program)) &&
         fileHolds(p.thunarActions, shellQuote(program).toHtmlEscaped());
}

QString desktopExecQuote(const QString& arg) {
  QString a = arg;
  // Backslashes must be doubled first, or those added for the other characters would be doubled
  // too. For example, a$b% becomes "a\$b%%", where the doubled percent sign keeps it from being
  // read as a field code.
  a.replace(u'\\', QStringLiteral("\\\\"))
      .replace(u'"', QStringLiteral("\\\""))
      .replace(u'`', QStringLiteral("\\`"))
      .replace(u'$', QStringLiteral("\\$"))
      .replace(u'%', QStringLiteral("%%"));
  return u'"' + a + u'"';
}

QString shellQuote(const QString& arg) {
  QString a = arg;
  // Inside single quotes the shell takes everything literally except the quote itself, which is
  // closed, escaped and opened again: it's becomes 'it'\''s'.
  a.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + a + u'\'';
}

}  // namespace platform
