/*
 * Builds a small certificate authority by running the openssl program and derives from it
 * keystores that are fit for signing, unfit for it in different ways, or not keystores at all.
 * make() has to succeed before the other members are of use: it writes the configuration files,
 * creates the CA, and then issues each certificate and packs it. All results are files in one
 * folder, found again by name through path() and keystore(). The helpers report failure by
 * returning false, so a chain of steps stops at the first one that fails. Further helpers sign a
 * document with an external tool and ask pdfsig what it makes of a signature.
 */
#pragma once

// Keys and certificates for the signing tests, made with openssl at run
// time in a private temporary folder: a test CA and PKCS#12 keystores of
// certificates it issued (or self-signed ones), each protected with the PIN
// pin(). P-256 keys keep this fast.
//
//     VySigningTestKeys keys;
//     QVERIFY2(keys.make(), qPrintable(keys.error()));
//     keys.keystore("good")      // a leaf fit for signing, with the CA in its chain

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class VySigningTestKeys
{
public:
    static QByteArray pin() { return "secret"; }

    bool make()
    {
        if (QStandardPaths::findExecutable("openssl").isEmpty())
            return fail("openssl is not installed");
        if (!m_dir.isValid())
            return fail("no temporary folder");
        write("pin.txt", pin());
        // Each section is a set of extensions that a later openssl call picks by name with
        // -extensions. A section can serve several certificates: "good", "expired" and "legacy"
        // all use [leaf].
        write("ext.cnf",
              "[ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,digitalSignature,keyCertSign,cRLSign\n"
              "[leaf]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n"
              "extendedKeyUsage=emailProtection\n"
              "[nousage]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,keyEncipherment\n"
              "[server]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
              "extendedKeyUsage=serverAuth\n"
              "[tsaext]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
              "extendedKeyUsage=critical,timeStamping\n");
        // A time-stamp authority for "openssl ts -reply -config tsa.cnf".
        write("tsa.cnf", "[tsa]\ndefault_tsa = tsa_config\n[tsa_config]\nserial = " + path("tsaserial").toUtf8()
                                 + "\nsigner_cert = " + path("tsa.pem").toUtf8()
                                 + "\nsigner_key = " + path("tsa.key").toUtf8() + "\ncerts = " + path("ca.pem").toUtf8()
                                 + "\ndefault_policy = 1.2.3.4.1\ndigests = sha256\nsigner_digest = sha256\n"
                                   "ess_cert_id_alg = sha256\naccuracy = secs:1\n");
        // The first serial number for the time-stamp authority. Its configuration names this file
        // and the keys by full path, so it can be used from any working directory, unlike the bare
        // names below, which need run()'s.
        write("tsaserial", "01\n");
        // The CA comes first because every issued certificate is signed with ca.key. The keys are
        // left unencrypted so that later commands can read them without asking.
        if (!openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                      "ca.key", "-out", "ca.pem", "-days", "30", "-subj", "/CN=Vy Test CA", "-config", "ext.cnf",
                      "-extensions", "ca"}))
            return false;
        // The first argument names the files, the second the extension section. A lifetime of -1
        // days puts the end date a day before now, so "expired" is out of date from the start.
        // "tsa" gets a key and certificate but no keystore, and garbage.p12 is 600 equal bytes
        // that do not parse as a keystore, though keystore("garbage") finds it.
        return leaf("good", "leaf", "/CN=Jane Signer/O=Vy Test/C=DE", 10)
               && leaf("nousage", "nousage", "/CN=No Usage", 10) && leaf("server", "server", "/CN=Web Server", 10)
               && leaf("expired", "leaf", "/CN=Old Signer", -1) && leaf("legacy", "leaf", "/CN=Legacy Signer", 10, true)
               && leafCertificate("tsa", "tsaext", "/CN=Vy Test TSA") && selfSigned("selfsigned", "/CN=Self Signer")
               && pkcs12("ca", "ca.key", "ca.pem", false) && write("garbage.p12", QByteArray(600, 'x'));
    }

    QString error() const { return m_error; }
    QString path(const QString &p_name) const { return m_dir.filePath(p_name); }
    QString keystore(const QString &p_name) const { return path(p_name + ".p12"); }
    QString caCertificate() const { return path("ca.pem"); }
    // The configuration of the test TSA (its key, certificate and serial).
    QString tsaConfig() const { return path("tsa.cnf"); }

    // Signs p_input into p_output with the keystore p_name through the
    // signing tool p_tool (its PIN on standard input); false when it failed.
    bool signWithTool(const QString &p_tool, const QString &p_input, const QString &p_output,
                      const QString &p_name = QStringLiteral("good"))
    {
        QProcess sign;
        sign.start(p_tool, {"sign_add_pkcs12", "-if", p_input, "-of", p_output, "-sn", "Jane", "-sl", "Here", "-sr",
                            "Test", "-sc", "me", "-ksf", keystore(p_name), "-ksp", "-"});
        // The PIN is sent with a closing NUL byte, one byte more than pin() itself. Closing the
        // channel then lets the tool see the end of its input; QProcess still delivers what was
        // written before.
        sign.write(pin() + '\0');
        sign.closeWriteChannel();
        if (!sign.waitForFinished(20000) || sign.exitStatus() != QProcess::NormalExit || sign.exitCode() != 0)
            return fail("signing failed: " + sign.readAllStandardError());
        return true;
    }

    // What pdfsig reports about p_path, trusting the CA when p_nss (an NSS
    // database) is given; empty when pdfsig is missing.
    static QString pdfsigReport(const QString &p_path, const QString &p_nss = QString())
    {
        if (QStandardPaths::findExecutable("pdfsig").isEmpty())
            return QString();
        QStringList arguments;
        // Takes the result of nssDatabase() as it is, "sql:" prefix included. If that is empty
        // because certutil is missing, the report is made without trust in the CA.
        if (!p_nss.isEmpty())
            arguments << "-nssdir" << p_nss;
        QProcess pdfsig;
        pdfsig.start("pdfsig", arguments << p_path);
        pdfsig.waitForFinished(20000);
        return QString::fromUtf8(pdfsig.readAllStandardOutput());
    }

    // A password-less NSS database trusting the CA (for pdfsig); empty when
    // certutil is missing.
    QString nssDatabase()
    {
        const QString db = path("nss");
        // An earlier call has already made the database, so it is used again. cert9.db is the file
        // NSS keeps certificates in for the "sql:" format.
        if (QFile::exists(db + "/cert9.db"))
            return "sql:" + db;
        if (QStandardPaths::findExecutable("certutil").isEmpty() || !QDir().mkpath(db))
            return QString();
        // The first call creates the database and the second adds the CA, so make() must have
        // written ca.pem by then. The three trust fields stand for TLS, e-mail and code signing,
        // and the C in each makes this a trusted issuer.
        if (!run("certutil", {"-N", "-d", "sql:" + db, "--empty-password"})
            || !run("certutil", {"-A", "-d", "sql:" + db, "-n", "vytestca", "-t", "CT,C,C", "-i", caCertificate()}))
            return QString();
        return "sql:" + db;
    }

