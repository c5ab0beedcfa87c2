#include "platform/ProgramDir.h"
#include "player/CertificateStore.h"
#include "player/CertificateTrust.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace CertificateTrust;

namespace {
QByteArray sha(const QByteArray &der) { return QCryptographicHash::hash(der, QCryptographicHash::Sha256); }
QByteArray pem(const QByteArray &der)
{
    return "-----BEGIN CERTIFICATE-----\n" + der.toBase64() + "\n-----END CERTIFICATE-----\n";
}
const QByteArray A = sha("a"), B = sha("b");
const QString AText = fingerprintText(A);
} // namespace

class TstCertificateTrust : public QObject {
    Q_OBJECT
private slots:
    void hostOf_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::newRow("name") << "https://cam.example.com/live.m3u8"
                              << "cam.example.com";
        QTest::newRow("port 443 is left out") << "https://cam.example.com:443/x"
                                              << "cam.example.com";
        QTest::newRow("another port is named") << "https://127.0.0.1:8443/x"
                                               << "127.0.0.1:8443";
        QTest::newRow("capitals, a password") << "https://kijker:Geheim@CAM.Example.COM/x"
                                              << "cam.example.com";
        QTest::newRow("IPv6") << "https://[::1]:8443/x"
                              << "[::1]:8443";
    }
    void hostOf()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QCOMPARE(CertificateTrust::hostOf(QUrl(url)), host);
    }

    void trusts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("trusted");
        const QByteArray line = "127.0.0.1:8443 " + AText.toLatin1() + "\n";
        QTest::newRow("its line") << line << "127.0.0.1:8443" << true;
        QTest::newRow("without colons, small letters, spaces around") << "  127.0.0.1:8443\t" + A.toHex() + "  \n"
                                                                      << "127.0.0.1:8443" << true;
        QTest::newRow("no end of line, after a Windows line")
            << "x 00\r\n127.0.0.1:8443 " + AText.toLatin1() << "127.0.0.1:8443" << true;
        QTest::newRow("the same host on another port") << line << "127.0.0.1:8444" << false;
        QTest::newRow("another certificate of the host")
            << "127.0.0.1:8443 " + fingerprintText(B).toLatin1() << "127.0.0.1:8443" << false;
        QTest::newRow("commented out") << "# " + line << "127.0.0.1:8443" << false;
        QTest::newRow("a fingerprint one digit short")
            << "127.0.0.1:8443 " + A.toHex().chopped(1) << "127.0.0.1:8443" << false;
        QTest::newRow("a third word") << "127.0.0.1:8443 " + A.toHex() + " ja"
                                      << "127.0.0.1:8443" << false;
    }
    void trusts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, host);
        QFETCH(bool, trusted);
        QCOMPARE(TrustList::parse(file).trusts(host, A), trusted);
    }

    void trust_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // trusting B for "cam"
        const QByteArray b = "cam " + fingerprintText(B).toLatin1() + "\n";
        QTest::newRow("first line") << QByteArray() << b;
        QTest::newRow("a changed certificate replaces the host's lines, in place")
            << "# mijn camera\ncam " + A.toHex() + "\nandere " + A.toHex() + "\nCAM " + A.toHex() + "\n"
            << "# mijn camera\n" + b + "andere " + A.toHex() + "\n";
        QTest::newRow("unreadable lines are kept") << QByteArray("wat is dit\n") << "wat is dit\n" + b;
    }
    void trust()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        TrustList list = TrustList::parse(before);
        list.trust(QStringLiteral("cam"), B);
        QCOMPARE(list.text(), after);
        QVERIFY(list.trusts(QStringLiteral("cam"), B));
        QVERIFY(!list.trusts(QStringLiteral("cam"), A));
    }

    void engineBundle_keepsOnlyListedCertificates()
    {
        const TrustList list = TrustList::parse("cam " + A.toHex() + "\n");
        const QByteArray system = pem("system");
        const QByteArray bundle = CertificateTrust::engineBundle(system, system + pem("a") + pem("b"), pem("a"), list);
        QCOMPARE(pemCertificates(bundle).size(), 2); // the system's, then "a" once; "b" is not listed
        QCOMPARE(fingerprintOfPem(pemCertificates(bundle).at(0)), sha("system"));
        QCOMPARE(fingerprintOfPem(pemCertificates(bundle).at(1)), A);
        // The line withdrawn: the bundle is the system's store again.
        QCOMPARE(pemCertificates(CertificateTrust::engineBundle(system, bundle, {}, TrustList())).size(), 1);
    }

    void hlsHosts_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QStringList>("hosts");
        const QByteArray media = "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.example/k\"\n#EXTINF:1,\n"
                                 "https://b.example:8443/1.ts\n#EXTINF:1,\nhttps://B.example:8443/2.ts\n"
                                 "#EXTINF:1,\nhttp://c.example/3.ts\n#EXTINF:1,\n4.ts\n";
        QTest::newRow("segments and a key elsewhere")
            << media << "https://a.example/live.m3u8" << true << QStringList{"keys.example", "b.example:8443"};
        QTest::newRow("over http, its own host too")
            << QByteArray("#EXTM3U\n#EXTINF:1,\nhttps://a.example/1.ts\n") << "http://a.example/live.m3u8" << true
            << QStringList{"a.example"};
        QTest::newRow("relative and its own host are not asked again")
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhd/live.m3u8\nhttps://a.example/sd.m3u8\n")
            << "https://a.example/master.m3u8" << true << QStringList();
        QTest::newRow("a cut last line is left out")
            << QByteArray("#EXTM3U\n#EXTINF:1,\nhttps://b.example/1.ts\nhttps://c.exa") << "https://a.example/x.m3u8"
            << false << QStringList{"b.example"};
        QByteArray many = "#EXTM3U\n";
        for (int i = 0; i < 9; ++i)
            many += "https://h" + QByteArray::number(i) + ".example/1.ts\n";
        QTest::newRow("a bounded number") << many << "https://a.example/x.m3u8" << true
                                          << QStringList{"h0.example", "h1.example", "h2.example", "h3.example"};
    }
    void hlsHosts()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, playlist);
        QFETCH(bool, whole);
        QFETCH(QStringList, hosts);
        QCOMPARE(CertificateTrust::hlsHosts(head, QUrl(playlist), whole), hosts);
    }

    void trust_writesPrivateFiles()
    {
        QTemporaryDir dir;
        const auto programDir = ProgramDir::seam.standIn({dir.path()});
        QFile store(dir.filePath(QStringLiteral("store.pem")));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write(pem("system"));
        store.close();
        const auto systemStore = CertificateStore::systemStoreSeam.standIn(store.fileName());
        QCOMPARE(CertificateStore::engineAuthorities(), store.fileName()); // nothing trusted yet

        const QList<QSslCertificate> certificate = QSslCertificate::fromPath(
            QStringLiteral(KIJKRAAM_SOURCE_DIR "/tests/unit/data/self-signed.pem"));
        QCOMPARE(certificate.size(), 1);
        QVERIFY(CertificateStore::trust(QStringLiteral("cam:8443"), certificate.first()));
        for (const QString &path : {CertificateStore::trustFilePath(), CertificateStore::bundlePath()}) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
        QCOMPARE(CertificateStore::engineAuthorities(), CertificateStore::bundlePath());

        // Withdrawn by deleting the line: the decoder is back on the system's store.
        QFile::remove(CertificateStore::trustFilePath());
        QCOMPARE(CertificateStore::engineAuthorities(), store.fileName());
        QVERIFY(!QFile::exists(CertificateStore::bundlePath()));
    }
};

QTEST_GUILESS_MAIN(TstCertificateTrust)
#include "tst_certificatetrust.moc"
