/*
 * Exercises the service locator through its static calls and checks when registered objects are
 * made, started, found and deleted. Small probe types append to one shared log from their start
 * hooks and destructors, so a test can compare the exact order of those steps. The locator's
 * registrations outlive a test function, so the log is emptied before a test and the locator is
 * reset after it. Asynchronous factories wait for a Gate signal, which lets a test place other
 * calls between a registration and its completion.
 */
#include "base/service_locator.h"

#include <QCoroSignal>
#include <QRegularExpression>
#include <QtTest>

#include <stdexcept>

namespace {

// Deletions made by the reset in cleanup() are logged too, after the test's comparisons; init()
// removes them before the next test.
QStringList events; // start hooks, makes and deletions, in the order they happened

struct First {
    void onInit() { events << "First.onInit"; }
    ~First() { events << "~First"; }
};

struct Second {
    // Set in the start hook alone, so a match with the registered First shows that First could
    // already be found when this hook ran.
    First *seen = nullptr;
    void onInit() {
        seen = ServiceLocator::find<First>();
        events << "Second.onInit";
    }
};

// Without an onInit member, this type checks that put() also takes objects that have no start
// hook.
struct NoHook {
    int value = 7;
};

struct Lazy {
    // Equals the object's own address when the lookup inside the hook returned the instance being
    // started instead of making another.
    Lazy *self = nullptr;
    void onInit() {
        self = ServiceLocator::find<Lazy>(); // a start hook may reach its own type
        events << "Lazy.onInit";
    }
    ~Lazy() { events << "~Lazy"; }
};

struct Async {
    void onInit() { events << "Async.onInit"; }
    ~Async() { events << "~Async"; }
};

struct Never {};

} // namespace

// Opens when the test says so; stands for an asynchronous start such as a service's init().
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

class TestServiceLocator : public QObject {
    Q_OBJECT

    // A factory that completes when the gate opens, throwing instead when asked to.
    static std::function<QCoro::Task<Async *>()> gatedFactory(Gate *gate, bool fail = false) {
        // A lambda coroutine reads its captures from the closure, not from its own frame, so the
        // closure must stay alive until the coroutine ends: fail is read after the wait.
        return [gate, fail]() -> QCoro::Task<Async *> {
            co_await qCoro(gate, &Gate::opened);
            // Logged after the wait and before the throw, so both outcomes leave a trace that a
            // test can wait for.
            events << (fail ? "Async failing" : "Async made");
            if (fail)
                throw std::runtime_error("init failed");
            co_return new Async;
        };
    }

private Q_SLOTS:
    void init() { events.clear(); }
    void cleanup() { ServiceLocator::reset(); }

    void immediateStartsBeforeNextRegistration() {
        First *first = ServiceLocator::put(new First);
        QCOMPARE(events, QStringList{"First.onInit"});
        Second *second = ServiceLocator::put(new Second);
        QCOMPARE(second->seen, first);
        QCOMPARE(events, (QStringList{"First.onInit", "Second.onInit"}));
        QCOMPARE(ServiceLocator::find<First>(), first);
        QCOMPARE(ServiceLocator::put(new NoHook)->value, 7);
        QCOMPARE(ServiceLocator::find<NoHook>()->value, 7);
    }

    void immediateIsNotDropped() {
        First *first = ServiceLocator::put(new First);
        // drop() leaves an object registered with put() in place, whereas it deletes one made by a
        // lazy factory.
        ServiceLocator::drop<First>();
        QCOMPARE(ServiceLocator::find<First>(), first);
        QVERIFY(!events.contains("~First"));
    }

    void registeringSameObjectTwiceKeepsIt() {
        First *first = ServiceLocator::put(new First);
        // Replacing a registration must not delete the old object first when old and new are the
        // same pointer.
        QCOMPARE(ServiceLocator::put(first), first);
        QCOMPARE(ServiceLocator::find<First>(), first);
        ServiceLocator::reset();
        QCOMPARE(events.count("~First"), 1);
    }

    void lazyMadeOnceOnFirstLookup() {
        int made = 0;
        ServiceLocator::lazyPut<Lazy>([&made] {
            ++made;
            return new Lazy;
        });
        // A lazy type counts as registered while no instance exists yet.
        QVERIFY(ServiceLocator::isRegistered<Lazy>());
        QCOMPARE(made, 0);
        QVERIFY(events.isEmpty());

        Lazy *a = ServiceLocator::find<Lazy>();
        QCOMPARE(a->self, a);
        QCOMPARE(ServiceLocator::find<Lazy>(), a);
        // Two lookups here and one inside the start hook share a single make.
        QCOMPARE(made, 1);
        QCOMPARE(events, QStringList{"Lazy.onInit"});
    }

