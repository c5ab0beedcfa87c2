// The player widget on a decoder that plays nothing: design settings, the
// transport bar, focus and the keyboard, the status line under a covering
// button, full screen, and an engine that cannot start. (The playback rules
// themselves are tested without a display in tst_streamsession.)
#include "FakeBackend.h"
#include "TestEnv.h"

#include "platform/ComponentFailure.h"
#include "platform/Form.h"
#include "platform/Forms.h"
#include "platform/Redaction.h"
#include "player/WindowsMediaPlayer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QStringList opens(FakeBackend *b)
{
    QStringList list;
    for (const QString &c : b->calls)
        if (c.startsWith(QLatin1String("open ")))
            list << c.mid(5);
    return list;
}

// Right-clicks the middle of the player's video and, in the menu that opens, clicks the
// item `text`. Returns the texts of the menu's items.
QStringList rightClickAndPick(WindowsMediaPlayer *player, const QString &text)
{
    QStringList items;
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            items << a->text();
            if (a->text() == text && !picked) {
                picked = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            }
        }
        if (!picked)
            menu->close();
    });
    // Through the window, as the window system delivers it: the press of the
    // right button becomes a context menu event there.
    QWidget *video = player->videoSurface();
    QTest::mouseClick(video->window()->windowHandle(), Qt::RightButton, {},
                      video->mapTo(video->window(), video->rect().center()));
    if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }))
        qWarning("the menu stayed open");
    return items;
}

// The lines of kijkraam.player, after the program's redaction of every line.
QStringList g_playerLines;
void keepPlayerLine(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category
        && (qstrcmp(context.category, "kijkraam.player") == 0 || qstrcmp(context.category, "default") == 0))
        g_playerLines << text;
}

// Who is muted in the decoders of the players: "0111" = players 2..4.
QString mutedOf(const QList<WindowsMediaPlayer *> &players)
{
    QString text;
    for (WindowsMediaPlayer *p : players)
        text += FakeBackend::of(p)->mute_ ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}
QString marksOf(const QList<WindowsMediaPlayer *> &players)
{
    QString text;
    for (WindowsMediaPlayer *p : players)
        text += p->findChild<QWidget *>(QStringLiteral("soloMark"))->isVisible() ? QLatin1Char('S') : QLatin1Char('.');
    return text;
}
QString muteButtonsOf(const QList<WindowsMediaPlayer *> &players)
{
    QString text;
    for (WindowsMediaPlayer *p : players)
        text += p->findChild<QAbstractButton *>(QStringLiteral("muteButton"))->isChecked() ? QLatin1Char('1')
                                                                                           : QLatin1Char('0');
    return text;
}
} // namespace

class TestPlayerLogic : public QObject {
    Q_OBJECT

private slots:
    void init() { FakeBackend::install(); }
    void cleanup() { FakeBackend::uninstall(); }

    void designSettings_reachTheDecoder()
    {
        WindowsMediaPlayer player;
        FakeBackend *b = FakeBackend::of(&player);
        QCOMPARE(player.volume(), 50);
        QCOMPARE(b->volume_, 50);
        QCOMPARE(player.findChild<QSlider *>(QStringLiteral("volume"))->value(), 50);
        QVERIFY(!player.stretchToFit());
        player.setStretchToFit(true);
        QVERIFY(b->stretch_);
        player.setMute(true);
        QVERIFY(b->mute_);
        QVERIFY(player.findChild<QAbstractButton *>(QStringLiteral("muteButton"))->isChecked());
        // The bar's own controls reach the decoder too.
        player.findChild<QAbstractButton *>(QStringLiteral("muteButton"))->click();
        QVERIFY(!player.mute() && !b->mute_);
        player.findChild<QSlider *>(QStringLiteral("volume"))->setValue(20);
        QCOMPARE(player.volume(), 20);
        QCOMPARE(b->volume_, 20);
        player.setProperty("autoStart", false);
        player.setURL(QStringLiteral("rtsp://127.0.0.1:9/a"));
        QVERIFY(opens(b).isEmpty());
        player.findChild<QAbstractButton *>(QStringLiteral("playButton"))->click();
        QCOMPARE(opens(b).size(), 1);
        player.findChild<QAbstractButton *>(QStringLiteral("stopButton"))->click();
        QCOMPARE(player.playState(), int(PlayState::Stopped));

        QCOMPARE(player.property("uiMode").toString(), QStringLiteral("full"));
        QVERIFY(player.findChild<QWidget *>(QStringLiteral("transportBar"))->isVisibleTo(&player));
        player.setUiMode(QStringLiteral("none"));
        QVERIFY(!player.findChild<QWidget *>(QStringLiteral("transportBar"))->isVisibleTo(&player));
        player.placeTw(4200, 3720, 4215, 3615);
        QCOMPARE(player.geometry(), QRect(280, 248, 281, 241));
        player.setWidth(4215 + 500);
        QCOMPARE(player.Width(), 4715.0);
        QCOMPARE(player.width(), 314);
    }

