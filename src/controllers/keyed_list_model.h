#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

// A list model whose rows are identified by a key (any hashable value). Replacing its content is applied
// as row removals, row moves, row inserts and dataChanged for rows whose values changed,
// never as a reset, so a view's delegate (a card with its running probe and animations)
// stays with its record when the list is re-sorted or merged.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    // Rows of `order` (values are the target rows of the current items) that can stay where
    // they are: a longest increasing subsequence. Moving every other row is the fewest moves.
    static std::vector<bool> stayMask(const std::vector<int> &order);

    void notifyMoveBegin(int from, int dest) { beginMoveRows({}, from, from, {}, dest); }

    // Counts live labels below a label (a Fenwick tree over a fixed, sorted label set).
    class LabelCounter {
    public:
        explicit LabelCounter(std::vector<qint64> sortedLabels)
            : m_labels(std::move(sortedLabels)), m_tree(m_labels.size() + 1, 0) {}
        void add(qint64 label, int delta) {
            for (size_t i = slot(label) + 1; i < m_tree.size(); i += i & (~i + 1))
                m_tree[i] += delta;
        }
        int countBelow(qint64 label) const {
            int sum = 0;
            for (size_t i = slot(label); i > 0; i -= i & (~i + 1))
                sum += m_tree[i];
            return sum;
        }

    private:
        size_t slot(qint64 label) const {
            return size_t(std::lower_bound(m_labels.begin(), m_labels.end(), label) - m_labels.begin());
        }
        std::vector<qint64> m_labels;
        std::vector<int> m_tree;
    };

    // Row order is label order. Current rows are labelled (i + 1) * (n + 2); a row placed
    // after an anchor (the start, or a row that stays) takes the anchor's label plus its
    // place in the chain, which stays below the next current label. Counting the labels
    // below a label gives its row. Here n is the number of target rows; curOf gives the
    // current row of each target row (or -1) and stays marks the current rows that stay.
    static qint64 initialLabel(int row, int n) { return qint64(row + 1) * (n + 2); }
    // The label of each target row once placed.
    static std::vector<qint64> finalLabels(const std::vector<int> &curOf, const std::vector<bool> &stays);
    // A counter over every label a row has or will have, holding the current rows' labels.
    static LabelCounter liveLabels(const std::vector<qint64> &finalLabel, const std::vector<int> &curOf,
                                   const std::vector<bool> &stays);
};

