// Real players against the demo server's live streams and its fault
// switches: the program survives, says what went wrong, keeps its event
// loop answering, and plays again once the stream is back. Servers that
// refuse a password, addresses that lead nowhere: the status says why in
// Dutch, and no password reaches the status, its tooltip or any log line.
#include "DemoServer.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "platform/ComponentFailure.h"
#include "platform/Form.h"
#include "platform/Forms.h"
#include "platform/Redaction.h"
#include "platform/WebBrowser.h"
#include "player/EngineGate.h"
#include "player/SessionClock.h"
#include "player/WindowsMediaPlayer.h"
#include "settings/Addresses.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Measures the longest pause of the event loop while it runs.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        m_clock.start();
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { m_longest = qMax(m_longest, m_clock.restart()); });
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

// The engine's render processes under this one, with the memory each made
// itself (RssAnon + RssShmem). Without the engine's sandbox (as root) they
// are children named "--type=renderer"; with it (an ordinary user) the
// zygote forks them, and they keep its command line one PID namespace
// deeper than their parent zygote.
QMap<int, qint64> renderProcessMemory()
{
    QMap<int, int> parents, namespaces;
    QMap<int, QByteArray> commands;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid)), cmd(QStringLiteral("/proc/%1/cmdline").arg(pid)),
            status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmd.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        parents[pid.toInt()] = stat.readAll().split(')').last().trimmed().split(' ').value(1).toInt();
        commands[pid.toInt()] = cmd.readAll();
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("NSpid:"))
                namespaces[pid.toInt()] = int(line.simplified().count(' '));
    }
    QSet<int> renderers;
    for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
        const int parent = parents.value(it.key());
        if (it->contains("--type=renderer")
            || (it->contains("--type=zygote") && commands.value(parent).contains("--type=zygote")
                && namespaces.value(it.key()) > namespaces.value(parent)))
            renderers << it.key();
    }
    QMap<int, qint64> memory;
    for (int pid : renderers) {
        int up = parents.value(pid);
        while (up > 1 && up != ::getpid())
            up = parents.value(up);
        if (up != ::getpid())
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        qint64 kib = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("RssAnon:") || line.startsWith("RssShmem:"))
                    kib += line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        memory[pid] = kib * 1024;
    }
    return memory;
}

