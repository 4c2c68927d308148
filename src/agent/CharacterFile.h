#pragma once
// Character files (".acs"): a small text file of ours that names the
// character, its drawing style, colours, size, default voice and the
// animations it has beyond the standard ones.
//
//   [Character]
//   Name=Peedy
//   Style=parrot            (parrot, wizard or genie)
//   Width=136
//   Height=136
//   Voice={CA141FD0-AC7F-11D1-97A3-006008273000}
//   Speed=156
//   Pitch=180
//   [Colours]
//   Primary=#2f9e44  Secondary=#ffd43b  Accent=#f08c00  Skin=#ffd8a8  Trim=#ffffff
//   [Animations]
//   Extra=Idle3_3,LookDownLeft
#include <QColor>
#include <QString>
#include <QStringList>

namespace agent {

enum class ArtStyle { Parrot, Wizard, Genie };

struct CharacterDescription {
  QString name;
  ArtStyle style = ArtStyle::Parrot;
  int width = 128;
  int height = 128;
  QString voice;  // default engine mode identifier
  int speed = 156;
  int pitch = 180;
  QColor primary, secondary, accent, skin, trim;
  QStringList extraAnimations;
};

// A character file path as given by the program: a stored Windows path
// ("c:\windows\Chars\Peedy.acs") becomes the local one; others are kept.
QString characterFilePath(const QString& file);

// Reads a character file. Throws AgentError FileNotFound when it is missing,
// InvalidCharacterFile when it is not a character file.
CharacterDescription readCharacterFile(const QString& path);

}  // namespace agent
