// Adapting the speech model to a speaker with the real training tools:
// the mixture weights rebuilt from the shipped model's compact form decode
// like the compact ones; a training on sentences espeak-ng reads installs a
// model that loads and decodes, and starts from the recordings' cepstral
// mean; a training that cannot finish (tools
// missing, nowhere to write, cancelled, a new model that fails its check)
// says why and leaves the model in use as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <optional>

#include "TestHelpers.h"
#include "agent/AudioWav.h"
#include "agent/MixtureWeights.h"
#include "agent/SpeakerAdaptation.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"
#include "agent/TrainingText.h"
#include "support/speech_corpus.h"

using namespace agent;
using testing_support::EnvGuard;

namespace {

const QString kShipped = SpeakerModel::shippedFolder();

// Commands the test speaks, apart from every training sentence.
const QStringList kCommands{QStringLiteral("open the calendar"), QStringLiteral("close the window"),
                            QStringLiteral("play some music"), QStringLiteral("what time is it"),
                            QStringLiteral("check my mail")};

QByteArray commandGrammar() {
  QByteArray g = "#JSGF V1.0;\ngrammar test;\npublic <cmd> = ";
  for (qsizetype i = 0; i < kCommands.size(); ++i) g += (i ? " | " : "") + kCommands[i].toUtf8();
  return g + ";\n";
}

// What the acoustic model in `folder` hears in each WAV file, with the
// test's commands as the grammar.
QStringList decodeWith(const QString& folder, const QStringList& wavs) {
  SphinxSettings s;
  s.acousticModel = folder;
  s.modelFolder = SphinxEngine::defaultModelFolder();
  QString error;
  auto e = SphinxEngine::create(s, &error);
  EXPECT_TRUE(e) << error.toStdString();
  if (!e) return {};
  QStringList words;
  for (const QString& c : kCommands) words << c.split(u' ');
  words.removeDuplicates();
  EXPECT_TRUE(e->addWords(e->lookupDictionary(words), &error)) << error.toStdString();
  EXPECT_TRUE(e->setJsgf(QStringLiteral("cmd"), commandGrammar(), &error)) << error.toStdString();
  QStringList heard;
  for (const QString& w : wavs) {
    const WavData d = AudioWav::read(w);
    heard << e->decodeWhole(d.samples.data(), d.samples.size()).words.join(u' ');
  }
  return heard;
}

// A model folder: the shipped model's files, linked, with `weights` as its
// mixture weights instead of the compact ones when given.
QString modelCopy(const QString& folder, const QString& weights = {}) {
  QDir().mkpath(folder);
  for (const char* f : {"mdef", "means", "variances", "transition_matrices", "feat.params", "noisedict"})
    QFile::link(kShipped + u'/' + QLatin1String(f), folder + u'/' + QLatin1String(f));
  if (weights.isEmpty()) QFile::link(kShipped + QStringLiteral("/sendump"), folder + QStringLiteral("/sendump"));
  else QFile::copy(weights, folder + QStringLiteral("/mixture_weights"));
  return folder;
}

struct TrainingRun {
  bool ended = false;
  bool ok = false;
  QString error;
  std::vector<int> percents;
};

TrainingRun train(SpeakerAdaptation& a, const AdaptationOptions& o, const std::vector<TrainingSentence>& s,
          int cancelAtPercent = -1) {
  TrainingRun r;
  QEventLoop loop;
  QObject ctx;
  // On the training's thread: a cancel lands before it goes on.
  QObject::connect(
      &a, &SpeakerAdaptation::progress, &ctx,
      [&](int p, const QString&) {
        r.percents.push_back(p);
        if (cancelAtPercent >= 0 && p >= cancelAtPercent) a.cancel();
      },
      Qt::DirectConnection);
  QObject::connect(&a, &SpeakerAdaptation::finished, &ctx, [&](bool ok, const QString& e) {
    r.ended = true;
    r.ok = ok;
    r.error = e;
    loop.quit();
  });
  EXPECT_TRUE(a.start(o, s));
  QTimer::singleShot(600000, &loop, &QEventLoop::quit);
  loop.exec();
  return r;
}

class SpeakerAdaptationTest : public ::testing::Test {
 protected:
  void SetUp() override { place_ = dir_.filePath(QStringLiteral("prog/")); }

