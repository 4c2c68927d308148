// Speaker adaptation of the speech model with the training tools, on a
// thread of its own; the result is installed only when it is whole and
// loads (tried in a child process).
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

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "agent/MixtureWeights.h"
#include "agent/ModelCheck.h"
#include "agent/Pronunciation.h"
#include "agent/SpeakerModel.h"
#include "agent/SphinxEngine.h"

namespace agent {
namespace {

// Looked for in the training tools' folder; missingTools() looks for the other two programs on the
// PATH.
const QStringList kTrainingTools{QStringLiteral("bw"), QStringLiteral("map_adapt"), QStringLiteral("mllr_solve"),
                                 QStringLiteral("mllr_transform")};

// Thrown from wherever the training stands and caught in SpeakerAdaptation::run(), which reports
// it with an empty error text; Failed brings the text to show.
struct Cancelled {};
struct Failed {
  QString why;
};

// The words of a read sentence as the dictionary spells them.
QStringList wordsOf(const QString& text) {
  // The apostrophe belongs to a word, so "Don't stop, it's 'fine'" gives don't, stop, it's and
  // (once the outer quotes are taken off below) fine.
  static const QRegularExpression notWord(QStringLiteral("[^a-z0-9']+"));
  QStringList words = text.toLower().split(notWord, Qt::SkipEmptyParts);
  for (QString& w : words) {
    while (w.startsWith(u'\'')) w.remove(0, 1);
    while (w.endsWith(u'\'')) w.chop(1);
  }
  // A piece made of apostrophes alone is empty by now.
  words.removeAll(QString());
  return words;
}

// One training from start to end, on the training thread. Its steps report trouble by throwing, so
// the destructors do the tidying: the work folder goes in any case, the new model's folder unless
// it was installed.
class Training {
 public:
  Training(const AdaptationOptions& o, std::atomic<bool>& cancel, SpeakerAdaptation& owner)
      : o_(o), cancel_(cancel), owner_(owner) {}

