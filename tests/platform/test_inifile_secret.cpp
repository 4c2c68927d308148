// A settings file that receives a secret is never readable by others, not
// even for a moment: a real writer process is traced (strace) through its
// first secret write into a shipped 0644 file, and every mode it gives the
// file or its temporary file is checked.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "TestHelpers.h"
#include "platform/IniFile.h"

namespace {

struct ModeChange {
  QString path;  // the file whose mode was set or created
  unsigned mode;
  QString call;  // the traced line
};

struct Trace {
  std::vector<ModeChange> modes;
  bool renamedOntoTarget = false;
};

// Reads what strace saw of file creation, mode changes and renames of files
// in folder.
Trace readTrace(const QString& log, const QString& folder) {
  Trace t;
  QFile f(log);
  if (!f.open(QIODevice::ReadOnly)) return t;
  const QString text = QString::fromUtf8(f.readAll());
  static const QRegularExpression openCall(
      QStringLiteral(R"re(open(?:at)?\((?:AT_FDCWD, )?"([^"]+)", ([A-Z_|]+)(?:, (0[0-7]+))?\)\s*=\s*(\d+))re"));
  static const QRegularExpression fchmodCall(QStringLiteral(R"re(fchmod\((\d+), (0[0-7]+)\)\s*=\s*0)re"));
  static const QRegularExpression chmodCall(
      QStringLiteral(R"re((?:fchmodat|chmod)\((?:AT_FDCWD, )?"([^"]+)", (0[0-7]+)[^)]*\)\s*=\s*0)re"));
  static const QRegularExpression renameCall(QStringLiteral(R"re(rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)")re"));
  QHash<int, QString> fds;
  for (const QString& line : text.split(u'\n')) {
    if (auto m = openCall.match(line); m.hasMatch()) {
      fds.insert(m.captured(4).toInt(), m.captured(1));
      if (m.captured(2).contains(QStringLiteral("O_CREAT")) && m.captured(1).startsWith(folder))
        t.modes.push_back({m.captured(1), m.captured(3).toUInt(nullptr, 8), line});
    } else if (auto m = fchmodCall.match(line); m.hasMatch()) {
      const QString path = fds.value(m.captured(1).toInt());
      if (path.startsWith(folder)) t.modes.push_back({path, m.captured(2).toUInt(nullptr, 8), line});
    } else if (auto m = chmodCall.match(line); m.hasMatch()) {
      if (m.captured(1).startsWith(folder)) t.modes.push_back({m.captured(1), m.captured(2).toUInt(nullptr, 8), line});
    } else if (auto m = renameCall.match(line); m.hasMatch()) {
      if (m.captured(2) == folder + QStringLiteral("/kelmori.ini")) t.renamedOntoTarget = true;
    }
  }
  return t;
}

struct SecretCase {
  const char* flag;
  bool othersMayRead;  // what the traced modes and the final mode show
};

class SecretWrite : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretWrite, ModesSeenDuringTheFirstWriteIntoAShippedFile) {
  const SecretCase& c = GetParam();
  const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
  ASSERT_FALSE(strace.isEmpty()) << "strace is needed (scripts/deps.sh test)";
  QTemporaryDir dir;
  const QString folder = dir.path();
  const QString ini = folder + QStringLiteral("/kelmori.ini");
  // The shipped settings file: readable by everyone.
  testing_support::writeAll(ini, "[Setup]\r\nName=Someone\r\npoppassword=\r\n");
  ::chmod(QFile::encodeName(ini).constData(), 0644);

  const QString log = folder + QStringLiteral("/trace.log");
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The leak checker cannot run under a tracer.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  p.setProcessEnvironment(env);
  p.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                   QStringLiteral("trace=open,openat,fchmod,chmod,fchmodat,rename,renameat,renameat2"),
                   QStringLiteral(KELMORI_TEST_BIN_DIR "/ini_writer"), QString::fromLatin1(c.flag), ini,
                   QStringLiteral("poppassword"), QStringLiteral("scrambled-secret")});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0);

  const Trace t = readTrace(log, folder);
  EXPECT_TRUE(t.renamedOntoTarget) << "the file was not replaced through a temporary file";
  ASSERT_FALSE(t.modes.empty()) << "the trace shows no file created";
  bool othersCouldRead = false;
  for (const ModeChange& m : t.modes) {
    if (m.mode & 077) othersCouldRead = true;
    if (!c.othersMayRead) {
      EXPECT_EQ(m.mode & 077, 0u) << m.call.toStdString();
    }
  }
  EXPECT_EQ(othersCouldRead, c.othersMayRead);

  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, c.othersMayRead ? 0644u : 0600u);
  platform::IniFile::clearCache();
  EXPECT_EQ(platform::IniFile(ini).read(QStringLiteral("Setup"), QStringLiteral("poppassword")),
            QStringLiteral("scrambled-secret"));
  EXPECT_EQ(platform::IniFile(ini).read(QStringLiteral("Setup"), QStringLiteral("Name")), QStringLiteral("Someone"));
}

// An ordinary write keeps the shipped mode (and shows that the trace sees a
// widening when there is one); a secret write never widens.
INSTANTIATE_TEST_SUITE_P(Writes, SecretWrite,
                         ::testing::Values(SecretCase{"--secret", false}, SecretCase{"--plain", true}));

}  // namespace