  // `count` training sentences read by espeak-ng's `voice`.
  std::vector<TrainingSentence> sentences(int count, const QString& voice) {
    std::vector<TrainingSentence> out;
    const QStringList texts = TrainingText::commandSentences();
    for (int i = 0; i < count; ++i) {
      const QString wav = dir_.filePath(QStringLiteral("train-%1.wav").arg(i));
      EXPECT_TRUE(speech_support::makeSpeechWav(texts[i], wav, voice));
      out.push_back({wav, texts[i]});
    }
    return out;
  }
  QStringList commandWavs(const QString& voice) {
    QStringList out;
    for (qsizetype i = 0; i < kCommands.size(); ++i) {
      const QString wav = dir_.filePath(QStringLiteral("cmd-%1-%2.wav").arg(voice).arg(i));
      EXPECT_TRUE(speech_support::makeSpeechWav(kCommands[i], wav, voice));
      out << wav;
    }
    return out;
  }
  // The user's model before the training: a whole one (the shipped files).
  QString installPrevious() {
    QString error;
    const QString f = SpeakerModel::newFolder(place_, &error);
    EXPECT_FALSE(f.isEmpty()) << error.toStdString();
    QDir().rmdir(f);
    modelCopy(f);
    EXPECT_TRUE(SpeakerModel::install(place_, f, &error)) << error.toStdString();
    return SpeakerModel::adaptedFolder(place_);
  }
  QStringList folderEntries() {
    return QDir(dir_.filePath(QStringLiteral("prog"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  }

  QTemporaryDir dir_;
  QString place_;
};

}  // namespace

TEST(MixtureWeightsTest, RebuiltFromTheCompactFormTheyDecodeAlike) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("mixture_weights"));
  QString error;
  MixtureWeightsShape shape;
  ASSERT_TRUE(MixtureWeights::rebuild(kShipped + QStringLiteral("/sendump"), out, &error, &shape)) << error.toStdString();
  EXPECT_EQ(shape.features, 3);
  EXPECT_EQ(shape.codewords, 128);
  EXPECT_EQ(shape.senones, 5126);

  // Every senone's weights in every stream add up to one.
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const qsizetype data = bytes.indexOf("endhdr\n") + 7 + 4 + 16;
  ASSERT_EQ(bytes.size() - data, qsizetype(3) * 128 * 5126 * 4);
  for (int row : {0, 1, 7000, 3 * 5126 - 1}) {
    double sum = 0;
    for (int c = 0; c < 128; ++c) sum += qFromLittleEndian<float>(bytes.constData() + data + (qsizetype(row) * 128 + c) * 4);
    EXPECT_NEAR(sum, 1.0, 1e-4) << row;
  }

