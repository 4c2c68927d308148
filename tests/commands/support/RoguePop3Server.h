#pragma once
// A misbehaving POP3 server for the mail check's tests: rogue_pop3.py
// (Python, TLS with a self-signed certificate the test trusts through
// cert()) on 127.0.0.1, answering LIST and TOP as the mode says (see the
// script). The server ends with the object.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestHelpers.h"

namespace pop3test {

class RoguePop3Server {
 public:
  explicit RoguePop3Server(const QString& mode) {
    const QString t = dir_.path();
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", t + "/key.pem", "-out",
                   cert()});
    if (!openssl.waitForFinished(120000) || openssl.exitCode() != 0) {
      why_ = QStringLiteral("openssl could not make a certificate");
      return;
    }
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KELMORI_SOURCE_DIR "/tests/commands/support/rogue_pop3.py"),
                                                     cert(), t + "/key.pem", mode});
    if (!proc_.waitForStarted(10000) ||
        !testing_support::pumpUntil([&] { return proc_.canReadLine() || proc_.state() == QProcess::NotRunning; }, 30000)) {
      why_ = QStringLiteral("the server did not start");
      return;
    }
    port_ = static_cast<quint16>(proc_.readLine().trimmed().toUInt());
    if (port_ == 0) why_ = QStringLiteral("the server did not listen");
  }
  ~RoguePop3Server() {
    proc_.kill();
    proc_.waitForFinished(5000);
  }
  bool ok() const { return port_ != 0; }
  QString why() const { return why_; }
  quint16 port() const { return port_; }
  QString cert() const { return dir_.path() + QStringLiteral("/cert.pem"); }

 private:
  QTemporaryDir dir_;
  QProcess proc_;
  quint16 port_ = 0;
  QString why_;
};

}  // namespace pop3test
