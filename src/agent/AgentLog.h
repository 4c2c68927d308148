#pragma once
// The character request log ($KELMORI_AGENT_LOG): when the variable names a
// file, every character request and every Command event is appended to it as
// one line of tab-separated fields:
//
//   <character id> TAB <character name> TAB <request> [TAB <data>...]
//
// The requests and their data:
//   Load     <file>
//   Unload
//   Show
//   Hide
//   Play     <animation>
//   Speak    <text as shown, tags removed>  TAB  vol=<n> spd=<n> pit=<n> chr=<Normal|Monotone|Whisper>
//            [TAB file=<audio file>]
//   MoveTo   <x>,<y>
//   Stop
//   StopAll  <types, or "" for all>
//   Wait     <other character id>
//   Listen   on|off  TAB  true|false (the result)
//   Command  <command name>
// The dictation window adds its own lines under the id "dictation":
//   Listen   on|off     (dictation recognition started or ended)
//   Heard    <text>     (one recognised phrase)
// The recognisers add one under the id "speech", name "model", when the
// user's adapted speech model failed its check (AcousticSetup):
//   ModelRefused  <model folder>  TAB  <why, and that the shipped model is used>
// Tabs, CR and LF inside a field are written as blanks. Voice phrases are not
// logged (a voice password is one).
#include <QString>
#include <QStringList>

#include "agent/SpeechText.h"

namespace agent {

// One log line (without the line end).
QString agentLogLine(const QString& characterId, const QString& characterName, const QString& request,
                     const QStringList& data = {});
// The data fields of a speech.
QStringList speechLogData(const ParsedSpeech& speech, const QString& audioFile = {});

// Appends a line to $KELMORI_AGENT_LOG when it is set; otherwise does nothing.
void appendAgentLog(const QString& line);

}  // namespace agent
