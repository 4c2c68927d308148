#pragma once
// A dialog double whose input box stays open while the test works inside
// it, as a modal dialog's own event loop lets other events run: whileOpen
// is called in place of the user and its result is the answer. It counts the
// boxes asked for and the most that were open at the same time.
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"

namespace testing_support {

class HeldPrompt final : public platform::Dialogs {
 public:
  std::function<std::optional<QString>()> whileOpen;
  int asked = 0;
  int open = 0;
  int mostOpen = 0;
  std::vector<QString> messages;

  int message(const QString& text, const QString&, platform::Buttons, platform::Icon) override {
    messages.push_back(text);
    return platform::AnswerOk;
  }
  std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
    ++asked;
    mostOpen = std::max(mostOpen, ++open);
    std::optional<QString> answer = whileOpen ? whileOpen() : std::nullopt;
    --open;
    return answer;
  }
  QString openFile(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
  QString chooseFolder(const QString&, const QString&) override { return {}; }
};

}  // namespace testing_support
