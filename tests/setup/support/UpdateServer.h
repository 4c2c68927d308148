#pragma once
// A real update server for the updater's tests: certificates made by openssl
// (a test authority, a server certificate for 127.0.0.1 and a second,
// unrelated authority), an Ed25519 signing key made by openssl, and
// Python's web server over TLS (or plain HTTP) on 127.0.0.1 serving a
// folder that the test fills with "update/version.ini", its signature and
// the package.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "TestHelpers.h"

namespace update_test {

inline bool run(const QString& program, const QStringList& args, const QString& dir) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(u' ')), p.readAll().constData());
    return false;
  }
  return true;
}

// Keys and certificates, made once per test program.
class Keys {
 public:
  Keys() {
    const QString d = dir_.path();
    const QString o = QStringLiteral("openssl");
    ok_ = run(o, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  "ca.key", "-out", "ca.pem", "-days", "3", "-subj", "/CN=kelmori test authority"}, d) &&
          run(o, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  "other.key", "-out", "other.pem", "-days", "3", "-subj", "/CN=someone else"}, d) &&
          run(o, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}, d);
    testing_support::writeAll(d + "/san.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ok_ = ok_ && run(o, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                         "-out", "server.pem", "-days", "3", "-extfile", "san.ext"}, d) &&
          run(o, {"genpkey", "-algorithm", "ed25519", "-out", "sign.pem"}, d) &&
          run(o, {"pkey", "-in", "sign.pem", "-pubout", "-outform", "DER", "-out", "sign.pub.der"}, d) &&
          run(o, {"genpkey", "-algorithm", "ed25519", "-out", "stranger.pem"}, d);
  }
  bool ok() const { return ok_; }
  QString file(const QString& name) const { return dir_.path() + u'/' + name; }
  // The signing key's public half as kelmori's setting holds it: the raw 32
  // bytes in base64.
  QString publicKey() const { return QString::fromLatin1(testing_support::readAll(file("sign.pub.der")).right(32).toBase64()); }

  // A detached signature of bytes in base64, made by openssl.
  QByteArray sign(const QByteArray& bytes, const QString& key = QStringLiteral("sign.pem")) const {
    testing_support::writeAll(file("msg.bin"), bytes);
    QFile::remove(file("msg.sig"));
    if (!run(QStringLiteral("openssl"), {"pkeyutl", "-sign", "-inkey", key, "-rawin", "-in", "msg.bin", "-out", "msg.sig"},
             dir_.path()))
      return {};
    return testing_support::readAll(file("msg.sig")).toBase64() + "\n";
  }

 private:
  QTemporaryDir dir_;
  bool ok_ = false;
};

// One server on 127.0.0.1.
class Server {
 public:
  // tls: serve over TLS with the test authority's server certificate.
  Server(const Keys& keys, bool tls) {
    QDir().mkpath(root() + "/update");
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(KELMORI_SOURCE_DIR "/tests/setup/support/serve.py"), root(), log(),
                 tls ? keys.file("server.pem") : QStringLiteral("-"), tls ? keys.file("server.key") : QStringLiteral("-")});
    if (!proc_.waitForStarted(10000)) return;
    if (!testing_support::pumpUntil([&] { return proc_.canReadLine() || proc_.state() == QProcess::NotRunning; }, 30000))
      return;
    port_ = proc_.readLine().trimmed().toInt();
    base_ = QStringLiteral("%1://127.0.0.1:%2").arg(tls ? "https" : "http").arg(port_);
  }
  ~Server() {
    proc_.kill();
    proc_.waitForFinished(5000);
  }
  bool ok() const { return port_ > 0; }
  // The server's base address.
  const QString& base() const { return base_; }
  QString root() const { return dir_.path() + QStringLiteral("/www"); }
  QString log() const { return dir_.path() + QStringLiteral("/requests.log"); }
  QStringList requests() const {
    return QString::fromUtf8(testing_support::readAll(log())).split(u'\n', Qt::SkipEmptyParts);
  }
  void put(const QString& path, const QByteArray& bytes) const { testing_support::writeAll(root() + u'/' + path, bytes); }

 private:
  QTemporaryDir dir_;
  QProcess proc_;
  int port_ = 0;
  QString base_;
};

}  // namespace update_test
