/*
 * Checks that Navigation turns replace, push and pop into signals, and answers true, only while a
 * navigator object is attached. The request helper listens to the three signals, makes one call
 * and returns the answer with the recorded texts, so a test compares both at once. Plain QObjects
 * serve as navigators, and destroying one has to count as detaching it.
 */
#include "base/navigation.h"

#include <QtTest>

#include <memory>

class TestNavigation : public QObject {
    Q_OBJECT

    // Runs one request by name and returns what it answered plus every request signal it caused,
    // as "signal:route:args" texts.
    static std::pair<bool, QStringList> request(Navigation &nav, const QString &op) {
        QStringList seen;
        // Context object for the connections. It is declared after the list, so it is destroyed
        // first and cuts the connections before the list they write to is gone; the same nav is
        // used again by the next call.
        QObject sink;
        QObject::connect(&nav, &Navigation::replaceRequested, &sink,
                         [&](const QString &r) { seen << "replace:" + r; });
        QObject::connect(&nav, &Navigation::pushRequested, &sink,
                         [&](const QString &r, const QVariantMap &a) {
                             seen << "push:" + r + ":" + a.value("link").toString();
                         });
        QObject::connect(&nav, &Navigation::popRequested, &sink, [&] { seen << "pop"; });
        bool answer = false;
        if (op == "replace")
            answer = nav.replace("/HomeScreen");
        else if (op == "push")
            answer = nav.push("/web", {{"link", "https://a.example/"}});
        else
            answer = nav.pop();
        return {answer, seen};
    }

private Q_SLOTS:
    void requestsReachOnlyAnAttachedNavigator_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("signal");
        QTest::newRow("replace") << "replace"
                                 << "replace:/HomeScreen";
        QTest::newRow("push with args") << "push"
                                        << "push:/web:https://a.example/";
        QTest::newRow("pop") << "pop"
                             << "pop";
    }
    void requestsReachOnlyAnAttachedNavigator() {
        QFETCH(QString, op);
        QFETCH(QString, signal);
        Navigation nav;

        // With nothing attached, the call must answer false and emit nothing.
        QCOMPARE(request(nav, op), std::make_pair(false, QStringList{}));

        auto root = std::make_unique<QObject>();
        nav.attach(root.get());
        QCOMPARE(request(nav, op), std::make_pair(true, QStringList{signal}));

        root.reset(); // the window closed: its navigator goes with it
        // No detach was called, so Navigation has to notice the destruction by itself.
        QCOMPARE(request(nav, op), std::make_pair(false, QStringList{}));
    }

    void hasNavigatorFollowsAttachDetachAndDestruction() {
        Navigation nav;
        QList<bool> states; // hasNavigator as seen by each change notification
        // Reads the state inside the notification, so it must already be updated when the signal
        // is emitted.
        connect(&nav, &Navigation::hasNavigatorChanged, this, [&] { states << nav.hasNavigator(); });

        QObject stranger;
        auto root = std::make_unique<QObject>();
        nav.attach(root.get());
        nav.attach(root.get()); // same navigator again: no change
        nav.detach(&stranger);  // not the attached one: ignored
        QVERIFY(nav.hasNavigator());
        QCOMPARE(nav.navigator(), root.get());
        nav.detach(root.get());
        nav.attach(root.get());
        root.reset();
        QVERIFY(!nav.hasNavigator());
        // The first attach gives true, the repeated attach and the stranger's detach give nothing,
        // then detach, attach and destruction give false, true, false.
        QCOMPARE(states, (QList<bool>{true, false, true, false}));

        // A replacement navigator after the first one is gone works like the first.
        QObject next;
        nav.attach(&next);
        QVERIFY(nav.replace("/"));
    }

    void instanceIsShared() {
        QVERIFY(Navigation::instance());
        QCOMPARE(Navigation::instance(), Navigation::instance());
        // Holds because the other tests attach only to their own local Navigation objects, not to
        // the shared one.
        QVERIFY(!Navigation::instance()->hasNavigator());
    }
};

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_platform_navigation.moc"
