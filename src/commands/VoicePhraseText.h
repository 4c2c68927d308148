#pragma once
// The form in which voice phrases are saved.
//
// A voice phrase is in the character's grammar notation ("[optional words]",
// "(one|other)", "..."). Before a phrase is saved, the first "][" becomes
// "] [" and then the first ")(" becomes ") (": later occurrences stay as they
// are. Every writer of a voice phrase (Control Panel, record editors, mouse
// recorder, macro designer) puts the result back into its box and stores that
// text. The rule is applied once per save: applying it again would mend the
// next occurrence too.
#include <QString>

namespace commands {

QString normaliseVoicePhrase(const QString& phrase);

}  // namespace commands
