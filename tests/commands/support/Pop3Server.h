/*
 * Builds a throwaway mail server in a temporary directory and runs it as a child process. The
 * constructor does all the work in one blocking pass: it makes the certificate, picks a port,
 * fills the maildir, writes the account and configuration files, starts dovecot and waits until
 * the port accepts a connection. A step that fails stores its reason in why_ and returns with ok_
 * still false, so ok() has to be checked before the port is used. The steps share the temporary
 * directory, which cert(), log() and write() build their paths from, and which has to outlast the
 * process.
 */
#pragma once
// A private POP3 server for tests: Debian's dovecot on 127.0.0.1 with its
// own configuration, a self-signed certificate (trust it through
// cert()), one account (the password given) and a maildir with the given
// messages. POP3S only. The server ends with the object; its log (log())
// shows each session's end ("Logged out" = QUIT) and its deletions.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace pop3test {

class Pop3Server {
 public:
  Pop3Server(const QString& user, const QString& password, const QList<QByteArray>& messages) {
    const QString dovecot = QStringLiteral("/usr/sbin/dovecot");
    if (!QFile::exists(dovecot) || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
      why_ = QStringLiteral("dovecot or openssl is not installed");
      return;
    }
    const QString t = dir_.path();
    // Mode 0755 in place of the owner-only mode of a temporary directory, because the mailbox user
    // has to pass through this directory to reach mail/.
    QFile::setPermissions(t, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther);
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                           QStringLiteral("-keyout"), t + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                           cert()});
    // waitForFinished() is also false when openssl never started, so the exit code is looked at
    // only after a real end.
    if (!openssl.waitForFinished(120000) || openssl.exitCode() != 0) {
      why_ = QStringLiteral("openssl could not make a certificate");
      return;
    }
    {
      // Listening on port 0 lets the system choose a free port. The block closes the probe at its
      // end, so dovecot can bind the same number later.
      QTcpServer probe;
      probe.listen(QHostAddress::LocalHost, 0);
      port_ = probe.serverPort();
    }
    // The mailbox belongs to an unprivileged user.
    const passwd* pw = ::getpwnam("nobody");
    const uid_t uid = pw ? pw->pw_uid : ::getuid();
    const gid_t gid = pw ? pw->pw_gid : ::getgid();
    for (const char* sub : {"/mail/new", "/mail/cur", "/mail/tmp", "/run", "/state"}) QDir().mkpath(t + QString::fromLatin1(sub));
    int n = 0;
    for (const QByteArray& m : messages) {
      // The counter goes into both parts of the name, so names stay distinct and in list order:
      // the first message is 1700000000.M0P1.test, the second 1700000001.M1P1.test.
      QFile f(t + QStringLiteral("/mail/new/%1.M%2P1.test").arg(1700000000 + n).arg(n));
      ++n;
      if (f.open(QIODevice::WriteOnly)) f.write(m);
    }
    // One passwd-file line, as in ann:{PLAIN}pw. Colons separate the fields, so neither user nor
    // password may contain a colon or a line break.
    write(QStringLiteral("passwd"), (user + QStringLiteral(":{PLAIN}") + password + u'\n').toUtf8());
    // arg() replaces only numbered places, so the %u in username_format reaches dovecot unchanged.
    // Port 0 turns the plain pop3 listener off.
    const QString conf = QStringLiteral(
                             "base_dir = %1/run\n"
                             "state_dir = %1/state\n"
                             "instance_name = kelmori-pop3-%2\n"
                             "log_path = %1/dovecot.log\n"
                             "protocols = pop3\n"
                             "listen = 127.0.0.1\n"
                             "ssl = required\n"
                             "ssl_cert = <%1/cert.pem\n"
                             "ssl_key = <%1/key.pem\n"
                             "auth_mechanisms = plain login\n"
                             "first_valid_uid = 1\n"
                             "mail_location = maildir:%1/mail\n"
                             "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/passwd\n}\n"
                             "userdb {\n  driver = static\n  args = uid=%3 gid=%4 home=%1/mail\n}\n"
                             "service pop3-login {\n  inet_listener pop3 {\n    port = 0\n  }\n"
                             "  inet_listener pop3s {\n    port = %2\n    ssl = yes\n  }\n}\n"
                             "service anvil {\n  chroot =\n}\n")
                             .arg(t)
                             .arg(port_)
                             .arg(uid)
                             .arg(gid);
    write(QStringLiteral("dovecot.conf"), conf.toUtf8());
    // Runs after the messages are written, so that -R covers them too.
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid).arg(gid), t + QStringLiteral("/mail")});
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    // -F keeps dovecot in the foreground, so proc_ is the server itself and state() and
    // terminate() act on it.
    proc_.start(dovecot, {QStringLiteral("-F"), QStringLiteral("-c"), t + QStringLiteral("/dovecot.conf")});
    if (!proc_.waitForStarted(20000)) {
      why_ = QStringLiteral("dovecot did not start");
      return;
    }
    // At most 300 rounds of 200 ms connecting and 100 ms pause, about 90 seconds. A server that
    // has already exited ends the wait early.
    for (int i = 0; i < 300; ++i) {
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, port_);
      if (s.waitForConnected(200)) {
        ok_ = true;
        return;
      }
      if (proc_.state() == QProcess::NotRunning) break;
      QThread::msleep(100);
    }
    why_ = QStringLiteral("dovecot did not listen: ") + QString::fromLocal8Bit(proc_.readAll()) + log();
  }
  // Asks for a normal end first and kills after ten seconds. This runs before the members are
  // destroyed, so the files are still there while dovecot shuts down.
  ~Pop3Server() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.terminate();
      if (!proc_.waitForFinished(10000)) proc_.kill();
      proc_.waitForFinished(5000);
    }
  }
  bool ok() const { return ok_; }
  QString why() const { return why_; }
  // Set before dovecot starts, so a nonzero port does not mean that the server runs; ok() tells
  // that.
  quint16 port() const { return port_; }
  QString cert() const { return dir_.path() + QStringLiteral("/cert.pem"); }
  // Reads the file anew on each call, so a later call also sees later sessions. Without a readable
  // log the result is an empty string.
  QString log() const {
    QFile f(dir_.path() + QStringLiteral("/dovecot.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  void write(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.path() + u'/' + name);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
  // Declared before proc_ and therefore destroyed after it.
  QTemporaryDir dir_;
  QProcess proc_;
  quint16 port_ = 0;
  bool ok_ = false;
  QString why_;
};

}  // namespace pop3test
