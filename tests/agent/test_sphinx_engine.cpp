// The decoder owner (SphinxEngine) keeps its memory whole when the commands
// change while someone is speaking: a start-up repair or a Control Panel
// save adds the new commands' words to the decoder while an utterance may be
// open, and when decoders start on several threads at once (the command and
// the dictation recogniser). Under the sanitizer build a read of freed
// memory aborts the test.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "agent/AudioWav.h"
#include "agent/SphinxEngine.h"
#include "agent/SphinxGrammar.h"

#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>
#include <atomic>
#include <thread>
#include "support/speech_corpus.h"

using agent::AudioWav;
using agent::SphinxEngine;
using agent::SphinxGrammar;
using agent::VoicePhrase;

namespace {

QByteArray grammarOf(const QStringList& phrases) {
  QByteArray g = "#JSGF V1.0;\ngrammar test;\npublic <cmd> = ";
  for (qsizetype i = 0; i < phrases.size(); ++i) g += (i ? " | " : "") + phrases[i].toUtf8();
  return g + ";\n";
}

// `text` spoken by espeak-ng (kept in `dir`): its samples, empty when the
// voice could not be made.
std::vector<int16_t> spoken(const QTemporaryDir& dir, const QString& text, const QString& name) {
  const QString wav = dir.filePath(name);
  if (!speech_support::makeSpeechWav(text, wav)) return {};
  return AudioWav::read(wav).samples;
}

std::unique_ptr<SphinxEngine> engineFor(const QStringList& phrases) {
  QString error;
  auto e = SphinxEngine::create({}, &error);
  EXPECT_TRUE(e) << error.toStdString();
  if (!e) return nullptr;
  QStringList words;
  for (const QString& p : phrases) words << p.split(u' ');
  words.removeDuplicates();
  EXPECT_TRUE(e->addWords(e->lookupDictionary(words), &error)) << error.toStdString();
  EXPECT_TRUE(e->setJsgf(QStringLiteral("commands"), grammarOf(phrases), &error)) << error.toStdString();
  return e;
}

// Words added in the middle of an utterance (as a grammar for repaired or
// newly saved commands does) end that utterance first: the decoder rebuilds
// its search tree for them, and decoding on into the old tree read freed
// memory. The engine then decodes the next utterance with the new words.
TEST(SphinxEngineWords, WordsAddedWhileSpeechIsDecodedKeepTheDecoderWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto sound = spoken(dir, QStringLiteral("open the editor please open the mail"), QStringLiteral("say.wav"));
  ASSERT_GT(sound.size(), size_t(16000));

  auto e = engineFor({QStringLiteral("open the editor"), QStringLiteral("open the mail")});
  ASSERT_TRUE(e);
  const size_t half = sound.size() / 2;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(e->startUtterance());
    ASSERT_TRUE(e->process(sound.data(), half));
    // New words while the utterance is open, then decoding goes on.
    QString error;
    const QString word = QStringLiteral("zukalomi%1").arg(round);
    ASSERT_TRUE(e->addWords({{word, QStringLiteral("Z UW K AH L OW M IY")}}, &error)) << error.toStdString();
    EXPECT_TRUE(e->hasWord(word));
    e->startUtterance();
    e->process(sound.data() + half, sound.size() - half);
    e->endUtterance(true);
  }
  // The grammar made with the new words is still decoded right.
  QString error;
  ASSERT_TRUE(e->setJsgf(QStringLiteral("commands"),
                         grammarOf({QStringLiteral("open the editor"), QStringLiteral("zukalomi0")}), &error))
      << error.toStdString();
  const auto clip = spoken(dir, QStringLiteral("open the editor"), QStringLiteral("one.wav"));
  ASSERT_FALSE(clip.empty()) << "espeak-ng or sox failed";
  EXPECT_EQ(e->decodeWhole(clip.data(), clip.size()).words.join(u' '), QStringLiteral("open the editor"));
}

// A new grammar replaces the one before it (which is freed first, so that
// the decoder never holds two): the new one is heard. A grammar the decoder
// cannot take (a word it lacks) puts the one before it back, still heard.
TEST(SphinxEngineGrammar, ANewGrammarReplacesTheOldAndAFailedOneKeepsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto clip = spoken(dir, QStringLiteral("open the editor"), QStringLiteral("one.wav"));
  ASSERT_FALSE(clip.empty()) << "espeak-ng or sox failed";
  // The words of the grammars below and the garbage words every grammar
  // holds, as the command recogniser's decoder has them.
  agent::SphinxSettings settings;
  for (const QString& g : agent::JsgfGrammar::garbageWords())
    settings.initialWords.emplace_back(g, agent::JsgfGrammar::garbagePhones(g));
  QString error;
  auto e = SphinxEngine::create(settings, &error);
  ASSERT_TRUE(e) << error.toStdString();
  ASSERT_TRUE(e->addWords(e->lookupDictionary({QStringLiteral("open"), QStringLiteral("the"), QStringLiteral("editor"),
                                               QStringLiteral("mail"), QStringLiteral("close")}),
                          &error, /*refreshSearch=*/false));
  const auto setPhrases = [&](const QStringList& phrases) {
    std::vector<VoicePhrase> parsed;
    for (const QString& p : phrases) parsed.push_back(VoicePhrase::parse(p));
    agent::FsgTuning t;
    t.rejectionPath = false;
    fsg_model_t* fsg = SphinxGrammar::build(parsed, e->logmath(), t);
    const bool ok = e->setFsg(QStringLiteral("commands"), fsg, &error);
    fsg_model_free(fsg);
    return ok;
  };
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(setPhrases({QStringLiteral("open the editor"), QStringLiteral("open the mail")})) << error.toStdString();
    EXPECT_EQ(e->decodeWhole(clip.data(), clip.size()).words.join(u' '), QStringLiteral("open the editor"));
    EXPECT_FALSE(setPhrases({QStringLiteral("open the zukalomi"), QStringLiteral("close the mail")}));
    EXPECT_EQ(e->decodeWhole(clip.data(), clip.size()).words.join(u' '), QStringLiteral("open the editor"));
  }
}

}  // namespace

// pocketsphinx has one log stream for the whole process. A decoder that set
// a log file of its own made it that stream and closed the one before, which
// a decoder starting on another thread could be writing to (the heap was
// corrupted now and then when the command and the dictation recogniser
// started together). Making decoders leaves the stream off, and decoders
// made on several threads at once all come out whole and decode.
TEST(SphinxEngineThreads, DecodersMadeAtOnceLeaveTheSharedLogAlone) {
  {
    QString error;
    auto e = SphinxEngine::create({}, &error);
    ASSERT_TRUE(e) << error.toStdString();
  }
  EXPECT_EQ(err_get_logfp(), nullptr) << "a decoder set the process-wide log stream";

  std::atomic<int> made{0}, decoded{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2; ++i) {
        QString error;
        auto e = SphinxEngine::create({}, &error);
        if (!e) continue;
        ++made;
        if (!e->setJsgf(QStringLiteral("commands"), grammarOf({QStringLiteral("a")}), &error)) continue;
        const std::vector<int16_t> quiet(16000, 0);
        e->decodeWhole(quiet.data(), quiet.size());
        ++decoded;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(made.load(), 6);
  EXPECT_EQ(decoded.load(), 6);
  EXPECT_EQ(err_get_logfp(), nullptr);
}