double cpuSeconds()
{
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// This process's resident memory, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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
    TestServers m_servers;
    std::unique_ptr<DemoServer> m_server;
    std::optional<Seam<SessionTiming>::Override> m_timing;
    std::unique_ptr<QWidget> m_window;
    WindowsMediaPlayer *m_players[2] = {};

private slots:
    void initTestCase()
    {
        // A stall shows sooner than in the program (restored in cleanupTestCase).
        SessionTiming timing;
        timing.stallTimeoutMs = 6000;
        m_timing.emplace(SessionTiming::playerSeam, timing);
        QLoggingCategory::setFilterRules(QStringLiteral("kijkraam.*.debug=true"));
        g_next = qInstallMessageHandler(keepLine);
        Redaction::installLogFilter();
        m_server = std::make_unique<DemoServer>(QStringList{QStringLiteral("--slots"), QStringLiteral("1"),
                                                            QStringLiteral("--size"), QStringLiteral("320x180")});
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
        m_timing.reset();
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
        QTRY_VERIFY2_WITH_TIMEOUT(statesOf(states).contains(int(PlayState::Reconnecting)), qPrintable(p->statusText()),
                                  40000);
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
        QTRY_VERIFY2_WITH_TIMEOUT(statesOf(states).contains(int(PlayState::Reconnecting))
                                      || statesOf(states).contains(int(PlayState::Buffering)),
                                  qPrintable(p->statusText()), 40000);
        bool told = false;
        for (const auto &t : texts) {
            const QString text = t.first().toString();
            told = told || text.startsWith(QStringLiteral("Bufferen"))
                   || text.startsWith(QStringLiteral("Verbinding verbroken"));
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
        QTRY_VERIFY2_WITH_TIMEOUT(statesOf(states).contains(int(PlayState::Reconnecting)), qPrintable(p->statusText()),
                                  40000);
        QVERIFY(m_server->restart());
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 90000);
    }

    void badAnswers_sayWhyAndAreNotRetried_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("404") << QStringLiteral("404") << QStringLiteral("niet gevonden op de server (HTTP 404)");
        // Random bytes where the playlist should be: handed to the decoder, which cannot read them.
        QTest::newRow("garbage") << QStringLiteral("garbage")
                                 << QStringLiteral("geen stream die dit programma kan afspelen");
    }
    void badAnswers_sayWhyAndAreNotRetried()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        WindowsMediaPlayer *p = m_players[1];
        QVERIFY(m_server->setFault(QStringLiteral("/kwa/KR5/KR1.asx"), mode));
        QSignalSpy states(p, &WindowsMediaPlayer::playStateChanged);
        p->setURL(m_server->url(QStringLiteral("/kwa/KR5/KR1.asx")));
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), int(PlayState::Ready), 40000);
        QVERIFY2(p->statusText().startsWith(QStringLiteral("Kan niet openen: ")), qPrintable(p->statusText()));
        QVERIFY2(p->statusText().contains(reason), qPrintable(p->statusText()));
        // (That no retry follows later is the session's rule, tested in tst_streamsession.)
        QVERIFY(!statesOf(states).contains(3) && !statesOf(states).contains(int(PlayState::Reconnecting)));
        // "play" tries again, and the healed server answers.
        QVERIFY(m_server->setFault(QStringLiteral("/kwa/KR5/KR1.asx"), QStringLiteral("ok")));
        p->controls.play();
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), 3, 30000);
    }

    void failures_sayWhyInDutch_neverThePassword_data()
    {
        QTest::addColumn<int>("server");      // TestServers::Kind, or -1 for none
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
        QTest::newRow("file not found") << -1 << "/nergens/kanaal.wmv"
                                        << "bestand niet gevonden";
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
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), int(PlayState::Ready), 40000);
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

    // A server that sends the counter page's headers without end (many
    // lines, or one line without end): the fetch ends well before the
    // transfer's own 30 s without data, at little cost, and the program
    // goes on answering.
    void endlessHeaders_endTheCounterPageFetch_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("endless headers") << QStringLiteral("headers-endless");
        QTest::newRow("endless header line") << QStringLiteral("header-huge");
    }
    void endlessHeaders_endTheCounterPageFetch()
    {
        QFETCH(QString, mode);
        const QString path = QStringLiteral("/kwa/KR5/count.php");
        QVERIFY(m_server->setFault(path, mode));
        const Restore healed([this, path] { m_server->setFault(path, QStringLiteral("ok")); });
        QWidget window;
        window.resize(300, 100);
        auto *counter = new WebBrowser(&window);
        counter->setGeometry(400, 10, 200, 50); // outside its window, as in the main window
        window.show();
        QSignalSpy loaded(counter, &WebBrowser::loadFinished);
        LoopWatch watch;
        const double cpuBefore = cpuSeconds();
        counter->Navigate(m_server->url(path));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 12000);
        QCOMPARE(loaded.first().first().toBool(), false);
        // (Without the header clock the transfer's own time-out ends it after
        // some 20 CPU s; the bound leaves room for a loaded machine.)
        QVERIFY2(cpuSeconds() - cpuBefore < 10, qPrintable(QString::number(cpuSeconds() - cpuBefore)));
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QString::number(watch.longestMs())));
    }

    // Hostile ticker pages in the main window: no page dialog is ever shown
    // (each is answered at once), a busy page's process yields, an endless
    // page is ended at the render process's memory bound; the program goes
    // on answering and ends with "&Sluiten".
    void hostilePages_neverHoldUpTheProgram_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("reports"); // what the page told the server it was answered
        const QString ticker = QStringLiteral("/kwa/KR5/Daz_ticker.php");
        QTest::newRow("page dialogs") << ticker << "page-dialogs"
                                      << QStringList{"alert", "confirm-false",       "prompt-null",
                                                     "print", "notification-denied", "location-1",
                                                     "done"};
        QTest::newRow("busy page") << ticker << "page-busy" << QStringList{"busy"};
        QTest::newRow("endless page") << ticker << "page-endless" << QStringList();
    }
    void hostilePages_neverHoldUpTheProgram()
    {
        QFETCH(QString, path);
        QFETCH(QString, mode);
        QFETCH(QStringList, reports);
        TestEnv env;
        env.writeIni("[Kijkraam]\r\nNieuws=Ja\r\n");
        const auto server = Addresses::serverSeam.standIn(m_server->base());
        QStringList failures, modals;
        const auto handler = ComponentFailure::handlerSeam.standIn(
            [&failures](const QString &c, const QString &r) { failures << c + r; });
        m_server->resetStats(); // (which also clears the faults)
        QVERIFY(m_server->setFault(path, mode));
        // A modal box would hold the test up as it holds up the program: it
        // is noted and closed.
        QTimer modalWatch;
        connect(&modalWatch, &QTimer::timeout, this, [&modals] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                modals << QLatin1String(modal->metaObject()->className());
                modal->close();
            }
        });
        modalWatch.start(50);
        LoopWatch watch;
        Form *main = Forms::show(WindowKey::Main);
        QVERIFY(QTest::qWaitForWindowExposed(main));

        const auto told = [this] {
            QStringList said;
            for (const QString &key : m_server->stats().keys())
                if (key.startsWith(QLatin1String("/report/")))
                    said << key.mid(8);
            return said;
        };
        for (const QString &report : reports)
            QTRY_VERIFY2_WITH_TIMEOUT(told().contains(report), qPrintable(report), 20000);
        if (mode == QLatin1String("page-endless")) {
            // The page grows its render process until the bound ends it.
            qint64 peak = 0;
            QElapsedTimer clock;
            clock.start();
            QMap<int, qint64> first;
            while (clock.elapsed() < 60000) {
                const QMap<int, qint64> now = renderProcessMemory();
                if (first.isEmpty())
                    first = now;
                for (qint64 bytes : now)
                    peak = qMax(peak, bytes);
                if (!first.isEmpty() && peak > 100 * 1024 * 1024 && !now.contains(first.firstKey()))
                    break; // the grown one is gone
                QVERIFY2(peak < 512LL * 1024 * 1024, qPrintable(QString::number(peak >> 20)));
                QTest::qWait(100);
            }
            QVERIFY2(!first.isEmpty() && !renderProcessMemory().contains(first.firstKey()),
                     qPrintable(QStringLiteral("peak %1 MiB").arg(peak >> 20)));
        }
        if (mode == QLatin1String("page-busy")) {
            QTest::qWait(1000);
            for (int pid : renderProcessMemory().keys())
                QVERIFY2(::getpriority(PRIO_PROCESS, id_t(pid)) >= 10, qPrintable(QString::number(pid)));
        }
        // The windows answer: the About window opens, "&Sluiten" ends the program.
        QVERIFY(Forms::show(WindowKey::About));
        QVERIFY(QTest::qWaitForWindowExposed(Forms::find(WindowKey::About)));
        main->findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
        QCOMPARE(env.quitRequests, 1);
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QString::number(watch.longestMs())));
        QCOMPARE(modals, QStringList());
        QCOMPARE(failures, QStringList());
        QVERIFY(m_server->setFault(path, QStringLiteral("ok")));
    }

    // Answers of the MPEG-TS test server's hostile paths (TestServers::addresses).
    void hostileAnswers_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("status"); // "Afspelen", or how the failure starts
        QTest::addColumn<int>("withinMs");
        QTest::newRow("[Reference] naming an ASX over http") << 4 << "Afspelen" << 30000;
        QTest::newRow("headers without end")
            << 5 << "Kan niet openen: de kopregels van de server houden niet op" << 12000;
        // Bounded like the endless headers: when the whole test program
        // runs, the answer has come as late as 7.9 s (on quiet machines as
        // well as loaded ones), and 50 ms when the row runs alone.
        QTest::newRow("a 404 whose body does not end")
            << 6 << "Kan niet openen: niet gevonden op de server (HTTP 404)" << 12000;
    }
    void hostileAnswers()
    {
        QFETCH(int, which);
        QFETCH(QString, status);
        QFETCH(int, withinMs);
        QVERIFY(!m_servers.start(TestServers::MpegTsOverHttp).isEmpty());
        WindowsMediaPlayer *p = m_players[0];
        LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        p->setURL(m_servers.addresses(TestServers::MpegTsOverHttp).value(which));
        const int until = status == QLatin1String("Afspelen") ? 3 : int(PlayState::Ready);
        QTRY_COMPARE_WITH_TIMEOUT(p->playState(), until, withinMs);
        qInfo("%s after %lld ms", qPrintable(p->statusText()), clock.elapsed());
        QVERIFY2(p->statusText().startsWith(status), qPrintable(p->statusText()));
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QString::number(watch.longestMs())));
        if (which == 6) {
            // The player hung up after the first bytes: what the server got
            // out is what the sockets' buffers held, not a growing body.
            QTRY_VERIFY_WITH_TIMEOUT(m_servers.log(TestServers::MpegTsOverHttp).contains("404 body: "), 5000);
            const QByteArray log = m_servers.log(TestServers::MpegTsOverHttp);
            const qint64 sent = log.mid(log.indexOf("404 body: ") + 10).split(' ').value(0).toLongLong();
            qInfo("the server got %lld bytes of the body out", sent);
            QVERIFY2(sent < 16 * 1024 * 1024, qPrintable(QString::number(sent)));
        }
        p->controls.stop();
    }

    // What a hostile HLS server sends does not decide how much memory a
    // player takes, nor how often it asks: a playlist naming itself as its
    // segments, fifty such, a million segments, a 404 of 1 GiB behind a
    // segment. (Before: 2 GB in 60 s and 105,454 requests; 5.8 GB in 10 s;
    // 2.2 GB; 3.3 GB.)
    void hostileHls_boundedMemoryAndRequests_data()
    {
        QTest::addColumn<int>("which"); // of the hostile server's addresses
        QTest::newRow("a playlist that lists itself as its segments") << 0;
        QTest::newRow("fifty playlists that list themselves") << 1;
        QTest::newRow("a playlist of 1,000,000 segments") << 2;
        QTest::newRow("segments that answer 404 with 1 GiB") << 3;
    }
    void hostileHls_boundedMemoryAndRequests()
    {
        QFETCH(int, which);
        QVERIFY(!m_servers.start(TestServers::HostileHls).isEmpty());
        const QString address = m_servers.addresses(TestServers::HostileHls).value(which);
        const auto requests = [&] { return int(m_servers.log(TestServers::HostileHls).count(": REQ ")); };
        WindowsMediaPlayer *p = m_players[0];
        const double before = residentMiB();
        const int asked = requests();
        double peak = before;
        LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        p->setURL(address);
        while (clock.elapsed() < 20000 && peak - before < 150) { // stops early on a breach
            QTest::qWait(250);
            peak = qMax(peak, residentMiB());
        }
        const int sent = requests() - asked;
        qInfo("%.0f MiB before, %.0f MiB at most, %d requests in %.0f s, loop paused %lld ms at most, status %s",
              before, peak, sent, clock.elapsed() / 1000.0, watch.longestMs(), qPrintable(p->statusText()));
        p->closeMedia();
        QVERIFY2(peak - before < 150, qPrintable(QString::number(peak - before)));
        QVERIFY2(sent <= 1 + GateRules::Burst + 20 * GateRules::PerSecond, qPrintable(QString::number(sent)));
        QVERIFY2(watch.longestMs() < 1000, qPrintable(QString::number(watch.longestMs())));
        QVERIFY(p->playState() != 3);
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
