// Real players against the demo server's live streams and its fault
// switches: the program survives, says what went wrong, keeps its event
// loop answering, and plays again once the stream is back. Servers that
// refuse a password, addresses that lead nowhere: the status says why in
// Dutch, and no password reaches the status, its tooltip or any log line.
#include "DemoServer.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "player/Redaction.h"
#include "player/SessionClock.h"
#include "player/WindowsMediaPlayer.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QSignalSpy>

namespace {
// Measures the longest pause of the event loop while it runs.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        m_clock.start();
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = qMax(m_longest, m_clock.restart());
        });
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Every log line of the program, engine's included, after the program's own
// redaction (which stands in front of this handler, as in the program).
QStringList g_logged;
QtMessageHandler g_next = nullptr;
void keepLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_logged << text;
    if (type != QtDebugMsg)
        g_next(type, context, text);
}

QList<int> statesOf(const QSignalSpy &spy)
{
    QList<int> list;
    for (const auto &s : spy)
        list << s.first().toInt();
    return list;
}
} // namespace

class TestFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<DemoServer> m_server;
    TestServers m_servers;
    std::unique_ptr<QWidget> m_window;
    WindowsMediaPlayer *m_players[2] = {};

private slots:
    void initTestCase()
    {
        // A stall shows sooner than in the program (restored in cleanupTestCase).
        SessionTiming timing;
        timing.stallTimeoutMs = 6000;
        SessionTiming::setForPlayers(timing);
        QLoggingCategory::setFilterRules(QStringLiteral("kijkraam.*.debug=true"));
        g_next = qInstallMessageHandler(keepLine);
        Redaction::installLogFilter();
        m_server = std::make_unique<DemoServer>(
            QStringList{QStringLiteral("--slots"), QStringLiteral("1"), QStringLiteral("--size"), QStringLiteral("320x180")});
        QVERIFY(m_server->isRunning());
        m_window = std::make_unique<QWidget>();
        m_window->resize(640, 260);
        auto *layout = new QHBoxLayout(m_window.get());
        for (auto *&p : m_players) {
            p = new WindowsMediaPlayer(m_window.get());
            layout->addWidget(p);
        }
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_server.reset();
        m_servers.stopAll();
        SessionTiming::setForPlayers(SessionTiming());
        QLoggingCategory::setFilterRules(QString());
    }
    void init() { m_server->setFault(QStringLiteral("/"), QStringLiteral("ok")); }

    void builtInPlaylist_playsInTwoViewersAtOnce()
    {
        for (auto *p : m_players)
            p->setURL(m_server->url(QStringLiteral("/kwa/KR5/KR1.asx")));
        for (auto *p : m_players)
            QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 30000);
    }

    void stalledStream_reconnectsAndPlaysAgain()
    {
        WindowsMediaPlayer *p = m_players[0];
        p->setURL(m_server->url(QStringLiteral("/kwa/KR5/KR1.asx")));
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 30000);
        QSignalSpy states(p, &WindowsMediaPlayer::playStateChanged);
        LoopWatch watch;
        QVERIFY(m_server->setFault(QStringLiteral("/live/1/"), QStringLiteral("stall")));
        QTRY_VERIFY2_WITH_TIMEOUT(statesOf(states).contains(WindowsMediaPlayer::Reconnecting),
                                  qPrintable(p->statusText()), 40000);
        QVERIFY2(p->statusText().startsWith(QStringLiteral("Verbinding verbroken")), qPrintable(p->statusText()));
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QString::number(watch.longestMs())));
        QVERIFY(m_server->setFault(QStringLiteral("/live/1/"), QStringLiteral("ok")));
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 60000);
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QString::number(watch.longestMs())));
    }

    void droppedConnections_troubleShownThenPlayingAgain()
    {
        // Every request of the live stream is cut off half way. The stream's
        // own segments come in pieces: the player shows that it waits
        // (buffering) or reconnects, and plays again once the cuts stop.
        WindowsMediaPlayer *p = m_players[1];
        p->setURL(m_server->url(QStringLiteral("/kwa/KR5/KR1.asx")));
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 30000);
        QSignalSpy states(p, &WindowsMediaPlayer::playStateChanged);
        QSignalSpy texts(p, &WindowsMediaPlayer::statusChanged);
        QVERIFY(m_server->setFault(QStringLiteral("/live/1/"), QStringLiteral("drop")));
        QTRY_VERIFY2_WITH_TIMEOUT(statesOf(states).contains(WindowsMediaPlayer::Reconnecting)
                                      || statesOf(states).contains(WindowsMediaPlayer::Buffering),
                                  qPrintable(p->statusText()), 40000);
        bool told = false;
        for (const auto &t : texts) {
            const QString text = t.first().toString();
            told = told || text.startsWith(QStringLiteral("Bufferen")) || text.startsWith(QStringLiteral("Verbinding verbroken"));
        }
        QVERIFY(told);
        QVERIFY(m_server->setFault(QStringLiteral("/live/1/"), QStringLiteral("ok")));
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 60000);
    }

    void serverRestart_streamComesBackWithoutAClick()
    {
        WindowsMediaPlayer *p = m_players[0];
        p->setURL(m_server->url(QStringLiteral("/kwa/KR5/KR1.asx")));
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 30000);
        QSignalSpy states(p, &WindowsMediaPlayer::playStateChanged);
        m_server->stop();
        QTRY_VERIFY2_WITH_TIMEOUT(statesOf(states).contains(WindowsMediaPlayer::Reconnecting),
                                  qPrintable(p->statusText()), 40000);
        QVERIFY(m_server->restart());
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 90000);
    }

    void badAnswers_sayWhyAndAreNotRetried_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("404") << QStringLiteral("404") << QStringLiteral("niet gevonden op de server (HTTP 404)");
        // Random bytes where the playlist should be: handed to the decoder, which cannot read them.
        QTest::newRow("garbage") << QStringLiteral("garbage") << QStringLiteral("geen stream die dit programma kan afspelen");
    }
    void badAnswers_sayWhyAndAreNotRetried()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        WindowsMediaPlayer *p = m_players[1];
        QVERIFY(m_server->setFault(QStringLiteral("/kwa/KR5/KR1.asx"), mode));
        QSignalSpy states(p, &WindowsMediaPlayer::playStateChanged);
        p->setURL(m_server->url(QStringLiteral("/kwa/KR5/KR1.asx")));
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), int(WindowsMediaPlayer::Ready), 40000);
        QVERIFY2(p->statusText().startsWith(QStringLiteral("Kan niet openen: ")), qPrintable(p->statusText()));
        QVERIFY2(p->statusText().contains(reason), qPrintable(p->statusText()));
        // (That no retry follows later is the session's rule, tested in tst_streamsession.)
        QVERIFY(!statesOf(states).contains(3) && !statesOf(states).contains(WindowsMediaPlayer::Reconnecting));
        // "play" tries again, and the healed server answers.
        QVERIFY(m_server->setFault(QStringLiteral("/kwa/KR5/KR1.asx"), QStringLiteral("ok")));
        p->controls.play();
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 30000);
    }

    void failures_sayWhyInDutch_neverThePassword_data()
    {
        QTest::addColumn<int>("server"); // TestServers::Kind, or -1 for none
        QTest::addColumn<QString>("address"); // a number: that address of the server's
        QTest::addColumn<QString>("reason");
        const QString wrong = QStringLiteral("naam of wachtwoord onjuist");
        QTest::newRow("HTTP Basic, wrong password") << int(TestServers::MpegTsBasicAuth) << "1" << wrong;
        QTest::newRow("HTTP Digest, wrong password") << int(TestServers::MpegTsDigestAuth) << "1" << wrong;
        QTest::newRow("RTSP, wrong password") << int(TestServers::RtspWithPassword) << "1" << wrong;
        QTest::newRow("HTTP, connection refused") << -1 << "http://kijker:Geheim123@127.0.0.1:9/kanaal.ts"
                                                  << "verbinding geweigerd";
        QTest::newRow("RTSP, connection refused") << -1 << "rtsp://kijker:Geheim123@127.0.0.1:9/cam"
                                                  << "verbinding geweigerd";
        QTest::newRow("HTTP, unknown host") << -1 << "http://kijker:Geheim123@nergens.invalid/kanaal.ts"
                                            << "onbekende servernaam: nergens.invalid";
        QTest::newRow("RTSP, unknown host") << -1 << "rtsp://kijker:Geheim123@nergens.invalid/cam"
                                            << "onbekende servernaam: nergens.invalid";
        QTest::newRow("file not found") << -1 << "/nergens/kanaal.wmv" << "bestand niet gevonden";
    }
    void failures_sayWhyInDutch_neverThePassword()
    {
        QFETCH(int, server);
        QFETCH(QString, address);
        QFETCH(QString, reason);
        if (server >= 0) {
            QVERIFY(!m_servers.start(TestServers::Kind(server)).isEmpty());
            address = m_servers.addresses(TestServers::Kind(server)).value(address.toInt());
        }
        const QString password = QUrl(address).password();
        WindowsMediaPlayer *p = m_players[1];
        g_logged.clear();
        p->setURL(address);
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), int(WindowsMediaPlayer::Ready), 40000);
        QVERIFY2(p->statusText() == QStringLiteral("Kan niet openen: ") + reason, qPrintable(p->toolTip()));
        QCOMPARE(p->URL(), address); // kept as typed
        if (!password.isEmpty()) {
            QVERIFY2(!p->toolTip().contains(password), qPrintable(p->toolTip()));
            QVERIFY(g_logged.size() > 3);
            for (const QString &line : g_logged)
                QVERIFY2(!line.contains(password), qPrintable(line));
        }
        if (server >= 0)
            m_servers.stop(TestServers::Kind(server));
    }

    void tricklingPlaylist_stillPlays()
    {
        WindowsMediaPlayer *p = m_players[0];
        QVERIFY(m_server->setFault(QStringLiteral("/kwa/KR5/KR1.asx"), QStringLiteral("trickle")));
        LoopWatch watch;
        p->setURL(m_server->url(QStringLiteral("/kwa/KR5/KR1.asx")));
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 40000);
        QVERIFY(watch.longestMs() < 1000);
    }
};

KIJKRAAM_GUI_TEST_MAIN(TestFaults)
#include "tst_faults.moc"
