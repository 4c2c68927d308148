// Speaker adaptation of the speech model with the training tools, on a
// thread of its own; the result is installed only when it is whole and
// loads.
#include "agent/SpeakerAdaptation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "agent/MixtureWeights.h"
#include "agent/Pronunciation.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"

namespace agent {
namespace {

const QStringList kTrainingTools{QStringLiteral("bw"), QStringLiteral("map_adapt"), QStringLiteral("mllr_solve"),
                                 QStringLiteral("mllr_transform")};

struct Cancelled {};
struct Failed {
  QString why;
};

// The words of a read sentence as the dictionary spells them.
QStringList wordsOf(const QString& text) {
  static const QRegularExpression notWord(QStringLiteral("[^a-z0-9']+"));
  QStringList words = text.toLower().split(notWord, Qt::SkipEmptyParts);
  for (QString& w : words) {
    while (w.startsWith(u'\'')) w.remove(0, 1);
    while (w.endsWith(u'\'')) w.chop(1);
  }
  words.removeAll(QString());
  return words;
}

class Training {
 public:
  Training(const AdaptationOptions& o, std::atomic<bool>& cancel, SpeakerAdaptation& owner)
      : o_(o), cancel_(cancel), owner_(owner) {}

  void run(const std::vector<TrainingSentence>& sentences) {
    const QString tools = SpeakerAdaptation::toolsFolder(o_.toolsFolder);
    const QString missing = SpeakerAdaptation::missingTools(tools);
    if (!missing.isEmpty()) throw Failed{missing};
    const QString base = o_.baseModel.isEmpty() ? SpeakerModel::shippedFolder() : o_.baseModel;
    if (!QFileInfo(base + QStringLiteral("/mdef")).isFile())
      throw Failed{QStringLiteral("there is no speech model in %1").arg(base)};
    if (!work_.isValid()) throw Failed{QStringLiteral("cannot make a temporary folder (the disk may be full)")};
    SpeakerModel::removeLeftovers(o_.place);
    QString why;
    out_ = SpeakerModel::newFolder(o_.place, &why);
    if (out_.isEmpty()) throw Failed{why};

    step(2, QStringLiteral("Preparing the speech model"));
    const QString mdef = work(QStringLiteral("mdef.txt"));
    tool(QStringLiteral("pocketsphinx_mdef_convert"), {QStringLiteral("-text"), base + QStringLiteral("/mdef"), mdef}, 2, 4);
    const QString mixw = work(QStringLiteral("mixture_weights"));
    if (QFileInfo(base + QStringLiteral("/mixture_weights")).isFile()) {
      copy(base + QStringLiteral("/mixture_weights"), mixw);
    } else if (!MixtureWeights::rebuild(base + QStringLiteral("/sendump"), mixw, &why)) {
      throw Failed{why};
    }
    checkCancel();

    step(6, QStringLiteral("Reading your sentences"));
    const int usable = writeTranscripts(sentences);
    if (usable == 0) throw Failed{QStringLiteral("none of the recorded sentences can be used")};

    step(10, QStringLiteral("Measuring your recordings"));
    QDir().mkpath(work(QStringLiteral("feat")));
    tool(QStringLiteral("sphinx_fe"),
         {QStringLiteral("-argfile"), base + QStringLiteral("/feat.params"), QStringLiteral("-samprate"),
          QStringLiteral("16000"), QStringLiteral("-c"), work(QStringLiteral("train.fileids")), QStringLiteral("-di"),
          work(QStringLiteral("wav")), QStringLiteral("-do"), work(QStringLiteral("feat")), QStringLiteral("-ei"),
          QStringLiteral("wav"), QStringLiteral("-eo"), QStringLiteral("mfc"), QStringLiteral("-mswav"), QStringLiteral("yes")},
         10, 25);

    // bw waits for a missing feature file instead of failing: every one
    // must be there.
    for (int i = 1; i <= usable; ++i)
      if (!QFileInfo(work(QStringLiteral("feat/s%1.mfc").arg(i, 4, 10, QLatin1Char('0')))).isFile())
        throw Failed{QStringLiteral("sphinx_fe did not measure recording %1").arg(i)};

    step(25, QStringLiteral("Listening to your voice"));
    const QString accum = work(QStringLiteral("accum"));
    QDir().mkpath(accum);
    utterances_ = usable;
    tool(tools + QStringLiteral("/bw"),
         {QStringLiteral("-hmmdir"), base, QStringLiteral("-moddeffn"), mdef, QStringLiteral("-ts2cbfn"), QStringLiteral(".ptm."),
          QStringLiteral("-mixwfn"), mixw, QStringLiteral("-meanfn"), base + QStringLiteral("/means"), QStringLiteral("-varfn"),
          base + QStringLiteral("/variances"), QStringLiteral("-tmatfn"), base + QStringLiteral("/transition_matrices"),
          QStringLiteral("-feat"), QStringLiteral("1s_c_d_dd"), QStringLiteral("-svspec"), QStringLiteral("0-12/13-25/26-38"),
          QStringLiteral("-cmn"), QStringLiteral("current"), QStringLiteral("-agc"), QStringLiteral("none"),
          QStringLiteral("-dictfn"), work(QStringLiteral("train.dic")), QStringLiteral("-fdictfn"),
          base + QStringLiteral("/noisedict"), QStringLiteral("-ctlfn"), work(QStringLiteral("train.fileids")),
          QStringLiteral("-lsnfn"), work(QStringLiteral("train.transcription")), QStringLiteral("-cepdir"),
          work(QStringLiteral("feat")), QStringLiteral("-cepext"), QStringLiteral("mfc"), QStringLiteral("-accumdir"), accum},
         25, 80);
    utterances_ = 0;

    step(80, QStringLiteral("Adapting the model to your voice"));
    const auto outFile = [&](const char* name) { return QDir(out_).filePath(QLatin1String(name)); };
    if (usable >= o_.mapFromSentences) {
      tool(tools + QStringLiteral("/map_adapt"),
           {QStringLiteral("-moddeffn"), mdef, QStringLiteral("-ts2cbfn"), QStringLiteral(".ptm."), QStringLiteral("-meanfn"),
            base + QStringLiteral("/means"), QStringLiteral("-varfn"), base + QStringLiteral("/variances"),
            QStringLiteral("-mixwfn"), mixw, QStringLiteral("-tmatfn"), base + QStringLiteral("/transition_matrices"),
            QStringLiteral("-accumdir"), accum, QStringLiteral("-mapmeanfn"), outFile("means"), QStringLiteral("-mapvarfn"),
            outFile("variances"), QStringLiteral("-mapmixwfn"), outFile("mixture_weights"), QStringLiteral("-maptmatfn"),
            outFile("transition_matrices")},
           80, 90);
    } else {
      const QString matrix = work(QStringLiteral("mllr_matrix"));
      tool(tools + QStringLiteral("/mllr_solve"),
           {QStringLiteral("-meanfn"), base + QStringLiteral("/means"), QStringLiteral("-varfn"),
            base + QStringLiteral("/variances"), QStringLiteral("-outmllrfn"), matrix, QStringLiteral("-accumdir"), accum},
           80, 85);
      tool(tools + QStringLiteral("/mllr_transform"),
           {QStringLiteral("-inmeanfn"), base + QStringLiteral("/means"), QStringLiteral("-outmeanfn"), outFile("means"),
            QStringLiteral("-mllrmat"), matrix},
           85, 90);
      copy(base + QStringLiteral("/variances"), outFile("variances"));
      copy(mixw, outFile("mixture_weights"));
      copy(base + QStringLiteral("/transition_matrices"), outFile("transition_matrices"));
    }
    for (const char* f : {"mdef", "feat.params", "noisedict"}) copy(base + u'/' + QLatin1String(f), outFile(f));
    checkCancel();

    step(92, QStringLiteral("Checking the new model"));
    if (!SpeakerModel::isWhole(out_)) throw Failed{QStringLiteral("the training tools left an incomplete model")};
    SphinxSettings check;
    check.acousticModel = out_;
    if (!SphinxEngine::create(check, &why)) throw Failed{QStringLiteral("the new model does not load: %1").arg(why)};
    checkCancel();

    if (!SpeakerModel::install(o_.place, out_, &why)) throw Failed{why};
    out_.clear();
    step(100, QStringLiteral("Done"));
  }

