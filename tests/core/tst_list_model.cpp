/*
 * Checks how KeyedListModelOf turns its current list into a new one when assign() is called.
 * RowModel is a minimal model on top of it, and rows() and idsOf() translate between lists and
 * short strings of ids. The tests assign one list after another and compare the resulting order,
 * the signals sent on the way and the ids that surviving persistent indexes point at. Spies and
 * indexes have to be set up before the assign() they observe.
 */
#include "controllers/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Row {
    qint64 id = 0;
    QString text;
};

// Passes itself to its base as a template argument, so the base can call keyOf() and
// changedRoles() although they are not virtual. The key pairs rows of the old list with rows of
// the new one; changedRoles() then tells what differs within a pair.
class RowModel : public KeyedListModelOf<Row, RowModel> {
public:
    enum Roles { IdRole = Qt::UserRole + 1, TextRole };
    qint64 keyOf(const Row &r) const { return r.id; }
    // An empty list means that nothing changed. The id is not compared because it is the key by
    // which the two rows were paired.
    QList<int> changedRoles(const Row &a, const Row &b) const {
        return a.text == b.text ? QList<int>{} : QList<int>{TextRole};
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Row &r = at(index.row());
        return role == IdRole ? QVariant(r.id) : role == TextRole ? QVariant(r.text) : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override { return {{IdRole, "id"}, {TextRole, "text"}}; }
};

// "3 1 2" -> rows with those ids; "3=x" sets the text.
QList<Row> rows(const QString &spec) {
    QList<Row> out;
    // Skipping empty parts makes an empty spec give an empty list rather than one row with id 0.
    for (const QString &tok : spec.split(' ', Qt::SkipEmptyParts)) {
        const auto parts = tok.split('=');
        out.append(Row{parts[0].toLongLong(), parts.size() > 1 ? parts[1] : QString()});
    }
    return out;
}

// Reads through index() and data(), as a view would, instead of looking at the stored list.
QString idsOf(const RowModel &m) {
    QStringList ids;
    for (int i = 0; i < m.rowCount(); ++i)
        ids << m.data(m.index(i), RowModel::IdRole).toString();
    return ids.join(' ');
}

QString idsOf(const QList<Row> &list) {
    QStringList ids;
    for (const Row &r : list)
        ids << QString::number(r.id);
    return ids.join(' ');
}

} // namespace

class TestListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The moves column counts rowsMoved signals, whereas inserts and removes count rows, several
    // of which may share a signal.
    void appliesChangesRowByRow_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::newRow("fill empty") << ""
                                    << "1 2 3" << 0 << 3 << 0;
        QTest::newRow("same order") << "1 2 3"
                                    << "1 2 3" << 0 << 0 << 0;
        // Only 4 moves; 1, 2 and 3 keep their order and are merely shifted by it.
        QTest::newRow("one to the front") << "1 2 3 4"
                                          << "4 1 2 3" << 1 << 0 << 0;
        QTest::newRow("one to the end") << "4 1 2 3"
                                        << "1 2 3 4" << 1 << 0 << 0;
        // No two rows keep their order, so just one can stay and four moves are the fewest
        // possible.
        QTest::newRow("reverse") << "1 2 3 4 5"
                                 << "5 4 3 2 1" << 4 << 0 << 0;
        // 2, 3 and 4 keep their order, so only the two ends move.
        QTest::newRow("swap ends") << "1 2 3 4 5"
                                   << "5 2 3 4 1" << 2 << 0 << 0;
        QTest::newRow("merge appends") << "3 2 1"
                                       << "3 2 1 9 8" << 0 << 2 << 0;
        // 9 and 8 go in around 3, 2 and 1, whose own order is unchanged, so nothing moves.
        QTest::newRow("merge and re-sort") << "3 2 1"
                                           << "9 3 8 2 1" << 0 << 2 << 0;
        QTest::newRow("replace page") << "1 2 3"
                                      << "4 2 5" << 0 << 2 << 2;
        QTest::newRow("clear") << "1 2 3"
                               << "" << 0 << 0 << 3;
        // Keys need not be unique. The old 2 is paired with the first 2 of the new list, which
        // takes a move, and the second 2 is inserted.
        QTest::newRow("repeated key") << "1 2"
                                      << "2 1 2" << 1 << 1 << 0;
        // The first old 2 is kept and ends up behind 1, which takes a move; the last one is
        // removed.
        QTest::newRow("repeated key dropped") << "2 1 2"
                                              << "1 2" << 1 << 0 << 1;
    }
    void appliesChangesRowByRow() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, moves);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        RowModel model;
        model.assign(rows(before));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // Each surviving row keeps its identity through the change.
        QList<QPersistentModelIndex> persistent;
        for (int i = 0; i < model.rowCount(); ++i)
            persistent << QPersistentModelIndex(model.index(i));
        // Copied before the second assign(), so old[i] is the row that persistent[i] pointed at.
        const QList<Row> old = model.items();

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&model, &KeyedListModel::countChanged);

        model.assign(rows(after));
        QCOMPARE(idsOf(model), idsOf(rows(after)));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(layout.size(), 0);
        QCOMPARE(moved.size(), moves);
        // Arguments 1 and 2 of the signal are the first and last row, both included, so a signal
        // for rows 3 to 4 adds 4 - 3 + 1 = 2.
        int insertedRows = 0;
        for (const auto &args : inserted)
            insertedRows += args[2].toInt() - args[1].toInt() + 1;
        int removedRows = 0;
        for (const auto &args : removed)
            removedRows += args[2].toInt() - args[1].toInt() + 1;
        QCOMPARE(insertedRows, inserts);
        QCOMPARE(removedRows, removes);
        // One countChanged for the whole assign() if the size differs, otherwise none: going from
        // "1 2 3" to "4 2 5" removes and inserts two rows but ends at the same size.
        QCOMPARE(count.size(), rows(before).size() == rows(after).size() ? 0 : 1);

        for (int i = 0; i < persistent.size(); ++i) {
            // The index of a removed row becomes invalid and has nothing left to compare.
            if (!persistent[i].isValid())
                continue;
            QCOMPARE(persistent[i].data(RowModel::IdRole).toLongLong(), old[i].id);
        }
    }

    void changedValuesEmitDataChangedForTheirRole() {
        RowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.assign(rows("1=a 2=b 3=c"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        // Order and content change in one call. Only the text of 2 differs, so 1 and 3 may move
        // but must not report changed data.
        model.assign(rows("3=c 2=B 1=a"));
        QCOMPARE(idsOf(model), QString("3 2 1"));
        QCOMPARE(changed.size(), 1);
        // Id 2 is the middle row before and after the reversal.
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{RowModel::TextRole});
        QCOMPARE(model.data(model.index(1), RowModel::TextRole).toString(), QString("B"));
    }

    void randomReordersKeepIdentity() {
        // The fixed seed makes the 300 rounds the same on each run, so a failure can be repeated.
        QRandomGenerator rng(20240501);
        RowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Row> current;
        for (int round = 0; round < 300; ++round) {
            // Keep a random subset of the current rows, add a few new ones, shuffle.
            QList<Row> next;
            for (const Row &r : current) {
                // bounded(5) gives 0 to 4, so about one row in five is dropped.
                if (rng.bounded(5) != 0)
                    next.append(r);
            }
            const int fresh = rng.bounded(4);
            // Zero to three rows come in with ids from 0 to 39. Such an id may already be in the
            // list, so repeated keys occur here too.
            for (int i = 0; i < fresh; ++i)
                next.append(Row{qint64(rng.bounded(40)), QString()});
            std::shuffle(next.begin(), next.end(), rng);

            QList<QPersistentModelIndex> persistent;
            for (int i = 0; i < model.rowCount(); ++i)
                persistent << QPersistentModelIndex(model.index(i));
            const QList<Row> old = model.items();

            model.assign(next);
            QCOMPARE(idsOf(model), idsOf(next));
            for (int i = 0; i < persistent.size(); ++i) {
                if (persistent[i].isValid())
                    QCOMPARE(persistent[i].data(RowModel::IdRole).toLongLong(), old[i].id);
            }
            // Keeps current equal to what the model holds, so the next round starts from the same
            // rows.
            current = next;
        }
    }
};

QTEST_GUILESS_MAIN(TestListModel)
#include "tst_list_model.moc"
