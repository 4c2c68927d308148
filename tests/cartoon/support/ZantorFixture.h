#pragma once
// Zantor's window with the test double of the character host: Peedy, Merlin
// and Genie loaded from the shipped files, their requests carried out as they
// come (unless the test holds them), and scripted message and input boxes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "TestHelpers.h"
#include "agent/FakeHost.h"
#include "cartoon/ScriptEditorWindow.h"
#include "platform/Dialogs.h"
#include "platform/Service.h"

namespace zantor_support {

class ZantorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<cartoon::ScriptEditorWindow>(host);
    form->loadCharacters(QStringLiteral(KELMORI_SOURCE_DIR "/data/Chars"));
    QObject::connect(&runner, &QTimer::timeout, &host, [this] {
      if (running) host.runQueue();
    });
    runner.start(5);
    host.clearLog();
  }

  // The requests logged, as "<character name> <request> [<first datum>]",
  // property writes left out.
  QStringList requests() const {
    QStringList out;
    for (const QString& line : host.log()) {
      QStringList f = line.split(u'\t');
      if (f.size() < 3 || f[2].startsWith(QStringLiteral("Set"))) continue;
      QString r = f[1] + u' ' + f[2];
      if (f.size() > 3 && !f[3].isEmpty()) r += u' ' + f[3];
      out << r;
    }
    return out;
  }

  // The script in the lists, one "character|event|action" per step.
  QStringList steps() const {
    QStringList out;
    for (const auto& s : form->script().steps) out << s.character + u'|' + s.event + u'|' + s.action;
    return out;
  }

  // The user picks an item of a drop-down list by its text.
  static void pick(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
  }

  // Runs fn from the event loop after ms milliseconds.
  void later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, form.get(), std::move(fn)); }

  std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
  platform::ScopedService<platform::Dialogs> dialogsGuard{dialogs};
  testing_support::ProgramFolder folder;
  agent::FakeHost host;
  std::unique_ptr<cartoon::ScriptEditorWindow> form;
  QTimer runner;
  bool running = true;
};

}  // namespace zantor_support
