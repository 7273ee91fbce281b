/*
 * Tests that a coroutine handed to runDetached and awaited by nobody still runs to its end, and
 * that an exception it throws becomes a line in the given logging category. The request coroutine
 * fails on demand, before or after its first suspension, and raises a flag just before that. The
 * test waits for the flag, then compares the lines that LogLines collected through the cardsLine
 * filter. A second test checks which output levels the categories have when no rule is set.
 */
#include "client/detached_task.h"
#include "log_lines.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QtTest>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// What reaches the cards' category.
bool cardsLine(const QMessageLogContext &context, const QString &) {
    return context.category && QLatin1String(context.category) == QLatin1String("ombrel.cards");
}

// Takes the text by value, so the coroutine frame owns a copy that survives the wait; the flag is
// a bare pointer and must outlive the task.
QCoro::Task<bool> request(QString how, bool *ended) {
    if (how.startsWith(QLatin1String("late")))
        co_await QCoro::sleepFor(20ms);
    *ended = true;
    if (how.endsWith(QLatin1String("api")))
        throw ApiException{QStringLiteral("network_error"), QStringLiteral("offline")};
    if (how.endsWith(QLatin1String("std")))
        throw std::runtime_error("disk full");
    co_return true;
}

} // namespace

class TestDetachedTask : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Filter rules hold for the whole process. Without this reset after each row, the debug rule
    // would carry over into the "debug off by default" row.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void failureIsLoggedToItsCategory_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("debugOn");
        QTest::addColumn<QStringList>("expected");
        const QString api = QStringLiteral("voting failed: ApiException(network_error): offline");
        QTest::newRow("fails after a wait") << "late api" << true << QStringList{api};
        QTest::newRow("fails before its first wait") << "at once api" << true << QStringList{api};
        QTest::newRow("standard exception")
            << "late std" << true << QStringList{QStringLiteral("voting failed: disk full")};
        QTest::newRow("succeeds") << "late ok" << true << QStringList();
        QTest::newRow("debug off by default") << "late api" << false << QStringList();
    }

    // The task runs to its end unawaited; its failure reaches its area's category, and only
    // when that category's debug output is on.
    void failureIsLoggedToItsCategory() {
        QFETCH(QString, how);
        QFETCH(bool, debugOn);
        QFETCH(QStringList, expected);
        if (debugOn)
            QLoggingCategory::setFilterRules(QStringLiteral("ombrel.cards.debug=true"));
        LogLines log(&cardsLine);
        bool ended = false;
        runDetached(request(how, &ended), lcCards, "voting");
        QTRY_VERIFY(ended);
        // The flag rises before the throw, so the log line may still be to come. The wait also
        // gives an unwanted line time to show up in the rows that expect none.
        QTest::qWait(30);
        QCOMPARE(log.lines, expected);
    }

    // Quiet below warnings unless turned on, in every area.
    void categoriesWarnButDoNotChatter() {
        for (auto category : {lcClient, lcQuality, lcBoot, lcLists, lcCards, lcPromotions, lcNews, lcForms}) {
            QVERIFY2(QLatin1String(category().categoryName()).startsWith(QLatin1String("ombrel.")),
                     category().categoryName());
            QVERIFY2(!category().isDebugEnabled(), category().categoryName());
            QVERIFY2(!category().isInfoEnabled(), category().categoryName());
            QVERIFY2(category().isWarningEnabled(), category().categoryName());
        }
    }
};

QTEST_GUILESS_MAIN(TestDetachedTask)
#include "tst_detached_task.moc"
