// Journeys of a normal start: the promotions and news answer only after the home screen is
// up, yet the pop-up notice comes once, the unread badge and the Messages list fill, and the
// read mark never goes down; and the home screen builds a tab's page only when it is shown.
#include "client/static.h"
#include "journey.h"
#include "platform/pref_store.h"
#include "ui_setup.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

using catalogue_service::CatalogueServer;

namespace {

// Persian and Arabic digits read as the Western ones, so a count reads the same in every
// language.
QString westernDigits(QString text) {
    for (QChar &ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            ch = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            ch = QChar(u'0' + (u - 0x0660));
    }
    return text;
}

CatalogueServer::Fault lateBy(int ms) {
    CatalogueServer::Fault fault;
    fault.kind = CatalogueServer::Fault::Kind::delay;
    fault.delayMs = ms;
    return fault;
}

// Every value "lastread" takes while it is watched, in order.
class ReadMarkWatch {
public:
    ReadMarkWatch() {
        QObject::connect(StorageManager::prefs, &PrefStore::changed, &m_context, [this](const QString &key) {
            if (key == QStringLiteral("lastread"))
                values << StorageManager::prefs->getInt(key).value_or(-1);
        });
    }
    bool neverWentDown() const {
        for (qsizetype i = 1; i < values.size(); ++i)
            if (values[i] < values[i - 1])
                return false;
        return true;
    }
    QList<qint64> values;

private:
    QObject m_context;
};

QString toText(const QList<qint64> &values) {
    QStringList out;
    for (qint64 v : values)
        out << QString::number(v);
    return out.join(QStringLiteral(" → "));
}

QString seenNotices() {
    return StorageManager::prefs->getString(QStringLiteral("seen_popup_ad_ids")).value_or(QString());
}

qint64 readMark() {
    return StorageManager::prefs->getInt(QStringLiteral("lastread")).value_or(-1);
}

// What a new process starts with: nothing loaded yet.
void forgetLoadedData() {
    Static::ads.clear();
    Static::news.clear();
    Static::rewardPr.clear();
}

} // namespace

class TestJourneyStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

    static void addStates() {
        QTest::addColumn<JourneyState>("state");
        for (JourneyState state :
             {JourneyState::installedLight(), JourneyState::persian(), JourneyState::dark()}) {
            state.noticesSeen = false; // the notices are what these journeys watch
            QTest::newRow(qPrintable(state.name)) << state;
        }
    }

    // The notice dialog is on screen with its Close button inside the window; closes it by
    // that button and gives the description it showed.
    static void closeNotice(JourneyApp &app, QString *shown) {
        QTRY_VERIFY_WITH_TIMEOUT(app.popupShown(QStringLiteral("inAppNoticeDialog")), 10000);
        QQuickItem *close = app.waitFor(QStringLiteral("noticeClose"));
        QVERIFY(close);
        QVERIFY(app.insideWindow(close));
        QQuickItem *description = app.find(QStringLiteral("noticeDescription"));
        *shown = description && description->isVisible() ? JourneyApp::shownText(description) : QString();
        app.click(close);
        QTRY_VERIFY(app.popupGone(QStringLiteral("inAppNoticeDialog")));
    }

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }
    void cleanup() { m_home->service().clearFaults(); }

    void lateStartupDataReachesTheUser_data() { addStates(); }
    void lateStartupDataReachesTheUser() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        // The promotions and the news answer well after the home screen is up.
        m_home->service().setFault(QStringLiteral("api/ads"), lateBy(3000));
        m_home->service().setFault(QStringLiteral("api/news"), lateBy(3000));
        ReadMarkWatch marks;
        const qint64 markAtStart = readMark();

        {
            JourneyApp app(*m_home, state);
            QVERIFY(app.waitForShell());
            QVERIFY2(Static::ads.isEmpty() && Static::news.isEmpty(), "the start-up data came early");
            QQuickItem *badge = childNamed(app.find(QStringLiteral("tab3")), QStringLiteral("badge"));
            QVERIFY(badge);
            QVERIFY(!badge->isVisible());

            // The notice of the first unseen promotion comes once the promotions arrive.
            QString first;
            closeNotice(app, &first);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(first, QStringLiteral("Join our channel for daily fresh proxies"));
            QTRY_COMPARE(seenNotices(), QStringLiteral("21"));

            // The badge counts the four demo messages, over the Messages tab.
            QTRY_VERIFY_WITH_TIMEOUT(badge->isVisible(), 10000);
            QCOMPARE(westernDigits(JourneyApp::shownText(childNamed(badge, QStringLiteral("badgeText")))),
                     QStringLiteral("4"));
            QVERIFY(JourneyApp::inside(badge, app.find(QStringLiteral("tab3")), 8));

            // Messages lists them and marks them read; twice, with Servers in between.
            for (int round = 0; round < 2; ++round) {
                app.click(app.waitFor(QStringLiteral("tab3")));
                QQuickItem *list = app.waitFor(QStringLiteral("messageList"));
                QVERIFY(list);
                QTRY_COMPARE(list->property("count").toInt(), 4);
                QQuickItem *empty = app.find(QStringLiteral("messagesEmpty"));
                QVERIFY(!empty || !empty->isVisible());
                QStringList titles;
                for (QQuickItem *title : app.findAll(QStringLiteral("messageTitle")))
                    if (title->isVisible())
                        titles << JourneyApp::shownText(title);
                QVERIFY2(titles.contains(QStringLiteral("Welcome to Ombrel")), qPrintable(titles.join('|')));
                QTRY_COMPARE(readMark(), qint64(4));

                app.click(app.waitFor(QStringLiteral("tab0")));
                QTRY_VERIFY(app.find(QStringLiteral("serversScreen"))->isVisible());
                app.waitFrame();
                QVERIFY(!badge->isVisible());
                // Showing Servers again brings no second notice.
                QTest::qWait(100);
                QVERIFY(app.popupGone(QStringLiteral("inAppNoticeDialog")));
            }
        }
        QCOMPARE(seenNotices(), QStringLiteral("21"));

        // A second start with Messages open before anything arrived: the news fill the open
        // list and keep the mark; the next notice, never the one already seen, waits until
        // Servers is shown again.
        forgetLoadedData();
        {
            JourneyApp app(*m_home, state);
            QVERIFY(app.waitForShell());
            app.click(app.waitFor(QStringLiteral("tab3")));
            QQuickItem *list = app.waitFor(QStringLiteral("messageList"));
            QVERIFY(list);
            QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 4, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!Static::ads.isEmpty(), 10000);
            QTest::qWait(200);
            QVERIFY(app.popupGone(QStringLiteral("inAppNoticeDialog")));
            app.click(app.waitFor(QStringLiteral("tab0")));
            QString second;
            closeNotice(app, &second);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(second != QStringLiteral("Join our channel for daily fresh proxies"),
                     qPrintable(second));
            QTRY_COMPARE(seenNotices(), QStringLiteral("21,22"));
            app.waitFrame();
            QVERIFY(!childNamed(app.find(QStringLiteral("tab3")), QStringLiteral("badge"))->isVisible());
        }
        QVERIFY2(marks.neverWentDown(),
                 qPrintable(
                     QStringLiteral("lastread went %1 from %2").arg(toText(marks.values)).arg(markAtStart)));
        QCOMPARE(readMark(), qint64(4));
    }

    void tabPagesAreBuiltWhenFirstShown_data() { addStates(); }
    void tabPagesAreBuiltWhenFirstShown() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        // Both demo notices seen already, so no dialog stands between the clicks and the tabs.
        QCoro::waitFor(
            StorageManager::prefs->setString(QStringLiteral("seen_popup_ad_ids"), QStringLiteral("21,22")));
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        // The page the shell holds for a tab, null while it has none.
        const auto pageOf = [&app](int tab) {
            QVariant page;
            QMetaObject::invokeMethod(app.find(QStringLiteral("shell")), "page", Q_RETURN_ARG(QVariant, page),
                                      Q_ARG(QVariant, tab));
            return page.value<QQuickItem *>();
        };
        QQuickItem *servers = app.waitFor(QStringLiteral("serversScreen"));
        QCOMPARE(pageOf(0), servers);
        for (int tab = 1; tab < 5; ++tab)
            QVERIFY2(!pageOf(tab), qPrintable(QStringLiteral("tab %1 built at start").arg(tab)));

        // Each tab, shown twice: built once, then the same page, drawn inside the window.
        QList<QQuickItem *> built{servers, nullptr, nullptr, nullptr, nullptr};
        for (int round = 0; round < 2; ++round) {
            for (int tab : {1, 2, 3, 4, 0}) {
                app.click(app.waitFor(QStringLiteral("tab%1").arg(tab)));
                QTRY_VERIFY2(pageOf(tab) && pageOf(tab)->isVisible(),
                             qPrintable(QStringLiteral("tab %1, round %2").arg(tab).arg(round)));
                if (!built[tab])
                    built[tab] = pageOf(tab);
                QCOMPARE(pageOf(tab), built[tab]);
                QVERIFY(app.insideWindow(pageOf(tab)));
                for (int other = 0; other < 5; ++other)
                    if (other != tab && pageOf(other))
                        QVERIFY(!pageOf(other)->isVisible());
            }
        }
        // The pages work when shown again: the Messages list and the Servers list are drawn.
        app.click(app.waitFor(QStringLiteral("tab3")));
        QVERIFY(app.waitFor(QStringLiteral("messageList")));
        app.click(app.waitFor(QStringLiteral("tab0")));
        QVERIFY(app.waitFor(QStringLiteral("serversScreen")));
        QVERIFY(app.insideWindow(app.find(QStringLiteral("serversScreen"))));
    }
};

QTEST_MAIN(TestJourneyStartup)
#include "tst_journey_startup.moc"