  // The order matters: tools and base model are checked before anything is written, features and
  // transcripts must exist before the first alignment, and the new model is installed only after
  // it has passed its check.
  void run(const std::vector<TrainingSentence>& sentences) {
    const QString tools = SpeakerAdaptation::toolsFolder(o_.toolsFolder);
    const QString missing = SpeakerAdaptation::missingTools(tools);
    if (!missing.isEmpty()) throw Failed{missing};
    const QString base = o_.baseModel.isEmpty() ? SpeakerModel::shippedFolder() : o_.baseModel;
    if (!QFileInfo(base + QStringLiteral("/mdef")).isFile())
      throw Failed{QStringLiteral("there is no speech model in %1").arg(base)};
    base_ = base;
    noiseDict_ = base + QStringLiteral("/noisedict");
    if (!work_.isValid()) throw Failed{QStringLiteral("cannot make a temporary folder (the disk may be full)")};
    SpeakerModel::removeLeftovers(o_.place);
    QString why;
    // From here until the install succeeds, out_ names a folder that the destructor has to remove.
    out_ = SpeakerModel::newFolder(o_.place, &why);
    if (out_.isEmpty()) throw Failed{why};

    step(2, QStringLiteral("Preparing the speech model"));
    const QString mdef = work(QStringLiteral("mdef.txt"));
    // The alignment and map_adapt are given this text form of the model definition, not the base
    // model's own file.
    tool(QStringLiteral("pocketsphinx_mdef_convert"), {QStringLiteral("-text"), base + QStringLiteral("/mdef"), mdef}, 2, 4);
    const QString mixw = work(QStringLiteral("mixture_weights"));
    // A base model without a mixture_weights file has its weights rebuilt from its sendump, since
    // the tools below need them as a file of their own.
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
    // The base model's own feat.params goes in, so that the recordings are measured with the
    // feature settings the model was made for.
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

    // The model the recordings are aligned with, and the one MAP starts
    // from; both begin as the shipped model.
    const Params shipped{base + QStringLiteral("/means"), base + QStringLiteral("/variances"), mixw,
                         base + QStringLiteral("/transition_matrices")};
    // `current` moves on after every pass, while `prior` changes only through a first MLLR. Each
    // MAP pass therefore starts from the same prior, with counts from a better alignment, and does
    // not adapt an already adapted model once more.
    Params current = shipped, prior = shipped;
    // With fewer sentences than this, only the means are moved, by a transform they share; MAP is
    // left for when there is enough speech to estimate more.
    const bool map = usable >= o_.mapFromSentences;
    // Without MAP the passes themselves are MLLR, so an extra one before them is not counted.
    const bool mllrFirst = map && o_.mllrBeforeMap;
    const int passes = std::max(1, o_.passes);
    // With two passes and an MLLR before them there are 3 runs. In the second (run = 1), share(0)
    // is 25 + 21 = 46, share(0.85) is 25 + 40 = 65 and share(1) is 25 + 43 = 68.
    const int runs = passes + (mllrFirst ? 1 : 0);
    utterances_ = usable;
    int run = 0;
    // Each alignment (and the estimate after it) takes an equal share of
    // 25..90.
    const auto share = [&](double f) { return 25 + int(65.0 * (run + f) / runs); };
    step(25, QStringLiteral("Listening to your voice"));
    if (mllrFirst) {
      const QStringList accum = align(tools, mdef, current, share(0), share(0.85));
      const QString means = work(QStringLiteral("mllr_means"));
      mllr(tools, shipped, accum, means, share(0.85), share(1));
      // Only the means have moved; the variances, weights and transitions of both stay the shipped
      // model's.
      current.means = prior.means = means;
      ++run;
    }
    for (int pass = 1; pass <= passes; ++pass, ++run) {
      if (pass > 1) step(share(0), QStringLiteral("Listening to your voice again with the adapted model"));
      const QStringList accum = align(tools, mdef, current, share(0), share(0.85));
      // Only the last pass writes into the new model's folder; the earlier ones stay in the work
      // folder and go with it.
      const QString into = pass == passes ? out_ : work(QStringLiteral("pass%1").arg(pass));
      QDir().mkpath(into);
      const Params next{into + QStringLiteral("/means"), into + QStringLiteral("/variances"),
                        into + QStringLiteral("/mixture_weights"), into + QStringLiteral("/transition_matrices")};
      if (map) {
        // The prior's four files go in with the counts of all parts, and the adapted ones come out
        // under next's names. The list of count folders is one argument, joined by commas.
        QStringList args{QStringLiteral("-moddeffn"), mdef, QStringLiteral("-ts2cbfn"), QStringLiteral(".ptm."),
                         QStringLiteral("-meanfn"), prior.means, QStringLiteral("-varfn"), prior.variances,
                         QStringLiteral("-mixwfn"), prior.mixw, QStringLiteral("-tmatfn"), prior.tmat,
                         QStringLiteral("-mapmeanfn"), next.means, QStringLiteral("-mapmixwfn"), next.mixw,
                         QStringLiteral("-maptmatfn"), next.tmat, QStringLiteral("-accumdir"), accum.join(u',')};
        // Variances that are not adapted are still copied, because the next alignment reads them
        // from this pass's folder.
        if (o_.adaptVariances) args << QStringLiteral("-mapvarfn") << next.variances;
        else copy(prior.variances, next.variances);
        // A tau above zero is used as a fixed weight of the prior against the recordings: the
        // larger it is, the less the model moves. Otherwise map_adapt keeps its own defaults.
        if (o_.mapTau > 0)
          args << QStringLiteral("-bayesmean") << QStringLiteral("no") << QStringLiteral("-fixedtau")
               << QStringLiteral("yes") << QStringLiteral("-tau") << QString::number(o_.mapTau);
        tool(tools + QStringLiteral("/map_adapt"), args, share(0.85), share(1));
      } else {
        // The transform is applied to the shipped means in every pass, so transforms do not pile
        // up; a later pass gains only from the better alignment.
        mllr(tools, shipped, accum, next.means, share(0.85), share(1));
        copy(shipped.variances, next.variances);
        copy(shipped.mixw, next.mixw);
        copy(shipped.tmat, next.tmat);
      }
      current = next;
    }
    // Ends the counting of utterances in tools(), which belongs to the alignments.
    utterances_ = 0;
    step(90, QStringLiteral("Adapting the model to your voice"));
    const auto outFile = [&](const char* name) { return QDir(out_).filePath(QLatin1String(name)); };
    // These files are not trained, but the model folder needs them. feat.params must be in place
    // before its start values are replaced below.
    for (const char* f : {"mdef", "feat.params", "noisedict"}) copy(base + u'/' + QLatin1String(f), outFile(f));
    if (o_.cmnFromRecordings) startMeanFromRecordings(usable, outFile("feat.params"));
    checkCancel();

    step(92, QStringLiteral("Checking the new model"));
    if (!SpeakerModel::isWhole(out_)) throw Failed{QStringLiteral("the training tools left an incomplete model")};
    // Loaded in a child process first: the decoder's library may end the
    // process on a damaged model. A pass is stamped, so the recognisers
    // take the new model without checking it again.
    const ModelVerdict verdict = ModelCheck::run(out_);
    checkCancel();
    if (!verdict.ok)
      throw Failed{QStringLiteral("the adapted speech model could not be loaded (%1)").arg(verdict.why)};
    ModelCheck::stamp(out_);

    if (!SpeakerModel::install(o_.place, out_, &why)) throw Failed{why};
    // The folder now belongs to the installed model; with the name still set, the destructor would
    // remove it.
    out_.clear();
    step(100, QStringLiteral("Done"));
  }