  // The decoder hears the same with the rebuilt weights as with the compact ones.
  const QString rebuilt = modelCopy(dir.filePath(QStringLiteral("rebuilt")), out);
  QStringList wavs;
  for (qsizetype i = 0; i < kCommands.size(); ++i) {
    wavs << dir.filePath(QStringLiteral("c%1.wav").arg(i));
    ASSERT_TRUE(speech_support::makeSpeechWav(kCommands[i], wavs.back()));
  }
  const QStringList before = decodeWith(kShipped, wavs);
  EXPECT_EQ(before, kCommands);
  EXPECT_EQ(decodeWith(rebuilt, wavs), before);
}

TEST(MixtureWeightsTest, NoCompactFileGivesAClearErrorAndWritesNothing) {
  QTemporaryDir dir;
  QFile in(kShipped + QStringLiteral("/sendump"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray real = in.readAll();
  const struct {
    const char* name;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"empty", QByteArray(), "empty"},
      {"text", QByteArray("hello, this is no model\n"), "no header"},
      {"cut in the header", real.left(200), "cut short"},
      {"cut in the weights", real.left(real.size() - 1000), "bytes of weights"},
  };
  for (const auto& c : cases) {
    const QString src = dir.filePath(QStringLiteral("sendump"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QFile w(src);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
    w.write(c.bytes);
    w.close();
    QString error;
    EXPECT_FALSE(MixtureWeights::rebuild(src, out, &error)) << c.name;
    EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << ": " << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out)) << c.name;
  }
  QString error;
  EXPECT_FALSE(MixtureWeights::rebuild(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("o")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("cannot read")));
}

TEST_F(SpeakerAdaptationTest, InstallSwitchesWholeModelsOnlyAndResetReturnsToTheShippedOne) {
  SpeakerModel::setPlace(place_);
  EXPECT_EQ(SpeakerModel::folderInUse(), kShipped);
  const QString first = installPrevious();
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(SpeakerModel::folderInUse(), first);

  // A folder without the model's files is refused; the model in use stays.
  QString error;
  const QString half = SpeakerModel::newFolder(place_, &error);
  QFile::link(kShipped + QStringLiteral("/mdef"), half + QStringLiteral("/mdef"));
  EXPECT_FALSE(SpeakerModel::install(place_, half, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("not whole")));
  EXPECT_EQ(SpeakerModel::folderInUse(), first);
  // ... and is cleared away as a leftover, the model in use is not.
  SpeakerModel::removeLeftovers(place_);
  EXPECT_FALSE(QFileInfo::exists(half));
  EXPECT_TRUE(QFileInfo::exists(first));

  EXPECT_TRUE(SpeakerModel::reset(place_, &error)) << error.toStdString();
  EXPECT_EQ(SpeakerModel::folderInUse(), kShipped);
  EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(u' ').toStdString();
  SpeakerModel::setPlace({});

  // Multi-user mode: each user's own place.
  EXPECT_EQ(SpeakerModel::userPlace(QStringLiteral("/opt/k/"), true, QStringLiteral("ann")),
            QStringLiteral("/opt/k/users/ann"));
  EXPECT_EQ(SpeakerModel::userPlace(QStringLiteral("/opt/k"), false, QStringLiteral("ann")), QStringLiteral("/opt/k/"));
}

TEST_F(SpeakerAdaptationTest, MapTrainingInstallsAModelThatLoadsAndDecodes) {
  const std::vector<TrainingSentence> s = sentences(12, QStringLiteral("en-us"));
  // A sentence with a word no dictionary has is read with espeak-ng's
  // pronunciation; a recording that is gone is left out.
  std::vector<TrainingSentence> all = s;
  all.push_back({dir_.filePath(QStringLiteral("gone.wav")), QStringLiteral("never recorded")});
  SpeakerAdaptation a;
  AdaptationOptions o;
  o.place = place_;
  const TrainingRun r = train(a, o, all);
  ASSERT_TRUE(r.ended);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_FALSE(r.percents.empty());
  EXPECT_EQ(r.percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(r.percents.begin(), r.percents.end()));
  const QString adapted = SpeakerModel::adaptedFolder(place_);
  ASSERT_FALSE(adapted.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(adapted + QStringLiteral("/sendump")));
  // The means re-estimated, not copied; the variances the model's own.
  const auto sameAsShipped = [&](const char* file) {
    QFile mine(adapted + u'/' + QLatin1String(file)), shipped(kShipped + u'/' + QLatin1String(file));
    EXPECT_TRUE(mine.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly)) << file;
    return mine.readAll() == shipped.readAll();
  };
  EXPECT_FALSE(sameAsShipped("means"));
  EXPECT_TRUE(sameAsShipped("variances"));

  // The recognisers load it once the program names the user's place.
  SpeakerModel::setPlace(place_);
  EXPECT_EQ(SpeakerModel::folderInUse(), adapted);
  SpeakerModel::setPlace({});
  const QStringList wavs = commandWavs(QStringLiteral("en-us"));
  EXPECT_EQ(decodeWith(adapted, wavs), kCommands);

  // Only the model stays in the user's place.
  EXPECT_EQ(folderEntries().size(), 2) << folderEntries().join(u' ').toStdString();
}

TEST_F(SpeakerAdaptationTest, FewSentencesMoveTheMeansByOneTransform) {
  SpeakerAdaptation a;
  AdaptationOptions o;
  o.place = place_;
  const TrainingRun r = train(a, o, sentences(3, QStringLiteral("en-us")));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const QString adapted = SpeakerModel::adaptedFolder(place_);
  ASSERT_FALSE(adapted.isEmpty());
  EXPECT_EQ(decodeWith(adapted, commandWavs(QStringLiteral("en-us"))), kCommands);
}

// The -cmninit of a model folder's feat.params.
std::vector<double> startMean(const QString& folder) {
  QFile f(folder + QStringLiteral("/feat.params"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  std::vector<double> out;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
    if (line.startsWith(QStringLiteral("-cmninit ")))
      for (const QString& v : line.mid(9).split(u',')) out.push_back(v.toDouble());
  return out;
}

TEST_F(SpeakerAdaptationTest, TheModelStartsFromTheCepstralMeanOfTheRecordings) {
  // The same sentences 12 dB quieter: the first coefficient (the loudness)
  // of the mean moves; the others stay close (not equal: the quieter bands
  // near the feature floor and the front end's dither shift them a little,
  // by up to about half a unit from one run to the next).
  const std::vector<TrainingSentence> s = sentences(3, QStringLiteral("en-us"));
  std::vector<TrainingSentence> quieter;
  for (const TrainingSentence& t : s) {
    const QString wav = t.wavFile + QStringLiteral(".quiet.wav");
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {t.wavFile, wav, QStringLiteral("gain"), QStringLiteral("-12")}), 0);
    quieter.push_back({wav, t.text});
  }
  std::vector<std::vector<double>> means;
  for (const auto& recordings : {s, quieter}) {
    SpeakerAdaptation a;
    AdaptationOptions o;
    o.place = place_;
    const TrainingRun r = train(a, o, recordings);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    means.push_back(startMean(SpeakerModel::adaptedFolder(place_)));
    ASSERT_EQ(means.back().size(), 13u);
  }
  const std::vector<double> shipped = startMean(kShipped);
  ASSERT_EQ(shipped.size(), 13u);
  EXPECT_NE(means[0], shipped);
  EXPECT_LT(means[1][0], means[0][0] - 1.0);
  for (size_t c = 1; c < 13; ++c) EXPECT_NEAR(means[1][c], means[0][c], 1.5) << "coefficient " << c;
}

TEST_F(SpeakerAdaptationTest, RealignedTrainingAfterOneTransformLoadsAndDecodes) {
  SpeakerAdaptation a;
  AdaptationOptions o;
  o.place = place_;
  o.passes = 2;
  o.mllrBeforeMap = true;
  o.mapTau = 5;
  const TrainingRun r = train(a, o, sentences(12, QStringLiteral("en-us")));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_TRUE(std::is_sorted(r.percents.begin(), r.percents.end()));
  const QString adapted = SpeakerModel::adaptedFolder(place_);
  ASSERT_FALSE(adapted.isEmpty());
  EXPECT_EQ(decodeWith(adapted, commandWavs(QStringLiteral("en-us"))), kCommands);
}

TEST_F(SpeakerAdaptationTest, ATrainingThatCannotFinishSaysWhyAndKeepsTheModelInUse) {
  const std::vector<TrainingSentence> s = sentences(3, QStringLiteral("en-us"));
  QTemporaryDir noTools;
  QFile blocker(dir_.filePath(QStringLiteral("a-file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const struct {
    const char* name;
    QString tools;
    bool unwritablePlace;
    int cancelAt;
    const char* says;  // "" → cancelled: no message
    // The model checker in its place: "/bin/false" answers no to every
    // model, as to a damaged one.
    const char* checker = nullptr;
  } cases[] = {
      {"training tools missing", noTools.path(), false, -1, "sphinxtrain"},
      {"nowhere to write", {}, true, -1, "cannot make"},
      {"cancelled while listening", {}, false, 26, ""},
      {"cancelled at once", {}, false, 0, ""},
      {"the new model fails its check", {}, false, -1, "could not be loaded (its files are damaged)", "/bin/false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<EnvGuard> checker;
    if (c.checker) checker.emplace("KELMORI_MODEL_CHECKER", QByteArray(c.checker));
    QString place = place_;
    QString previous;
    if (c.unwritablePlace) {
      place = dir_.filePath(QStringLiteral("a-file/prog/"));
    } else {
      previous = installPrevious();
      ASSERT_FALSE(previous.isEmpty());
    }
    SpeakerAdaptation a;
    AdaptationOptions o;
    o.place = place;
    o.toolsFolder = c.tools;
    const TrainingRun r = train(a, o, s, c.cancelAt);
    ASSERT_TRUE(r.ended);
    EXPECT_FALSE(r.ok);
    if (*c.says) EXPECT_TRUE(r.error.contains(QLatin1String(c.says))) << r.error.toStdString();
    else EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(SpeakerModel::adaptedFolder(place), previous);
    if (!c.unwritablePlace) {
      // Nothing but the model in use is left.
      EXPECT_EQ(folderEntries().size(), 2) << folderEntries().join(u' ').toStdString();
      QString error;
      EXPECT_TRUE(SpeakerModel::reset(place_, &error));
    }
  }
}

TEST(TrainingTextTest, UsersPhrasesComeFirstAsSaidThenTheFixedSentences) {
  const QStringList list = TrainingText::commandTrainingList(
      {QStringLiteral("open the [big] (door|gate)"), QStringLiteral("[Voice Training] [Voice Training Wizard]"),
       QStringLiteral("Open the door"), QStringLiteral("search for ..."), QString()},
      40);
  ASSERT_EQ(list.size(), 40);
  EXPECT_EQ(list.mid(0, 3), (QStringList{QStringLiteral("open the door"), QStringLiteral("voice training"),
                                         QStringLiteral("search for")}));
  EXPECT_EQ(list[3], TrainingText::commandSentences().first());
  // The fixed sentences hold every phone of the model.
  QStringList words;
  for (const QString& s : TrainingText::commandSentences())
    words << s.toLower().remove(QRegularExpression(QStringLiteral("[^a-z' ]"))).split(u' ', Qt::SkipEmptyParts);
  words.removeDuplicates();
  SphinxSettings st;
  st.modelFolder = SphinxEngine::defaultModelFolder();
  QString error;
  auto e = SphinxEngine::create(st, &error);
  ASSERT_TRUE(e) << error.toStdString();
  QSet<QString> phones;
  for (const auto& [w, p] : e->lookupDictionary(words))
    for (const QString& ph : p.split(u' ')) phones.insert(ph);
  for (const QString& ph : SphinxEngine::modelPhones())
    if (ph != QLatin1String("SIL")) EXPECT_TRUE(phones.contains(ph)) << ph.toStdString();
}