  // A training that did not finish leaves no folder behind.
  ~Training() {
    if (!out_.isEmpty()) QDir(out_).removeRecursively();
  }

 private:
  QString work(const QString& name) const { return work_.filePath(name); }

  void step(int percent, const QString& what) {
    checkCancel();
    stepText_ = what;
    emit owner_.progress(percent, what);
  }

  void checkCancel() const {
    if (cancel_) throw Cancelled{};
  }

  void copy(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
      throw Failed{QStringLiteral("cannot write %1 (no permission, or the disk is full)").arg(to)};
  }

  void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.flush())
      throw Failed{QStringLiteral("cannot write %1 (the disk may be full)").arg(path)};
  }

  // The sentences whose every word has a pronunciation go into the file
  // list, the transcripts and the training dictionary. Returns their count.
  int writeTranscripts(const std::vector<TrainingSentence>& sentences) {
    QStringList all;
    std::vector<QStringList> words;
    for (const TrainingSentence& s : sentences) {
      words.push_back(wordsOf(s.text));
      all << words.back();
    }
    all.removeDuplicates();
    const QHash<QString, QStringList> dict = pronunciations(all);
    QDir().mkpath(work(QStringLiteral("wav")));
    QByteArray ids, transcripts, dicText;
    QSet<QString> used;
    int n = 0;
    for (size_t i = 0; i < sentences.size(); ++i) {
      checkCancel();
      const QStringList& w = words[i];
      bool known = !w.isEmpty();
      for (const QString& x : w) known = known && dict.contains(x);
      if (!known || !QFileInfo(sentences[i].wavFile).isFile()) continue;
      const QString id = QStringLiteral("s%1").arg(++n, 4, 10, QLatin1Char('0'));
      copy(sentences[i].wavFile, work(QStringLiteral("wav/") + id + QStringLiteral(".wav")));
      ids += id.toUtf8() + '\n';
      transcripts += "<s> " + w.join(u' ').toUtf8() + " </s> (" + id.toUtf8() + ")\n";
      for (const QString& x : w) used.insert(x);
    }
    QStringList sorted(used.begin(), used.end());
    sorted.sort();
    for (const QString& x : sorted) {
      const QStringList& prons = dict[x];
      for (qsizetype k = 0; k < prons.size(); ++k)
        dicText += (k == 0 ? x : QStringLiteral("%1(%2)").arg(x).arg(k + 1)).toUtf8() + ' ' + prons[k].toUtf8() + '\n';
    }
    writeText(work(QStringLiteral("train.fileids")), ids);
    writeText(work(QStringLiteral("train.transcription")), transcripts);
    writeText(work(QStringLiteral("train.dic")), dicText);
    return n;
  }