  // A training that did not finish leaves no folder behind.
  ~Training() {
    if (!out_.isEmpty()) QDir(out_).removeRecursively();
  }

 private:
  // A model's parameter files.
  struct Params {
    QString means, variances, mixw, tmat;
  };

  QString work(const QString& name) const { return work_.filePath(name); }

  // bw: the recordings aligned with the model `with`, in parts side by side
  // (one per core, at most 4); returns the folders of the counts gathered
  // (the other tools take them as one comma-separated list).
  QStringList align(const QString& tools, const QString& mdef, const Params& with, int from, int to) {
    // No more parts than utterances, so that none is without work: 8 cores give 4 parts for 20
    // recordings and 3 for 3. The lower bound covers a core count that cannot be found out.
    const int parts = std::clamp(std::min(QThread::idealThreadCount(), utterances_), 1, 4);
    QStringList folders;
    std::vector<Command> commands;
    // Each alignment gets folders of its own (accum1.1, accum2.1), so that the counts of an
    // earlier pass are not added to those of a later one.
    ++alignments_;
    for (int part = 1; part <= parts; ++part) {
      folders << work(QStringLiteral("accum%1.%2").arg(alignments_).arg(part));
      QDir().mkpath(folders.back());
      // All parts get the same file list, and -npart with -part tells each which stretch of it to
      // take. The features are 13 cepstra with their first and second differences, 39 values,
      // which -svspec splits into three streams of 13.
      commands.push_back(
          {tools + QStringLiteral("/bw"),
           {QStringLiteral("-hmmdir"), base_, QStringLiteral("-moddeffn"), mdef, QStringLiteral("-ts2cbfn"),
            QStringLiteral(".ptm."), QStringLiteral("-mixwfn"), with.mixw, QStringLiteral("-meanfn"), with.means,
            QStringLiteral("-varfn"), with.variances, QStringLiteral("-tmatfn"), with.tmat, QStringLiteral("-feat"),
            QStringLiteral("1s_c_d_dd"), QStringLiteral("-svspec"), QStringLiteral("0-12/13-25/26-38"),
            QStringLiteral("-cmn"), QStringLiteral("current"), QStringLiteral("-agc"), QStringLiteral("none"),
            QStringLiteral("-dictfn"), work(QStringLiteral("train.dic")), QStringLiteral("-fdictfn"), noiseDict_,
            QStringLiteral("-ctlfn"), work(QStringLiteral("train.fileids")), QStringLiteral("-lsnfn"),
            work(QStringLiteral("train.transcription")), QStringLiteral("-cepdir"), work(QStringLiteral("feat")),
            QStringLiteral("-cepext"), QStringLiteral("mfc"), QStringLiteral("-npart"), QString::number(parts),
            QStringLiteral("-part"), QString::number(part), QStringLiteral("-accumdir"), folders.back()}});
    }
    // `this->` is needed: the parameter `tools`, a folder, hides the method of that name.
    this->tools(commands, from, to);
    return folders;
  }

  // MLLR: one transform of the means of `of` from the counts in `accum`,
  // the moved means written to `outMeans`.
  void mllr(const QString& tools, const Params& of, const QStringList& accum, const QString& outMeans, int from,
            int to) {
    // One file name serves every call, as the matrix is used up by mllr_transform before the next
    // call writes it.
    const QString matrix = work(QStringLiteral("mllr_matrix"));
    const int mid = (from + to) / 2;
    tool(tools + QStringLiteral("/mllr_solve"),
         {QStringLiteral("-meanfn"), of.means, QStringLiteral("-varfn"), of.variances, QStringLiteral("-outmllrfn"),
          matrix, QStringLiteral("-accumdir"), accum.join(u',')},
         from, mid);
    tool(tools + QStringLiteral("/mllr_transform"),
         {QStringLiteral("-inmeanfn"), of.means, QStringLiteral("-outmeanfn"), outMeans, QStringLiteral("-mllrmat"),
          matrix},
         mid, to);
  }