// `Derived` provides `Key keyOf(const T &) const` (Key hashable, e.g. qint64 or QString) and
// `QList<int> changedRoles(const T &before, const T &after) const` (empty when unchanged).
template <class T, class Derived> class KeyedListModelOf : public KeyedListModel {
public:
    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    // The content as last assigned, whole: while an assignment is being signalled row by row
    // this still holds the previous list.
    const QList<T> &items() const { return m_items; }
    // The record shown in `row` (also in the middle of an assignment).
    const T &at(int row) const { return *m_rows.at(row); }

    // Makes the content equal to `next`. Equal keys are paired in order of appearance, so a
    // list may hold a key twice.
    void assign(const QList<T> &nextList) {
        const int oldCount = int(m_rows.size());
        // Rows point into two stable buffers while they are being rearranged: the previous
        // list's and the new one's. Moving a row moves a pointer, not a record.
        const QList<T> previous = m_items;
        // A copy keeps the new buffer alive even if a slot run by the row signals changes the
        // caller's list.
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
        const QList<T> next = nextList;
        using Key = RowKey<Derived>;
        std::vector<Key> cur = rowKeys<Key>(previous);
        const QHash<Key, int> targetRow = rowsByKey(rowKeys<Key>(next));

        removeGoneRows(cur, targetRow);
        placeRows(cur, targetRow, next);
        takeValues(next);

        m_items = next;
        for (int i = 0; i < int(m_rows.size()); ++i)
            m_rows[i] = m_items.constData() + i;
        if (int(m_rows.size()) != oldCount)
            Q_EMIT countChanged();
    }

private:
    // A row's identity: its record's key and how many earlier records have the same key.
    template <class D>
    using RowKey =
        std::pair<std::decay_t<decltype(std::declval<const D &>().keyOf(std::declval<const T &>()))>, int>;

    template <class Key> std::vector<Key> rowKeys(const QList<T> &list) const {
        using K = typename Key::first_type;
        std::vector<Key> keys;
        keys.reserve(list.size());
        QHash<K, int> seen;
        for (const T &item : list) {
            const K k = derived().keyOf(item);
            keys.emplace_back(k, seen[k]++);
        }
        return keys;
    }

    template <class Key> static QHash<Key, int> rowsByKey(const std::vector<Key> &keys) {
        QHash<Key, int> rows;
        rows.reserve(int(keys.size()));
        for (int i = 0; i < int(keys.size()); ++i)
            rows.insert(keys[i], i);
        return rows;
    }

    // Rows whose key is gone, back to front in contiguous runs.
    template <class Key> void removeGoneRows(std::vector<Key> &cur, const QHash<Key, int> &targetRow) {
        for (int i = int(cur.size()) - 1; i >= 0; --i) {
            if (targetRow.contains(cur[i]))
                continue;
            int first = i;
            while (first > 0 && !targetRow.contains(cur[first - 1]))
                --first;
            beginRemoveRows({}, first, i);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
            cur.erase(cur.begin() + first, cur.begin() + i + 1);
            endRemoveRows();
            i = first;
        }
    }

    // Rows on a longest increasing run of target positions stay; every other row is moved
    // (or inserted) right after its predecessor in the target order, in target order.
    // `cur` holds only keys that `next` has.
    template <class Key>
    void placeRows(const std::vector<Key> &cur, const QHash<Key, int> &targetRow, const QList<T> &next) {
        const int n = int(next.size());
        const int m = int(cur.size());
        std::vector<int> order(m);
        std::vector<int> curOf(n, -1);
        for (int i = 0; i < m; ++i) {
            order[i] = targetRow.value(cur[i]);
            curOf[order[i]] = i;
        }
        const std::vector<bool> stays = stayMask(order);
        const auto staysAt = [&](int t) { return curOf[t] >= 0 && stays[curOf[t]]; };
        const std::vector<qint64> finalLabel = finalLabels(curOf, stays);
        LabelCounter live = liveLabels(finalLabel, curOf, stays);

        for (int t = 0; t < n; ++t) {
            if (staysAt(t))
                continue;
            const int i = curOf[t];
            const qint64 label = finalLabel[t];
            const int dest = live.countBelow(label);
            if (i < 0) {
                beginInsertRows({}, dest, dest);
                m_rows.insert(m_rows.begin() + dest, next.constData() + t);
                live.add(label, 1);
                endInsertRows();
                continue;
            }
            const int from = live.countBelow(initialLabel(i, n));
            live.add(initialLabel(i, n), -1);
            live.add(label, 1);
            if (dest == from || dest == from + 1)
                continue;
            notifyMoveBegin(from, dest);
            moveOne(m_rows, from, dest > from ? dest - 1 : dest);
            endMoveRows();
        }
    }

    // Same rows, possibly new values.
    void takeValues(const QList<T> &next) {
        for (int i = 0; i < int(m_rows.size()); ++i) {
            const T *now = next.constData() + i;
            if (m_rows[i] == now)
                continue;
            const QList<int> roles = derived().changedRoles(*m_rows[i], *now);
            m_rows[i] = now;
            if (roles.isEmpty())
                continue;
            const QModelIndex idx = index(i);
            Q_EMIT dataChanged(idx, idx, roles);
        }
    }

private:
    template <class V> static void moveOne(std::vector<V> &v, int from, int to) {
        if (from < to)
            std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
        else
            std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
    }
    const Derived &derived() const { return static_cast<const Derived &>(*this); }

    QList<T> m_items;
    // What each row shows; points into m_items between assignments.
    std::vector<const T *> m_rows;
};

// The base of a keyed model: `class M : public OMBREL_KEYED_LIST_MODEL(T, M)`. moc is shown
// KeyedListModel, the class that holds the meta-object (the template adds none); the QML
// tooling cannot see through a template base and would give the model no prototype.
#ifdef Q_MOC_RUN
#define OMBREL_KEYED_LIST_MODEL(T, Derived) KeyedListModel
#else
#define OMBREL_KEYED_LIST_MODEL(T, Derived) KeyedListModelOf<T, Derived>
#endif