  // The dictionary's pronunciations of `words`; espeak-ng's for those it
  // lacks.
  QHash<QString, QStringList> pronunciations(const QStringList& words) {
    const QString path = o_.dictionary.isEmpty()
                             ? SphinxEngine::defaultModelFolder() + QStringLiteral("/cmudict-en-us.dict")
                             : o_.dictionary;
    const QSet<QString> wanted(words.begin(), words.end());
    QHash<QString, QStringList> out;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
      while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype blank = line.indexOf(u' ');
        if (blank <= 0) continue;
        QString w = line.left(blank);
        if (w.endsWith(u')')) w.truncate(w.lastIndexOf(u'('));
        if (wanted.contains(w)) out[w] << line.mid(blank + 1).trimmed();
      }
    }
    QStringList lacking;
    for (const QString& w : words)
      if (!out.contains(w)) lacking << w;
    if (!lacking.isEmpty()) {
      const QStringList phones = Pronunciation::phonesFor(lacking);
      for (qsizetype i = 0; i < lacking.size() && i < phones.size(); ++i)
        if (!phones[i].isEmpty()) out[lacking[i]] << phones[i];
    }
    return out;
  }

  // Runs one tool to its end; its share of the progress runs from `from`
  // to `to` (bw's by the utterances it has done).
  void tool(const QString& program, const QStringList& args, int from, int to) {
    checkCancel();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000))
      throw Failed{QStringLiteral("cannot start %1: %2").arg(QFileInfo(program).fileName(), p.errorString())};
    QByteArray log;
    int done = 0;
    while (!p.waitForFinished(100)) {
      if (cancel_) {
        p.kill();
        p.waitForFinished(5000);
        throw Cancelled{};
      }
      log += p.readAll();
      if (utterances_ > 0) {
        const int now = int(log.count("utt>"));
        if (now != done) {
          done = now;
          emit owner_.progress(from + (to - from) * std::min(done, utterances_) / utterances_, stepText_);
        }
      }
      if (log.size() > 1 << 20) log = log.right(1 << 16);
    }
    log += p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      QString tail = QString::fromLocal8Bit(log.right(600)).trimmed();
      throw Failed{QStringLiteral("%1 failed (exit code %2): %3")
                       .arg(QFileInfo(program).fileName())
                       .arg(p.exitCode())
                       .arg(tail.section(u'\n', -4))};
    }
    emit owner_.progress(to, stepText_);
  }

  AdaptationOptions o_;
  std::atomic<bool>& cancel_;
  SpeakerAdaptation& owner_;
  QTemporaryDir work_{QDir::tempPath() + QStringLiteral("/kelmori-training-XXXXXX")};
  QString out_;
  QString stepText_;
  int utterances_ = 0;
};

}  // namespace