  // Every step is also a place where a cancel takes effect. The text is kept because tools()
  // repeats it with each progress it reports.
  void step(int percent, const QString& what) {
    checkCancel();
    stepText_ = what;
    emit owner_.progress(percent, what);
  }

  void checkCancel() const {
    if (cancel_) throw Cancelled{};
  }

  void copy(const QString& from, const QString& to) {
    // QFile::copy() does not overwrite, so an existing file has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
      throw Failed{QStringLiteral("cannot write %1 (no permission, or the disk is full)").arg(to)};
  }

  void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    // flush() brings out a full disk here; without it the buffered text might fail only on
    // closing, where nobody would notice.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.flush())
      throw Failed{QStringLiteral("cannot write %1 (the disk may be full)").arg(path)};
  }

  // The sentences whose every word has a pronunciation go into the file
  // list, the transcripts and the training dictionary. Returns their count.
  int writeTranscripts(const std::vector<TrainingSentence>& sentences) {
    QStringList all;
    // Runs parallel to `sentences`: words[i] belongs to sentences[i], also for sentences that are
    // left out later.
    std::vector<QStringList> words;
    for (const TrainingSentence& s : sentences) {
      words.push_back(wordsOf(s.text));
      all << words.back();
    }
    // One list for all sentences, so the dictionary file is read through only once.
    all.removeDuplicates();
    const QHash<QString, QStringList> dict = pronunciations(all);
    QDir().mkpath(work(QStringLiteral("wav")));
    QByteArray ids, transcripts, dicText;
    QSet<QString> used;
    int n = 0;
    for (size_t i = 0; i < sentences.size(); ++i) {
      checkCancel();
      const QStringList& w = words[i];
      // A sentence without words counts as unknown and is skipped like one with a word nobody can
      // pronounce.
      bool known = !w.isEmpty();
      for (const QString& x : w) known = known && dict.contains(x);
      if (!known || !QFileInfo(sentences[i].wavFile).isFile()) continue;
      // Only sentences that are used get a number, so the names run from s0001 to the returned
      // count without gaps. run() and startMeanFromRecordings() rely on this when they go through
      // the files by number.
      const QString id = QStringLiteral("s%1").arg(++n, 4, 10, QLatin1Char('0'));
      copy(sentences[i].wavFile, work(QStringLiteral("wav/") + id + QStringLiteral(".wav")));
      ids += id.toUtf8() + '\n';
      // Gives, for example, "<s> open the door </s> (s0001)". The lines must stay in the order of
      // the file list.
      transcripts += "<s> " + w.join(u' ').toUtf8() + " </s> (" + id.toUtf8() + ")\n";
      for (const QString& x : w) used.insert(x);
    }
    QStringList sorted(used.begin(), used.end());
    sorted.sort();
    for (const QString& x : sorted) {
      const QStringList& prons = dict[x];
      // The first pronunciation stands under the word itself, further ones as word(2), word(3) and
      // so on.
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
    // If the dictionary cannot be opened, every word counts as lacking and goes to Pronunciation
    // below.
    if (f.open(QIODevice::ReadOnly)) {
      while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype blank = line.indexOf(u' ');
        if (blank <= 0) continue;
        QString w = line.left(blank);
        // A further pronunciation such as "read(2)" is gathered under "read", in the order of the
        // file.
        if (w.endsWith(u')')) w.truncate(w.lastIndexOf(u'('));
        if (wanted.contains(w)) out[w] << line.mid(blank + 1).trimmed();
      }
    }
    QStringList lacking;
    for (const QString& w : words)
      if (!out.contains(w)) lacking << w;
    if (!lacking.isEmpty()) {
      // Answers are matched to the words by position. A word with an empty answer stays out of the
      // result, and writeTranscripts() then drops the sentences that use it.
      const QStringList phones = Pronunciation::phonesFor(lacking);
      for (qsizetype i = 0; i < lacking.size() && i < phones.size(); ++i)
        if (!phones[i].isEmpty()) out[lacking[i]] << phones[i];
    }
    return out;
  }