private:
    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const QString &p_error)
    {
        m_error = p_error;
        return false;
    }

    bool write(const QString &p_name, const QByteArray &p_bytes)
    {
        // Replaces a file of the same name, and counts as done only when all the bytes were
        // accepted.
        QFile file(path(p_name));
        return file.open(QIODevice::WriteOnly) && file.write(p_bytes) == p_bytes.size();
    }

    bool run(const QString &p_program, const QStringList &p_arguments)
    {
        QProcess process;
        // Bare names such as ca.key in the arguments are resolved in this folder.
        process.setWorkingDirectory(m_dir.path());
        process.start(p_program, p_arguments);
        // Covers a program that did not start, took over 20 seconds, crashed or returned an error
        // code. The message quotes the whole command line; the PIN does not appear in it because
        // openssl gets it through pin.txt.
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return fail(p_program + " " + p_arguments.join(' ') + ": " + process.readAllStandardError());
        return true;
    }

    bool openssl(const QStringList &p_arguments) { return run("openssl", p_arguments); }

    bool pkcs12(const QString &p_name, const QString &p_key, const QString &p_cert, bool p_chain, bool p_legacy = false)
    {
        QStringList args {"pkcs12", "-export", "-inkey",        p_key,      "-in",
                          p_cert,   "-out",    p_name + ".p12", "-passout", "file:pin.txt"};
        if (p_chain)
            args << "-certfile"
                 << "ca.pem";
        // Makes openssl protect the keystore with its older algorithms, for testing readers
        // against such files.
        if (p_legacy)
            args << "-legacy";
        return openssl(args);
    }

    // A key and a certificate the CA issued.
    bool leafCertificate(const QString &p_name, const QString &p_extensions, const QString &p_subject, int p_days = 10)
    {
        // Two steps: the first makes a key and a request, the second has the CA sign it. The
        // extensions are given at the signing step, from ext.cnf, and are not taken from the
        // request.
        return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                        p_name + ".key", "-out", p_name + ".csr", "-subj", p_subject})
               && openssl({"x509", "-req", "-in", p_name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
                           QString::number(++m_serial), "-out", p_name + ".pem", "-days", QString::number(p_days),
                           "-extfile", "ext.cnf", "-extensions", p_extensions});
    }

    bool leaf(const QString &p_name, const QString &p_extensions, const QString &p_subject, int p_days,
              bool p_legacy = false)
    {
        // The keystore also holds the CA certificate, so that a signer can embed the whole chain.
        return leafCertificate(p_name, p_extensions, p_subject, p_days)
               && pkcs12(p_name, p_name + ".key", p_name + ".pem", true, p_legacy);
    }

    bool selfSigned(const QString &p_name, const QString &p_subject)
    {
        return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                        p_name + ".key", "-out", p_name + ".pem", "-days", "10", "-subj", p_subject, "-config",
                        "ext.cnf", "-extensions", "leaf"})
               && pkcs12(p_name, p_name + ".key", p_name + ".pem", false);
    }

    // The folder and everything in it are deleted with this object, so paths handed out are valid
    // only while it lives.
    QTemporaryDir m_dir;
    QString m_error;
    // Raised before each use, so the CA gives no number twice: "good" gets 101, "nousage" 102, and
    // so on up to 106 for "tsa".
    int m_serial = 100;
};
