// Network images (promotions) as QML loads them, through the engine's manager factory,
// against a raw loopback server: bounded in size and time, connection closed when given up,
// no headers beyond Host, and the on-disk cache still serving a second load.
#include "ads/image_cache.h"
#include "test_http_server.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

// Drives the network managers that ImageCacheFactory creates against a loopback server started
// afresh in each test, so request and connection counts begin at zero. Two tests call a manager
// directly through the shared load() helper, and the last goes through a QML engine and a real
// Image. Client and server both advance through the event loop, so every wait has to keep it
// running. The cache folder is redirected once, before the first factory exists.
class TestNetImages : public QObject {
    Q_OBJECT

    QTemporaryDir m_cacheHome;

    // Loads `url` through `manager`; the reply may still run when the safety net ends.
    static std::unique_ptr<QNetworkReply> load(QNetworkAccessManager *manager, const QString &url) {
        // The manager is the reply's QObject parent, so callers must destroy the reply first.
        // Declaring it after the manager does that; the other order would delete it twice.
        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(QUrl(url))));
        QDeadlineTimer safety(15000);
        // Running out of time is not reported here, which is why callers check isFinished() before
        // anything else.
        while (!reply->isFinished() && !safety.hasExpired())
            QTest::qWait(20);
        return reply;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_cacheHome.isValid());
        qputenv("XDG_CACHE_HOME", m_cacheHome.path().toUtf8());
    }

    void hostileImagesAreCutOff_data() {
        QTest::addColumn<int>("kind"); // 0 endless, 1 trickling, 2 announced 300 MB
        QTest::newRow("endless body") << 0;
        QTest::newRow("one byte every 100 ms") << 1;
        QTest::newRow("300 MB announced") << 2;
    }
    void hostileImagesAreCutOff() {
        QFETCH(int, kind);
        TestHttpServer server;
        server.setHandler([kind](const RecordedRequest &) {
            if (kind == 0)
                return CannedReply::endless();
            if (kind == 1)
                return CannedReply::drip();
            CannedReply r = CannedReply::text("image/png", QByteArray(1024, 'x'));
            r.declaredLength = qint64(300) * 1024 * 1024;
            return r;
        });
        ImageCacheFactory factory;
        // With a byte arriving every 100 ms, a timer for 600 ms of silence would not fire, so the
        // trickling row passes only if the limit covers the whole load.
        factory.setImageTimeout(600ms);
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));

        for (int round = 1; round <= 2; ++round) {
            // A new name each round makes the second load a real request, and shows that the
            // manager still works after giving one up.
            const QString url = server.baseUrl() + QStringLiteral("promo-%1.png").arg(round);
            const auto reply = load(manager.get(), url);
            QVERIFY(reply->isFinished());
            QVERIFY(reply->error() != QNetworkReply::NoError);
            // A partial body must not reach the reader, even the 1024 bytes that do arrive in the
            // announced row.
            QVERIFY(reply->readAll().isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 3000);
            const qint64 sent = server.endlessBytesSent;
            // The 8 MiB on top leaves room for bytes the server has written but the client never
            // took.
            QVERIFY2(sent <= ImageCacheFactory::maximumImageBytes + 8 * 1024 * 1024,
                     qPrintable(QString::number(sent)));
            QTest::qWait(200);
            // An unchanged count after the pause shows that sending has really stopped.
            QCOMPARE(server.endlessBytesSent, sent);
        }
        QCOMPARE(server.requests.size(), 2);
    }

    void imageIsFetchedOnceWithOnlyTheHostHeader() {
        TestHttpServer server;
        // Just a signature and zeros, 208 bytes: this test compares bytes and decodes nothing.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\0');
        server.setHandler([&](const RecordedRequest &r) {
            if (r.path == "/moved.png")
                return CannedReply::redirect(302, "/promo.png");
            return CannedReply::text("image/png", png);
        });
        ImageCacheFactory factory;
        for (int round = 1; round <= 2; ++round) {
            // A new manager each round means the second load cannot rely on anything the first
            // manager held in memory.
            std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
            const auto reply = load(manager.get(), server.baseUrl() + "moved.png");
            QVERIFY(reply->isFinished());
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->readAll(), png);
            QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QString("image/png"));
            // The second load comes from the disk cache.
            QCOMPARE(server.requests.size(), 2);
        }
        // Both hops are checked, the redirect and its target. Comparing the whole list makes any
        // extra header fail, such as the User-Agent Qt adds by default.
        for (const RecordedRequest &r : server.requests)
            QCOMPARE(r.headerNames(), QList<QByteArray>{"Host"});
    }

    // As QML loads a promotion: an Image whose source is on the network, through the
    // engine's factory, decoded and ready.
    void qmlImageLoadsThroughTheFactory() {
        // Unequal sides, so swapped dimensions would show in the size check.
        QImage red(4, 3, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        TestHttpServer server;
        server.setHandler([&](const RecordedRequest &) { return CannedReply::text("image/png", png); });

        ImageCacheFactory factory; // outlives the engine
        QQmlEngine engine;
        // Must come before the engine makes its first network manager, or the Image would load
        // without this factory.
        engine.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { source: \"" + server.baseUrl().toUtf8() + "qml.png\" }",
                          QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, 10000); // Image.Ready
        QCOMPARE(image->property("sourceSize").toSize(), QSize(4, 3));
    }
};

QTEST_MAIN(TestNetImages)
#include "tst_net_images.moc"
