// A user's adapted speech model is tried in a child process before the
// recognisers load it: damaged models (some make the decoder's library end
// the process or crash) get a no while this process goes on, the shipped
// model is used and the agent log says why; an intact model passes once and
// is stamped, and a file changed after that is checked again. Real
// pocketsphinx in the real checker program (kelmori-modelcheck).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

#include "TestHelpers.h"
#include "agent/AcousticSetup.h"
#include "agent/ModelCheck.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"
#include "support/speaker_models.h"

using agent::AcousticSetup;
using agent::ModelCheck;
using agent::SpeakerModel;
using testing_support::EnvGuard;
using testing_support::pumpUntil;

namespace {

const QString kShipped = SpeakerModel::shippedFolder();

using speech_support::garbage;
using speech_support::replaceFile;
using speech_support::shippedFile;

class ModelCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { SpeakerModel::setPlace(place_); }
  void TearDown() override { SpeakerModel::setPlace(QString()); }

  // The user's adapted model: the shipped model's files, installed.
  QString install() {
    QString error;
    const QString folder = speech_support::installShippedCopy(place_, &error);
    EXPECT_FALSE(folder.isEmpty()) << error.toStdString();
    return folder;
  }

  QStringList refusalsLogged() const {
    QStringList out;
    for (const QString& line : QString::fromUtf8(testing_support::readAll(log_)).split(u'\n'))
      if (line.contains(QStringLiteral("\tModelRefused\t"))) out << line;
    return out;
  }

  QTemporaryDir dir_;
  const QString place_ = dir_.filePath(QStringLiteral("user/"));
  const QString log_ = dir_.filePath(QStringLiteral("agent.log"));
  EnvGuard logEnv_{"KELMORI_AGENT_LOG", log_};
};

TEST_F(ModelCheckTest, DamagedModelsGetANoTheProgramGoesOnWithTheShippedModelAndSaysWhy) {
  const struct {
    const char* name;
    std::function<bool(const QString& folder)> damage;
    // Still has every file a model has (one that lacks one is no model of
    // the user's at all: the shipped one is used without a word).
    bool whole = true;
  } cases[] = {
      {"truncated mdef", [](const QString& f) { return replaceFile(f, "mdef", shippedFile("mdef").left(1000)); }},
      // The decoder's library crashes reading it.
      {"mdef cut in half",
       [](const QString& f) { return replaceFile(f, "mdef", shippedFile("mdef").left(1500000)); }},
      // The decoder's library calls exit() on these.
      {"garbage means",
       [](const QString& f) { return replaceFile(f, "means", garbage(shippedFile("means").size())); }},
      {"empty mixture_weights",
       [](const QString& f) {
         return QFile::remove(f + QStringLiteral("/sendump")) && replaceFile(f, "mixture_weights", {});
       }},
      {"garbage transition_matrices",
       [](const QString& f) { return replaceFile(f, "transition_matrices", garbage(2080)); }},
      {"unknown feature type in feat.params",
       [](const QString& f) { return replaceFile(f, "feat.params", shippedFile("feat.params") + "-feat 9q_x\n"); }},
      {"missing feat.params", [](const QString& f) { return QFile::remove(f + QStringLiteral("/feat.params")); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(log_);
    const QString folder = install();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(c.damage(folder));

    const agent::ModelVerdict verdict = ModelCheck::run(folder);
    EXPECT_FALSE(verdict.ok);
    EXPECT_EQ(verdict.why, QStringLiteral("its files are damaged"));

    // What a recogniser loading a decoder gets.
    QSignalSpy announced(&AcousticSetup::instance(), &AcousticSetup::modelRefused);
    agent::SphinxSettings s;
    const auto refused = AcousticSetup::applyInUse(s);
    EXPECT_EQ(s.acousticModel, kShipped);
    EXPECT_FALSE(ModelCheck::passed(folder));
    if (!c.whole) {
      EXPECT_FALSE(refused);
      continue;
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->model, folder);
    EXPECT_EQ(refused->why, QStringLiteral("the adapted speech model could not be loaded (its files are damaged)"));
    ASSERT_TRUE(pumpUntil([&] { return !refusalsLogged().isEmpty(); }, 5000));
    EXPECT_EQ(refusalsLogged(), QStringList{QStringLiteral("speech\tmodel\tModelRefused\t%1\tThe adapted speech "
                                                           "model could not be loaded (its files are damaged); the "
                                                           "shipped model is used.")
                                                .arg(folder)});
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), folder);

    // The other recogniser (and every later load) takes the answer
    // remembered, without a second check or a second word.
    s = {};
    EXPECT_TRUE(AcousticSetup::applyInUse(s));
    EXPECT_EQ(s.acousticModel, kShipped);
    QCoreApplication::processEvents();
    EXPECT_EQ(refusalsLogged().size(), 1);
    EXPECT_EQ(announced.size(), 1);
    EXPECT_FALSE(AcousticSetup::applyInUse(s, agent::SphinxEngine::defaultModelFolder()))
        << "a recogniser's own model folder is not checked";
  }
  // And this process is still here to say so.
}

