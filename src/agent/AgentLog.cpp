/*
 * Builds log lines from cleaned fields and appends them to the file named by KELMORI_AGENT_LOG.
 * The variable is read and the file opened anew for each line, and an unset variable or a failed
 * open drops the line without a report.
 */
#include "agent/AgentLog.h"

#include <QFile>

namespace agent {

namespace {
// Puts one blank for each such character, so "a\r\nb" gets two. Left in, a line end would split a
// record and a tab would shift its fields.
QString field(QString s) {
  for (QChar& c : s)
    if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
  return s;
}
}  // namespace

QString agentLogLine(const QString& characterId, const QString& characterName, const QString& request,
                     const QStringList& data) {
  QStringList fields{field(characterId), field(characterName), field(request)};
  for (const QString& d : data) fields << field(d);
  return fields.join(u'\t');
}

QStringList speechLogData(const ParsedSpeech& speech, const QString& audioFile) {
  const SpeechSettings& s = speech.settings;
  QStringList out{speech.shownText(), QStringLiteral("vol=%1 spd=%2 pit=%3 chr=%4")
                                          .arg(s.volume)
                                          .arg(s.speed)
                                          .arg(s.pitch)
                                          .arg(toneName(s.tone))};
  if (!audioFile.isEmpty()) out << QStringLiteral("file=") + audioFile;
  return out;
}

void appendAgentLog(const QString& line) {
  const QString path = qEnvironmentVariable("KELMORI_AGENT_LOG");
  if (path.isEmpty()) return;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  f.write(line.toUtf8() + '\n');
}

}  // namespace agent