  // Sets feat.params' -cmninit to the mean cepstrum of the `count`
  // recordings' features (sphinx_fe's files: a 32-bit count of the numbers
  // that follow, then 13 floats a frame, in either byte order). Left as it
  // is when the files cannot be read.
  void startMeanFromRecordings(int count, const QString& featParams) {
    constexpr int kCepstra = 13;
    std::vector<double> sum(kCepstra, 0.0);
    long frames = 0;
    for (int i = 1; i <= count; ++i) {
      QFile f(work(QStringLiteral("feat/s%1.mfc").arg(i, 4, 10, QLatin1Char('0'))));
      if (!f.open(QIODevice::ReadOnly)) return;
      const QByteArray data = f.readAll();
      if (data.size() < 4) return;
      // Copied byte by byte, since the data need not be aligned for a 32-bit read.
      const auto word = [&](qsizetype at, bool swap) {
        quint32 v;
        std::memcpy(&v, data.constData() + at, 4);
        return swap ? qbswap(v) : v;
      };
      // The count in the header tells the byte order: two frames make 4 + 2 * 13 * 4 = 108 bytes,
      // so n is 26 and the header must read 26 either as it stands or swapped. Anything else is
      // not a feature file, and feat.params stays as it is.
      const quint32 n = quint32((data.size() - 4) / 4);
      bool swap = false;
      if (word(0, false) != n) {
        if (word(0, true) != n) return;
        swap = true;
      }
      // Whole frames only. The sums run over all recordings, so each frame weighs the same and a
      // long recording counts for more than a short one.
      for (quint32 k = 0; k + kCepstra <= n; k += kCepstra, ++frames)
        for (int c = 0; c < kCepstra; ++c) {
          const quint32 bits = word(4 + qsizetype(k + quint32(c)) * 4, swap);
          float v;
          std::memcpy(&v, &bits, 4);
          sum[size_t(c)] += v;
        }
    }
    if (frames == 0) return;
    QStringList mean;
    for (double s : sum) mean << QString::number(s / double(frames), 'f', 2);
    QFile f(featParams);
    if (!f.open(QIODevice::ReadOnly)) return;
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    f.close();
    // The old line must go, so that only one -cmninit is left; the blank lines at the end go too,
    // so that the new one follows the last setting directly.
    lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("-cmninit")); });
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    // The empty last entry gives the file its closing line break.
    lines << QStringLiteral("-cmninit ") + mean.join(u',') << QString();
    // The copy may have taken over read-only permissions from the shipped file; a new file does
    // not have them.
    QFile::remove(featParams);
    writeText(featParams, lines.join(u'\n').toUtf8());
  }

  struct Command {
    QString program;
    QStringList args;
  };

  // Runs one tool to its end; its share of the progress runs from `from`
  // to `to`.
  void tool(const QString& program, const QStringList& args, int from, int to) { tools({{program, args}}, from, to); }

  // Runs the tools side by side to their ends; their share of the progress
  // runs from `from` to `to` (bw's by the utterances they have done).
  void tools(const std::vector<Command>& commands, int from, int to) {
    checkCancel();
    // Held by pointer, as a QProcess can be neither copied nor moved. When an exception leaves
    // this method, their destructors end the processes still running.
    std::vector<std::unique_ptr<QProcess>> running;
    for (const Command& c : commands) {
      running.push_back(std::make_unique<QProcess>());
      QProcess& p = *running.back();
      // Error messages go into the same log, whose tail is shown when a tool fails.
      p.setProcessChannelMode(QProcess::MergedChannels);
      p.start(c.program, c.args);
      if (!p.waitForStarted(30000))
        throw Failed{QStringLiteral("cannot start %1: %2").arg(QFileInfo(c.program).fileName(), p.errorString())};
    }
    std::vector<QByteArray> logs(commands.size());
    std::vector<int> counted(commands.size(), 0);
    int done = 0;
    for (bool busy = true; busy;) {
      busy = false;
      for (size_t i = 0; i < running.size(); ++i) {
        QProcess& p = *running[i];
        // The wait is shared out: with 4 processes each gets 25 ms, so a round takes about 100 ms
        // and a cancel is noticed soon.
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(100 / int(running.size()))) busy = true;
        // Read after the state was looked at, so the last output of a process that has just ended
        // is still taken in.
        QByteArray more = p.readAll();
        counted[i] += int(more.count("utt>"));
        logs[i] += more;
        // Keeps the newest 64 KiB once a log passes 1 MiB. The count above uses only the new
        // output, so cutting the log does not change it.
        if (logs[i].size() > 1 << 20) logs[i] = logs[i].right(1 << 16);
      }
      // The processes are killed together and only then waited for, so that the waits do not add
      // up while others still work.
      if (cancel_) {
        for (auto& p : running) p->kill();
        for (auto& p : running) p->waitForFinished(5000);
        throw Cancelled{};
      }
      const int now = std::accumulate(counted.begin(), counted.end(), 0);
      // Progress is sent only when the count has changed. From 25 to 80 with 5 of 20 utterances
      // done it is 25 + 55 * 5 / 20 = 38; the cap keeps it from passing `to`.
      if (utterances_ > 0 && now != done) {
        done = now;
        emit owner_.progress(from + (to - from) * std::min(done, utterances_) / utterances_, stepText_);
      }
    }
    // Looked at only when all have ended. The first failure in the order of the commands is the
    // one reported, with the last four lines of its output.
    for (size_t i = 0; i < running.size(); ++i) {
      const QProcess& p = *running[i];
      if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) continue;
      const QString tail = QString::fromLocal8Bit(logs[i].right(600)).trimmed();
      throw Failed{QStringLiteral("%1 failed (exit code %2): %3")
                       .arg(QFileInfo(commands[i].program).fileName())
                       .arg(p.exitCode())
                       .arg(tail.section(u'\n', -4))};
    }
    emit owner_.progress(to, stepText_);
  }

  AdaptationOptions o_;
  // The owner's flag itself, not a copy, so a cancel() from another thread is seen here.
  std::atomic<bool>& cancel_;
  SpeakerAdaptation& owner_;
  QTemporaryDir work_{QDir::tempPath() + QStringLiteral("/kelmori-training-XXXXXX")};
  // The new model's folder while it is unfinished; empty before it is made and once it is
  // installed.
  QString out_;
  QString stepText_;
  QString base_, noiseDict_;
  // Above zero only from the first alignment to the end of the last pass; tools() counts
  // utterances only then, and align() limits its parts by it.
  int utterances_ = 0;
  int alignments_ = 0;
};

}  // namespace

