// The Servers tab against the local catalogue service: the community list arrives in
// encrypted pages, the cards probe the service's loopback proxy ports, "Test all servers"
// picks a reachable proxy, and "Connect to best" without a Telegram handler leaves the
// link on the clipboard and an "Applied" entry in the history. A thousand-proxy list scrolls
// to its end without the view going blank.
#include "activity/format.h"
#include "app/initial_binding.h"
#include "base/service_locator.h"
#include "catalogue_server.h"
#include "client_fixture.h"
#include "controllers/activity_controller.h"
#include "controllers/ads_service.h"
#include "controllers/best_server_run.h"
#include "controllers/card_state.h"
#include "controllers/locale_controller.h"
#include "controllers/proxy_controller.h"
#include "controllers/theme_controller.h"
#include "controllers/v2ray_controller.h"
#include "fake_platform.h"
#include "quality/server_quality_service.h"
#include "ui_setup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

// List delegates hang in the visual tree, not the object tree.
QList<QObject *> childrenNamed(QQuickItem *root, const QString &name) {
    QList<QObject *> out;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            out << child;
        out << childrenNamed(child, name);
    }
    return out;
}

// The community list's ServersScreen in a window of the given height, on the services that
// InitialBinding registers.
class ServersWindow {
public:
    explicit ServersWindow(int height) {
        InitialBinding::dependencies();
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        component.setData(QStringLiteral("import QtQuick\nimport Ombrel\n"
                                         "ServersScreen { width: 420; height: %1; kind: \"our\" }")
                              .arg(height)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/e2e/servers.qml")));
        m_error = component.errorString();
        m_object.reset(component.create());
        if (auto *screen = qobject_cast<QQuickItem *>(m_object.get())) {
            m_window.resize(420, height);
            screen->setParentItem(m_window.contentItem());
            m_window.show();
        }
    }
    QQuickItem *screen() const { return qobject_cast<QQuickItem *>(m_object.get()); }
    QString error() const { return m_error; }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QObject> m_object;
    QString m_error;
};

} // namespace