    void focus_byTabAndClick_spacePlaysAndPauses()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        auto *player = new WindowsMediaPlayer(&window);
        layout->addWidget(edit);
        layout->addWidget(player);
        window.resize(320, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(window.isActiveWindow());
        FakeBackend *b = FakeBackend::of(player);
        player->setURL(QStringLiteral("rtsp://127.0.0.1:9/a"));
        b->reachPlaying();
        auto *frame = player->findChild<QWidget *>(QStringLiteral("focusFrame"));

        edit->setFocus();
        QVERIFY(!frame->isVisible());
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(player->hasFocus());
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->geometry(), player->rect()); // the ring runs along the player's edges
        QTest::keyClick(player, Qt::Key_Space);
        QCOMPARE(player->playState(), int(PlayState::Paused));
        QTest::keyClick(player, Qt::Key_Space);
        QCOMPARE(player->playState(), int(PlayState::Playing));
        QCOMPARE(opens(b).size(), 1);
        QTest::keyClick(player, Qt::Key_Tab); // the bar's controls are not in the chain
        QVERIFY(edit->hasFocus());
        QVERIFY(!frame->isVisible());

        QTest::mouseClick(player->videoSurface(), Qt::LeftButton);
        QVERIFY(player->hasFocus());
        edit->setFocus();
        QTest::mouseClick(player->findChild<QLabel *>(QStringLiteral("status")), Qt::LeftButton);
        QVERIFY(player->hasFocus());
    }

    void status_endsBeforeACoveringSibling()
    {
        // As in the main window: a button raised above the player covers the
        // right end of its transport bar.
        QWidget window;
        window.resize(600, 400);
        auto *player = new WindowsMediaPlayer(&window);
        player->placeTw(0, 0, 4215, 3615);
        auto *button = new QPushButton(QStringLiteral("Vergroot"), &window);
        button->setGeometry(224, 224, 57, 17);
        button->raise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FakeBackend *b = FakeBackend::of(player);
        auto *status = player->findChild<QLabel *>(QStringLiteral("status"));

        player->setURL(QStringLiteral("mms://127.0.0.1:9/a"));
        b->end(true, QStringLiteral("Connection refused by the other side"));
        const QString full = QStringLiteral("Kan niet openen: Connection refused by the other side");
        QCOMPARE(player->statusText(), full);
        QCOMPARE(player->toolTip(), full);
        QCOMPARE(status->toolTip(), full);
        QVERIFY2(status->text().endsWith(QStringLiteral("…")), qPrintable(status->text()));
        QVERIFY(status->text().startsWith(QStringLiteral("Kan niet")));
        const int left = status->mapTo(&window, status->contentsRect().topLeft()).x();
        QVERIFY2(left + status->fontMetrics().horizontalAdvance(status->text()) <= button->x(),
                 qPrintable(QStringLiteral("%1 + %2 > %3")
                                .arg(left)
                                .arg(status->fontMetrics().horizontalAdvance(status->text()))
                                .arg(button->x())));
        // A text that fits is shown whole.
        player->setURL(QString());
        QCOMPARE(status->text(), QStringLiteral("Geen adres"));
        QCOMPARE(player->toolTip(), QStringLiteral("Geen adres"));
    }

    // What the status shows is logged as shown, beside the play states; the
    // engine's words go to the tooltip; no password anywhere; the title of
    // what plays follows its changes.
    void status_loggedAsShown_passwordsOut_titleFollowed()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("Form1"));
        auto *player = new WindowsMediaPlayer(&window);
        player->setObjectName(QStringLiteral("WindowsMediaPlayer1"));
        window.show();
        FakeBackend *b = FakeBackend::of(player);
        QLoggingCategory::setFilterRules(QStringLiteral("kijkraam.player.debug=true"));
        g_playerLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepPlayerLine);
        Redaction::installLogFilter();

        const QString address = QStringLiteral("mms://kijker:Geheim123@wm.example/live");
        player->setURL(address);
        b->end(true, QStringLiteral("naam of wachtwoord onjuist\nffmpeg: Failed to open %1.").arg(address));
        const QString failed = QStringLiteral("Kan niet openen: naam of wachtwoord onjuist");
        QCOMPARE(player->statusText(), failed);
        QCOMPARE(player->toolTip(), failed + QStringLiteral("\nffmpeg: Failed to open mms://kijker@wm.example/live."));
        QCOMPARE(player->findChild<QLabel *>(QStringLiteral("status"))->toolTip(), player->toolTip());
        QCOMPARE(player->URL(), address);

        player->setURL(QStringLiteral("mms://radio.example/live"));
        b->reachPlaying();
        emit b->titleChanged(QStringLiteral("Artiest -\n Nummer"));
        QCOMPARE(player->statusText(), QStringLiteral("Afspelen: Artiest - Nummer"));
        emit b->titleChanged(QStringLiteral("Nog een"));
        QCOMPARE(player->toolTip(), QStringLiteral("Afspelen: Nog een"));
        emit b->titleChanged(QString());
        QCOMPARE(player->statusText(), QStringLiteral("Afspelen"));

        qInfo("engine: Failed to open %s.", qPrintable(address)); // any line, any level
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        const QString who = QStringLiteral("Form1/WindowsMediaPlayer1 ");
        QCOMPARE(g_playerLines, (QStringList{who + "playState 9", who + "status Verbinden met wm.example...",
                                             who + "playState 10", who + "status " + failed, who + "playState 9",
                                             who + "status Verbinden met radio.example...", who + "playState 3",
                                             who + "status Afspelen", who + "status Afspelen: Artiest - Nummer",
                                             who + "status Afspelen: Nog een", who + "status Afspelen",
                                             "engine: Failed to open mms://kijker@wm.example/live."}));
    }

    void fullScreen_byDoubleClickOnTheVideo_backByEscOrDoubleClick()
    {
        QWidget window;
        window.resize(600, 400);
        auto *player = new WindowsMediaPlayer(&window);
        player->placeTw(0, 0, 4215, 3615);
        auto *next = new WindowsMediaPlayer(&window);
        next->placeTw(4200, 0, 4215, 3615);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(window.isActiveWindow());
        const QRect tile = player->geometry();
        // A double click on the status line is not one on the video.
        QTest::mouseDClick(player->findChild<QLabel *>(QStringLiteral("status")), Qt::LeftButton);
        QVERIFY(!player->fullScreen());
        QTest::mouseDClick(player->videoSurface(), Qt::LeftButton);
        QVERIFY(player->fullScreen());
        QVERIFY(player->isWindow());
        QVERIFY(!player->findChild<QWidget *>(QStringLiteral("focusFrame"))->isVisible());
        QTest::keyClick(player, Qt::Key_Escape);
        QVERIFY(!player->fullScreen());
        QVERIFY(!player->isWindow());
        QCOMPARE(player->geometry(), tile);
        QTRY_VERIFY(player->hasFocus()); // not the next player's
        QTest::mouseDClick(player->videoSurface(), Qt::LeftButton);
        QVERIFY(player->fullScreen());
        QTest::mouseDClick(player->videoSurface(), Qt::LeftButton);
        QVERIFY(!player->fullScreen());
        QCOMPARE(player->geometry(), tile);
    }

    void oneSoundAtATime_byMouseInTheFourPlayerWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Form1") << QStringLiteral("Form1");
        QTest::newRow("Horizontaal") << QStringLiteral("Horizontaal");
        QTest::newRow("verticaal") << QStringLiteral("verticaal");
    }
    void oneSoundAtATime_byMouseInTheFourPlayerWindows()
    {
        QFETCH(QString, window);
        TestEnv env;
        QByteArray ini = "[Kijkraam]\r\nAutostart=Ja\r\n";
        for (int slot = 1; slot <= 4; ++slot)
            ini += QStringLiteral("[Stream%1]\r\nAdres=rtsp://127.0.0.1:9/slot%1\r\n").arg(slot).toUtf8();
        env.writeIni(ini);
        QWidget *form = Forms::show(windowKey(window));
        QVERIFY(form && QTest::qWaitForWindowExposed(form));
        QList<WindowsMediaPlayer *> players;
        for (int slot = 1; slot <= 4; ++slot)
            players << form->findChild<WindowsMediaPlayer *>(QStringLiteral("WindowsMediaPlayer%1").arg(slot));
        QVERIFY(!players.contains(nullptr));
        for (WindowsMediaPlayer *p : players) {
            QVERIFY(!p->property("enableContextMenu").toBool());
            FakeBackend::of(p)->reachPlaying();
        }
        const QString solo = QStringLiteral("Alleen dit geluid");

        // Without the component's own menu, the solo is all the menu holds.
        QCOMPARE(rightClickAndPick(players[1], solo), QStringList{solo});
        QCOMPARE(mutedOf(players), QStringLiteral("1011"));
        QCOMPARE(muteButtonsOf(players), QStringLiteral("1011"));
        QCOMPARE(marksOf(players), QStringLiteral(".S.."));
        QVERIFY(players[1]->isSoloed());

        // The choice outlives a new stream, a reconnection and stop and play.
        players[2]->setURL(QStringLiteral("rtsp://127.0.0.1:9/other"));
        FakeBackend::of(players[2])->reachPlaying();
        FakeBackend::of(players[3])->end(true, QStringLiteral("network error")); // dropped: reconnecting
        players[0]->controls.stop();
        players[0]->controls.play();
        players[1]->controls.stop();
        players[1]->controls.play();
        QCOMPARE(mutedOf(players), QStringLiteral("1011"));
        QCOMPARE(marksOf(players), QStringLiteral(".S.."));

        // Chosen again on the soloed player: every sound back.
        QCOMPARE(rightClickAndPick(players[1], solo), QStringList{solo});
        QCOMPARE(mutedOf(players), QStringLiteral("0000"));
        QCOMPARE(muteButtonsOf(players), QStringLiteral("0000"));
        QCOMPARE(marksOf(players), QStringLiteral("...."));

        // A player's own mute button: giving another player its sound back ends the solo.
        rightClickAndPick(players[3], solo);
        QCOMPARE(marksOf(players), QStringLiteral("...S"));
        QTest::mouseClick(players[0]->findChild<QAbstractButton *>(QStringLiteral("muteButton")), Qt::LeftButton);
        QCOMPARE(mutedOf(players), QStringLiteral("0110"));
        QCOMPARE(marksOf(players), QStringLiteral("...."));
        QVERIFY(!players[3]->isSoloed());
        // ... muting one that was muted already (the mute property) keeps it.
        rightClickAndPick(players[3], solo);
        players[0]->setMute(true);
        QCOMPARE(mutedOf(players), QStringLiteral("1110"));
        QCOMPARE(marksOf(players), QStringLiteral("...S"));
        // Muting the soloed player by its button ends it: silence, no mark.
        QTest::mouseClick(players[3]->findChild<QAbstractButton *>(QStringLiteral("muteButton")), Qt::LeftButton);
        QCOMPARE(mutedOf(players), QStringLiteral("1111"));
        QCOMPARE(marksOf(players), QStringLiteral("...."));
        TestEnv::closeAll();
    }

    void soloItem_besideTheOwnMenu_onlyWithOtherPlayers()
    {
        // A stream window's single player: its own menu, no solo.
        QWidget window;
        window.resize(400, 300);
        auto *player = new WindowsMediaPlayer(&window);
        player->setProperty("enableContextMenu", true);
        player->setGeometry(0, 0, 300, 250);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(
            rightClickAndPick(player, QString()),
            (QStringList{QStringLiteral("&Afspelen"), QStringLiteral("&Stoppen"), QStringLiteral("&Volledig scherm")}));
        // With a second player in the window, the solo follows the component's items.
        auto *second = new WindowsMediaPlayer(&window);
        second->setGeometry(300, 0, 100, 250);
        second->show();
        QCOMPARE(rightClickAndPick(player, QStringLiteral("Alleen dit geluid")),
                 (QStringList{QStringLiteral("&Afspelen"), QStringLiteral("&Stoppen"),
                              QStringLiteral("&Volledig scherm"), QStringLiteral("Alleen dit geluid")}));
        QVERIFY(FakeBackend::of(second)->mute_ && !FakeBackend::of(player)->mute_);
        // A player alone without its own menu offers none.
        delete second;
        player->setProperty("enableContextMenu", false);
        QCOMPARE(rightClickAndPick(player, QString()), QStringList());
    }

    void engineThatCannotStart_isReportedOnce()
    {
        QStringList reports;
        const auto handler = ComponentFailure::handlerSeam.standIn(
            [&reports](const QString &component, const QString &reason) {
                reports << component + QStringLiteral(": ") + reason;
            });
        {
            WindowsMediaPlayer working;
        }
        QVERIFY(reports.isEmpty());
        const auto factory = PlayerBackend::factorySeam.standIn([] {
            auto *b = new FakeBackend;
            b->startError_ = QStringLiteral("no audio or video output");
            return b;
        });
        WindowsMediaPlayer first, second;
        QCOMPARE(reports, QStringList{QStringLiteral("de mediaspeler (libmpv): no audio or video output")});
    }
};

KIJKRAAM_GUI_TEST_MAIN(TestPlayerLogic)
#include "tst_playerlogic.moc"
