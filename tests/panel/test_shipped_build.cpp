// The program that ./scripts/run builds carries no seam that drives its
// windows from outside: its build is configured here exactly as the script
// configures it, and the Control Panel's script seam and the window walk seam
// must be compiled out of it (while this test build, made with the seams, has
// them compiled in).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The compile command of one source file in a build folder's
// compile_commands.json; empty when the file is not there.
QString compileCommand(const QString& buildDir, const QString& sourceEnding) {
  QFile f(buildDir + QStringLiteral("/compile_commands.json"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array()) {
    const QJsonObject o = v.toObject();
    if (o.value(QStringLiteral("file")).toString().endsWith(sourceEnding))
      return o.value(QStringLiteral("command")).toString();
  }
  return {};
}

// The arguments ./scripts/run gives cmake to configure the shipped build,
// with its build folder replaced by buildDir.
QStringList shippedConfigureArguments(const QString& buildDir) {
  QFile f(QStringLiteral(KELMORI_SOURCE_DIR "/scripts/run"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression line(QStringLiteral(R"(^cmake -S \. -B build/app (.*)$)"),
                                       QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = line.match(QString::fromUtf8(f.readAll()));
  if (!m.hasMatch()) return {};
  QStringList args{QStringLiteral("-S"), QStringLiteral(KELMORI_SOURCE_DIR), QStringLiteral("-B"), buildDir};
  for (const QString& word : m.captured(1).split(u' ', Qt::SkipEmptyParts)) {
    if (word.startsWith(u'>')) break;               // the output redirection
    if (word.contains(QStringLiteral("${"))) continue;  // the optional compiler cache
    args << word;
  }
  return args;
}

TEST(ShippedBuild, TheControlPanelScriptSeamIsCompiledOut) {
  QTemporaryDir build;
  const QStringList args = shippedConfigureArguments(build.path());
  ASSERT_FALSE(args.isEmpty()) << "./scripts/run no longer configures build/app with one cmake line";
  QProcess cmake;
  cmake.setProcessChannelMode(QProcess::MergedChannels);
  cmake.setWorkingDirectory(QStringLiteral(KELMORI_SOURCE_DIR));
  cmake.start(QStringLiteral("cmake"), args);
  ASSERT_TRUE(cmake.waitForFinished(300000));
  ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();

  for (const QString seam : {QStringLiteral("src/panel/PanelScript.cpp"), QStringLiteral("src/core/FormWalk.cpp")}) {
    SCOPED_TRACE(seam.toStdString());
    const QString shipped = compileCommand(build.path(), seam);
    ASSERT_FALSE(shipped.isEmpty()) << "the shipped build does not compile " << seam.toStdString();
    EXPECT_FALSE(shipped.contains(QStringLiteral("KELMORI_TEST_SEAMS"))) << shipped.toStdString();

    // The same check sees the seam where it is built: this test build.
    if (KELMORI_TEST_SEAMS_BUILT) {
      const QString here = compileCommand(QDir(QStringLiteral(KELMORI_TEST_BIN_DIR "/..")).absolutePath(), seam);
      EXPECT_TRUE(here.contains(QStringLiteral("KELMORI_TEST_SEAMS=1"))) << here.toStdString();
    }
  }
}

}  // namespace