class TestE2eCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { OmbrelUi::setUp(); }
    void cleanup() { ServiceLocator::reset(); }

    void communityListToBestServer() {
        catalogue_service::CatalogueServer server;
        server.setDatabasePath(QStringLiteral(":memory:"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(server.loadDemoSeed());
        server.setEncryptPayloads(true);
        QVERIFY(!server.reachablePorts().isEmpty());

        ClientFixture fixture(server.baseUrl());
        fixture.storeDeviceKey(QStringLiteral("e2e-catalogue-device"));
        FakePlatform platform; // no handler for tg:// links

        ServersWindow window(2400);
        QQuickItem *screen = window.screen();
        QVERIFY2(screen, qPrintable(window.error()));

        // Page 1 of the community list, decrypted, on screen.
        ProxyListModel *our = ProxyController::to()->listModel(QStringLiteral("our"));
        QTRY_VERIFY_WITH_TIMEOUT(our->count() > 0, 15000);
        QVERIFY(ProxyController::to()->errorText().isEmpty());

        // The cards probe the service's proxy ports: reachable ones answer, the others not.
        QTRY_VERIFY_WITH_TIMEOUT(!childrenNamed(screen, QStringLiteral("proxyCard")).isEmpty(), 5000);
        const auto probedAs = [&](CardState::PingState wanted) {
            for (QObject *card : childrenNamed(screen, QStringLiteral("proxyCard"))) {
                auto *logic = card->property("logic").value<CardState *>();
                if (logic && logic->pingState() == wanted)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(probedAs(CardState::PingState::Reachable), 15000);

        // Test all servers: the pick answers on one of the reachable ports.
        const QList<QObject *> bestCards = childrenNamed(screen, QStringLiteral("bestServerCard"));
        QVERIFY(!bestCards.isEmpty());
        QObject *bestCard = bestCards.first();
        auto *run = bestCard->property("run").value<BestServerRun *>();
        QVERIFY(run);
        QObject *runButton = bestCard->findChild<QObject *>(QStringLiteral("bestRunButton"));
        QVERIFY(runButton);
        QVERIFY(QMetaObject::invokeMethod(runButton, "clicked"));
        QVERIFY(run->running());
        QTRY_VERIFY_WITH_TIMEOUT(!run->running(), 30000);
        QCOMPARE(run->done(), our->count());
        QVERIFY(run->hasBest());
        QVERIFY(server.reachablePorts().contains(run->best()->server.port.toUShort()));
        const QString link = run->bestLink();
        QVERIFY(link.startsWith(QStringLiteral("tg://proxy?server=")));

        // Connect to best: no Telegram here, so the link is copied and the action recorded.
        QObject *connect = bestCard->findChild<QObject *>(QStringLiteral("connectButton"));
        QVERIFY(connect);
        QVERIFY(QMetaObject::invokeMethod(connect, "clicked"));
        QTRY_COMPARE_WITH_TIMEOUT(platform.clipboard->text(), link, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!ActivityController::to()->history().isEmpty(), 5000);
        const ActivityEntry entry = ActivityController::to()->history().first();
        QCOMPARE(entry.url, link);
        QCOMPARE(entry.kind, QStringLiteral("launch"));
        QCOMPARE(kindLabel(entry.kind), QStringLiteral("Applied"));
    }

    // A thousand community proxies scrolled page after page. Each page is merged into the
    // sorted list, partly among the rows on screen and partly after them: the view must never
    // go blank, and the whole list arrives.
    void largeListScrollsToTheEnd() {
        catalogue_service::CatalogueServer server;
        server.setDatabasePath(QStringLiteral(":memory:"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(server.loadDemoSeed(catalogue_service::DemoSize::large));

        ClientFixture fixture(server.baseUrl());
        fixture.storeDeviceKey(QStringLiteral("e2e-large-device"));
        FakePlatform platform;

        ServersWindow window(860);
        QQuickItem *screen = window.screen();
        QVERIFY2(screen, qPrintable(window.error()));

        ProxyListModel *our = ProxyController::to()->listModel(QStringLiteral("our"));
        QTRY_VERIFY_WITH_TIMEOUT(our->count() > 0, 15000);
        auto *list = screen->findChild<QQuickItem *>(QStringLiteral("proxyList"));
        QVERIFY(list);

        const auto cardsInView = [&] {
            const qreal top = list->property("contentY").toReal();
            const qreal bottom = top + list->height();
            int n = 0;
            for (QObject *o : childrenNamed(list, QStringLiteral("proxyCard"))) {
                const auto *card = static_cast<QQuickItem *>(o);
                if (card->isVisible() && card->y() + card->height() > top && card->y() < bottom)
                    ++n;
            }
            return n;
        };
        for (int step = 0; step < 5000 && (our->count() < 1000 || !list->property("atYEnd").toBool());
             ++step) {
            const qreal y = list->property("contentY").toReal();
            list->setProperty("contentY", y + 100);
            // The page that scroll asked for lands at this position.
            QTRY_VERIFY_WITH_TIMEOUT(!our->loadingMore(), 10000);
            QTest::qWait(5);
            QVERIFY2(cardsInView() > 0, qPrintable(QStringLiteral("nothing on screen at %1 px with %2 rows")
                                                       .arg(list->property("contentY").toReal())
                                                       .arg(our->count())));
        }
        QCOMPARE(our->count(), 1000);

        // Re-sorting the whole list from its end moves rows under the viewport.
        for (const ProxySort sort : {ProxySort::score, ProxySort::ping, ProxySort::time}) {
            ProxyController::to()->setSort(sort);
            QTest::qWait(20);
            QVERIFY(cardsInView() > 0);
        }
    }
};

QTEST_MAIN(TestE2eCatalogue)
#include "tst_e2e_catalogue.moc"