TEST_F(ModelCheckTest, AnIntactModelPassesOnceAndIsStamped) {
  const QString folder = install();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_FALSE(ModelCheck::passed(folder));
  agent::ModelVerdict v = ModelCheck::ensure(folder);
  EXPECT_TRUE(v.ok) << v.why.toStdString();
  EXPECT_TRUE(v.fresh);
  EXPECT_TRUE(ModelCheck::passed(folder));
  const QString stamp = QString::fromUtf8(testing_support::readAll(folder + QStringLiteral("/.kelmori-checked")));
  EXPECT_TRUE(stamp.contains(folder + u'\n')) << stamp.toStdString();
  EXPECT_TRUE(stamp.contains(QStringLiteral("means\t%1\t").arg(shippedFile("means").size()))) << stamp.toStdString();

  // With the stamp, no checker is needed any more: none is there.
  EnvGuard none("KELMORI_MODEL_CHECKER", dir_.filePath(QStringLiteral("no-such-checker")));
  v = ModelCheck::ensure(folder);
  EXPECT_TRUE(v.ok) << v.why.toStdString();
  EXPECT_FALSE(v.fresh);
  agent::SphinxSettings s;
  EXPECT_FALSE(AcousticSetup::applyInUse(s));
  EXPECT_EQ(s.acousticModel, folder);
  // A decoder loads it in this process.
  QString error;
  EXPECT_TRUE(agent::SphinxEngine::create(s, &error)) << error.toStdString();
}

TEST_F(ModelCheckTest, AFileChangedAfterTheStampIsCheckedAgain) {
  const QString folder = install();
  ASSERT_FALSE(folder.isEmpty());
  ASSERT_TRUE(ModelCheck::ensure(folder).ok);

  // The same bytes, written later: checked again, and passes again.
  ASSERT_TRUE(replaceFile(folder, "means", shippedFile("means")));
  QFile means(folder + QStringLiteral("/means"));
  ASSERT_TRUE(means.open(QIODevice::ReadWrite));
  ASSERT_TRUE(means.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
  means.close();
  EXPECT_FALSE(ModelCheck::passed(folder));
  agent::ModelVerdict v = ModelCheck::ensure(folder);
  EXPECT_TRUE(v.ok) << v.why.toStdString();
  EXPECT_TRUE(v.fresh);
  EXPECT_TRUE(ModelCheck::passed(folder));

  // Damaged after its stamp: checked again, refused.
  ASSERT_TRUE(replaceFile(folder, "means", garbage(means.size())));
  EXPECT_FALSE(ModelCheck::passed(folder));
  agent::SphinxSettings s;
  const auto refused = AcousticSetup::applyInUse(s);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->model, folder);
  EXPECT_EQ(s.acousticModel, kShipped);
  // The answer is remembered for these files.
  v = ModelCheck::ensure(folder);
  EXPECT_FALSE(v.ok);
  EXPECT_FALSE(v.fresh);
}

TEST_F(ModelCheckTest, ACheckerThatHangsIsEndedAndOneThatIsMissingSaysSo) {
  const QString folder = install();
  ASSERT_FALSE(folder.isEmpty());
  const QString hangs = dir_.filePath(QStringLiteral("hangs"));
  testing_support::writeAll(hangs, "#!/bin/sh\nexec sleep 60\n");
  QFile::setPermissions(hangs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  {
    EnvGuard checker("KELMORI_MODEL_CHECKER", hangs);
    QElapsedTimer t;
    t.start();
    const agent::ModelVerdict v = ModelCheck::run(folder, std::chrono::milliseconds(500));
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.why, QStringLiteral("it did not load within 0.5 s"));
  }
  {
    EnvGuard checker("KELMORI_MODEL_CHECKER", dir_.filePath(QStringLiteral("no-such-checker")));
    const agent::ModelVerdict v = ModelCheck::run(folder);
    EXPECT_FALSE(v.ok);
    EXPECT_TRUE(v.why.startsWith(QStringLiteral("the model checker %1 could not be started")
                                     .arg(dir_.filePath(QStringLiteral("no-such-checker")))))
        << v.why.toStdString();
  }
  EXPECT_FALSE(ModelCheck::passed(folder));
}

}  // namespace
