// Passwords taken out of every address in a text, and the Dutch reasons
// made from the engine's and the network's words.
#include "platform/Redaction.h"
#include "player/StatusReasons.h"

#include <QNetworkReply>
#include <QtTest>

using StatusReasons::Cause;
Q_DECLARE_METATYPE(Cause)

class TstRedactionReasons : public QObject {
    Q_OBJECT
private slots:
    void redact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        auto row = [](const char *name, const char *text, const char *shown) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(shown);
        };
        row("http", "http://kijker:Geheim123@127.0.0.1:8080/kanaal.ts", "http://kijker@127.0.0.1:8080/kanaal.ts");
        row("https, no path", "https://kijker:Geheim123@tv.example", "https://kijker@tv.example");
        row("rtsp, letter case of the scheme", "RTSP://admin:x@cam:554/live", "RTSP://admin@cam:554/live");
        row("rtmp with a query", "rtmp://u:p@h/app?key=1", "rtmp://u@h/app?key=1");
        row("mms", "mms://u:p@wm/live", "mms://u@wm/live");
        row("mmsh", "mmsh://u:p@wm/live", "mmsh://u@wm/live");
        row("an '@' in the password", "http://u:a@b@h/x", "http://u@h/x");
        row("percent-encoded password", "http://u:p%40ss@h/x", "http://u@h/x");
        row("no user name", "http://:Geheim@h/", "http://@h/");
        row("user name alone stays", "rtsp://kijker@cam/live", "rtsp://kijker@cam/live");
        row("no user info: an '@' in the path stays", "http://h/a:b@c", "http://h/a:b@c");
        row("engine message, sentence end", "ffmpeg: Failed to open http://kijker:Geheim123@127.0.0.1:1/kanaal.ts.",
            "ffmpeg: Failed to open http://kijker@127.0.0.1:1/kanaal.ts.");
        row("quoted, twice in a line", "Cannot open 'rtsp://a:b@c/x' nor \"mms://d:e@f\"",
            "Cannot open 'rtsp://a@c/x' nor \"mms://d@f\"");
        row("playlist text", "<REF HREF=\"mmsh://a:b@wm/live\"/>\r\nRef1=http://c:d@wm/live\r\n",
            "<REF HREF=\"mmsh://a@wm/live\"/>\r\nRef1=http://c@wm/live\r\n");
        row("inside another address, percent-encoded", "http://p/?u=rtsp%3A%2F%2Fkijker%3AGeheim%40cam%2Flive",
            "http://p/?u=rtsp%3A%2F%2Fkijker%40cam%2Flive");
        row("IPv6 host", "rtsp://u:p@[::1]:554/cam", "rtsp://u@[::1]:554/cam");
        row("mail address, no scheme", "kijker@example.com: 10:00", "kijker@example.com: 10:00");
    }
    void redact()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Redaction::redact(text), shown);
    }

    void engineReasons_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        const QString cam = QStringLiteral("rtsp://kijker:fout@127.0.0.1:8554/cam");
        QTest::newRow("RTSP 401, then 'unrecognized'")
            << QStringList{"ffmpeg: rtsp: method DESCRIBE failed: 401 Unauthorized",
                           "cplayer: Failed to recognize file format.", "unrecognized file format"}
            << cam << "naam of wachtwoord onjuist";
        QTest::newRow("HTTP 404") << QStringList{"ffmpeg: http: HTTP error 404 Not Found", "loading failed"}
                                  << "http://h/x"
                                  << "niet gevonden op de server (HTTP 404)";
        QTest::newRow("HTTP 403") << QStringList{"ffmpeg: Server returned 403 Forbidden (access denied)"}
                                  << "http://h/x"
                                  << "de server weigert de toegang (HTTP 403)";
        QTest::newRow("HTTP 503") << QStringList{"ffmpeg: http: HTTP error 503 Service Unavailable"} << "http://h/x"
                                  << "fout in de server (HTTP 503)";
        QTest::newRow("HTTP 5XX") << QStringList{"Server returned 5XX Server Error reply"} << "http://h/x"
                                  << "fout in de server (HTTP 5xx)";
        QTest::newRow("HTTP 410") << QStringList{"HTTP error 410 Gone"} << "http://h/x"
                                  << "de server weigert het verzoek (HTTP 410)";
        QTest::newRow("refused, port number holding 404")
            << QStringList{"ffmpeg: tcp: Connection to tcp://127.0.0.1:40404?timeout=0 failed: Connection refused",
                           "avformat_open_input() failed", "loading failed"}
            << "rtsp://127.0.0.1:40404/cam"
            << "verbinding geweigerd";
        QTest::newRow("unknown host, named by the engine")
            << QStringList{"ffmpeg: tcp: Failed to resolve hostname nergens.invalid: Name or service not known"}
            << "rtsp://u:p@nergens.invalid/cam"
            << "onbekende servernaam: nergens.invalid";
        QTest::newRow("timed out")
            << QStringList{"ffmpeg: tcp: Connection to tcp://10.0.0.1:554 failed: Connection timed out"}
            << "rtsp://10.0.0.1/cam"
            << "geen antwoord van de server (time-out)";
        QTest::newRow("file not found")
            << QStringList{"cplayer: Cannot open file '/tmp/weg.wmv': No such file or directory", "loading failed"}
            << "/tmp/weg.wmv"
            << "bestand niet gevonden";
        QTest::newRow("not a stream") << QStringList{"cplayer: Failed to recognize file format.",
                                                     "unrecognized file format"}
                                      << "http://h/page.html"
                                      << "geen stream die dit programma kan afspelen";
        QTest::newRow("certificate, host from the address")
            << QStringList{"ffmpeg: tls: The certificate is NOT trusted."} << "https://u:p@cam.local/x"
            << "Certificaat niet vertrouwd: cam.local";
        QTest::newRow("nothing known") << QStringList{"loading failed"} << "mms://h/x"
                                       << "onbekende fout";
    }
    void engineReasons()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, address);
        QFETCH(QString, reason);
        const QString got = StatusReasons::fromEngine(lines, address);
        QCOMPARE(StatusReasons::shownPart(got), reason);
        // The engine's own words follow for the tooltip.
        QCOMPARE(StatusReasons::detailPart(got), lines.join(u'\n'));
    }

    void networkReasons_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("reason");
        QTest::newRow("404") << int(QNetworkReply::ContentNotFoundError) << 404 << "HTTP 404 Not Found"
                             << "niet gevonden op de server (HTTP 404)";
        QTest::newRow("401") << int(QNetworkReply::AuthenticationRequiredError) << 401 << "HTTP 401 Unauthorized"
                             << "naam of wachtwoord onjuist";
        QTest::newRow("500") << int(QNetworkReply::InternalServerError) << 500 << "HTTP 500"
                             << "fout in de server (HTTP 500)";
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0 << "Connection refused"
                                 << "verbinding geweigerd";
        QTest::newRow("unknown host") << int(QNetworkReply::HostNotFoundError) << 0 << "Host nergens.invalid not found"
                                      << "onbekende servernaam: nergens.invalid";
        QTest::newRow("transfer time-out") << int(QNetworkReply::OperationCanceledError) << 0 << "Operation canceled"
                                           << "geen antwoord van de server (time-out)";
        QTest::newRow("certificate") << int(QNetworkReply::SslHandshakeFailedError) << 0
                                     << "The certificate is self-signed, and untrusted"
                                     << "Certificaat niet vertrouwd: nergens.invalid";
        QTest::newRow("redirect to a local file")
            << int(QNetworkReply::ProtocolUnknownError) << 0 << "Onbekend protocol gespecificeerd"
            << "de server verwijst door naar een adres dat niet gevolgd wordt";
        QTest::newRow("gzip that does not unpack")
            << int(QNetworkReply::ProtocolFailure) << 0 << "Decompression failed: incorrect header check"
            << "de server stuurde ingepakte gegevens die niet uit te pakken zijn";
    }
    void networkReasons()
    {
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, reason);
        const QString got = StatusReasons::fromNetwork(error, status, QStringLiteral("nergens.invalid"), said);
        QCOMPARE(StatusReasons::shownPart(got), reason);
        QCOMPARE(StatusReasons::detailPart(got), said);
    }
};

QTEST_GUILESS_MAIN(TstRedactionReasons)
#include "tst_redactionreasons.moc"