SpeakerAdaptation::SpeakerAdaptation(QObject* parent) : QObject(parent) {}

// The thread works on this object, so it must have ended before the members go; the cancel keeps
// the wait short.
SpeakerAdaptation::~SpeakerAdaptation() {
  cancel();
  if (thread_) {
    thread_->wait();
    delete thread_;
  }
}

// The configured folder wins, then the environment variable, then the usual place of the package.
QString SpeakerAdaptation::toolsFolder(const QString& configured) {
  if (!configured.isEmpty()) return configured;
  const QString env = qEnvironmentVariable("KELMORI_SPHINXTRAIN");
  return env.isEmpty() ? QStringLiteral("/usr/lib/sphinxtrain") : env;
}

// Empty when everything is there, otherwise one sentence naming all that is lacking, so the user
// can install it in one go.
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
  // The last training has cleared running_ but its thread may still be on its way out, so it is
  // waited for before it is deleted.
  if (thread_) {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
  }
  cancel_ = false;
  running_ = true;
  error_.clear();
  // Options and sentences are captured by value, as the caller's may be gone before the thread
  // reads them.
  thread_ = QThread::create([this, options, sentences] { run(options, sentences); });
  thread_->start(QThread::LowPriority);
  return true;
}

// Only sets the flag; the training stops at its next step or round of waiting, and finished()
// follows from there.
void SpeakerAdaptation::cancel() { cancel_ = true; }

// The thread's whole work. The exceptions end here, as none may leave a thread's function.
void SpeakerAdaptation::run(AdaptationOptions options, std::vector<TrainingSentence> sentences) {
  QString error;
  bool ok = false;
  try {
    // Lives inside the try block, so its folders are tidied away before finished() is sent.
    Training t(options, cancel_, *this);
    t.run(sentences);
    ok = true;
  } catch (const Cancelled&) {
  } catch (const Failed& f) {
    error = f.why;
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  }
  // Set before the signal, so that a receiver finds the training ended and its error in place.
  error_ = error;
  running_ = false;
  emit finished(ok, error);
}

}  // namespace agent