    void droppedLazyIsMadeAgain() {
        int made = 0;
        ServiceLocator::lazyPut<Lazy>([&made] {
            ++made;
            return new Lazy;
        });
        ServiceLocator::find<Lazy>();
        // Deletes the instance but keeps the factory, so the next lookup can make another.
        ServiceLocator::drop<Lazy>();
        QCOMPARE(events, (QStringList{"Lazy.onInit", "~Lazy"}));

        Lazy *again = ServiceLocator::find<Lazy>();
        QCOMPARE(again->self, again);
        // The count proves the second make; comparing addresses would not, since the allocator may
        // reuse the freed one.
        QCOMPARE(made, 2);
        QCOMPARE(ServiceLocator::find<Lazy>(), again);
    }

    void lazyFactoryFailureIsRetried() {
        bool fail = true;
        ServiceLocator::lazyPut<Lazy>([&fail]() -> Lazy * {
            if (fail)
                throw std::runtime_error("not yet");
            return new Lazy;
        });
        // The factory's exception reaches the caller with its type intact, and the failed attempt
        // must leave the factory registered for the next lookup.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ServiceLocator::find<Lazy>());
        fail = false;
        QVERIFY(ServiceLocator::find<Lazy>());
    }

    void lazyFactoryNeedingItselfFailsInsteadOfRecursing() {
        ServiceLocator::lazyPut<Lazy>([]() -> Lazy * {
            // This nested lookup throws, which leaves the factory before the new below it; the log
            // therefore stays empty.
            ServiceLocator::find<Lazy>();
            return new Lazy;
        });
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ServiceLocator::find<Lazy>());
        QVERIFY(events.isEmpty());
    }

    void asyncAvailableOnlyAfterFactoryCompletes() {
        Gate gate;
        ServiceLocator::putAsync<Async>(gatedFactory(&gate));
        // Later registrations go on while the factory waits.
        First *first = ServiceLocator::put(new First);
        QCOMPARE(ServiceLocator::find<First>(), first);
        QVERIFY(!ServiceLocator::isRegistered<Async>());
        // A pending asynchronous type is not found, and the lookup throws instead of waiting for
        // the factory.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ServiceLocator::find<Async>());

        // The factory must already be waiting here, because a signal emitted before the wait began
        // would not be remembered.
        Q_EMIT gate.opened();
        QTRY_VERIFY(ServiceLocator::isRegistered<Async>());
        Async *async = ServiceLocator::find<Async>();
        QCOMPARE(ServiceLocator::find<Async>(), async);
        QCOMPARE(events, (QStringList{"First.onInit", "Async made", "Async.onInit"}));
        ServiceLocator::drop<Async>(); // permanent once registered
        QCOMPARE(ServiceLocator::find<Async>(), async);
    }

    void asyncFailureLeavesTypeUnregistered() {
        Gate gate;
        ServiceLocator::putAsync<Async>(gatedFactory(&gate, true));
        // Must be set before the gate opens; the test also fails if the warning never comes. The
        // pattern is anchored at its end only, leaving the text in front free.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was not registered: init failed$"));
        Q_EMIT gate.opened();
        QTRY_COMPARE(events, QStringList{"Async failing"});
        QVERIFY(!ServiceLocator::isRegistered<Async>());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ServiceLocator::find<Async>());
    }

    void asyncCompletingAfterResetIsDiscarded() {
        Gate gate;
        ServiceLocator::putAsync<Async>(gatedFactory(&gate));
        // Resets while the factory is still waiting. The factory completes later all the same, and
        // its object is deleted without being registered or started.
        ServiceLocator::reset();
        Q_EMIT gate.opened();
        QTRY_COMPARE(events, (QStringList{"Async made", "~Async"}));
        QVERIFY(!ServiceLocator::isRegistered<Async>());
    }

    void unregisteredLookupFails() {
        QVERIFY(!ServiceLocator::isRegistered<Never>());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ServiceLocator::find<Never>());
    }
};

QTEST_GUILESS_MAIN(TestServiceLocator)
#include "tst_service_locator.moc"