SpeakerAdaptation::SpeakerAdaptation(QObject* parent) : QObject(parent) {}

SpeakerAdaptation::~SpeakerAdaptation() {
  cancel();
  if (thread_) {
    thread_->wait();
    delete thread_;
  }
}

QString SpeakerAdaptation::toolsFolder(const QString& configured) {
  if (!configured.isEmpty()) return configured;
  const QString env = qEnvironmentVariable("KELMORI_SPHINXTRAIN");
  return env.isEmpty() ? QStringLiteral("/usr/lib/sphinxtrain") : env;
}

QString SpeakerAdaptation::missingTools(const QString& toolsFolder) {
  QStringList missing;
  for (const QString& t : kTrainingTools)
    if (!QFileInfo(QDir(toolsFolder).filePath(t)).isExecutable()) missing << t;
  QStringList missingOnPath;
  for (const char* t : {"sphinx_fe", "pocketsphinx_mdef_convert"})
    if (QStandardPaths::findExecutable(QLatin1String(t)).isEmpty()) missingOnPath << QLatin1String(t);
  QStringList parts;
  if (!missing.isEmpty())
    parts << QStringLiteral("%1 not in %2 (the sphinxtrain package)").arg(missing.join(QStringLiteral(", ")), toolsFolder);
  if (!missingOnPath.isEmpty())
    parts << QStringLiteral("%1 not found (the sphinxbase-utils and pocketsphinx packages)")
                 .arg(missingOnPath.join(QStringLiteral(", ")));
  if (parts.isEmpty()) return {};
  return QStringLiteral("The speech training tools are missing: ") + parts.join(QStringLiteral("; "));
}

bool SpeakerAdaptation::start(const AdaptationOptions& options, const std::vector<TrainingSentence>& sentences) {
  if (running_) {
    error_ = QStringLiteral("a training is running already");
    return false;
  }
  if (thread_) {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
  }
  cancel_ = false;
  running_ = true;
  error_.clear();
  thread_ = QThread::create([this, options, sentences] { run(options, sentences); });
  thread_->start(QThread::LowPriority);
  return true;
}

void SpeakerAdaptation::cancel() { cancel_ = true; }

void SpeakerAdaptation::run(AdaptationOptions options, std::vector<TrainingSentence> sentences) {
  QString error;
  bool ok = false;
  try {
    Training t(options, cancel_, *this);
    t.run(sentences);
    ok = true;
  } catch (const Cancelled&) {
  } catch (const Failed& f) {
    error = f.why;
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  }
  error_ = error;
  running_ = false;
  emit finished(ok, error);
}

}  // namespace agent
