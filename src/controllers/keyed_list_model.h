#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <algorithm>
#include <utility>
#include <vector>

// A list model whose rows are identified by an integer key. Replacing its content is applied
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
};

// `Derived` provides `qint64 keyOf(const T &) const` and
// `QList<int> changedRoles(const T &before, const T &after) const` (empty when unchanged).
template <class T, class Derived> class KeyedListModelOf : public KeyedListModel {
public:
    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : m_items.size();
    }
    const QList<T> &items() const { return m_items; }
    const T &at(int row) const { return m_items.at(row); }

    // Makes the content equal to `next`. Equal keys are paired in order of appearance, so a
    // list may hold a key twice.
    void assign(const QList<T> &next) {
        const int oldCount = m_items.size();
        using Key = std::pair<qint64, int>;
        const auto keysOf = [this](const QList<T> &list) {
            std::vector<Key> keys;
            keys.reserve(list.size());
            QHash<qint64, int> seen;
            for (const T &item : list) {
                const qint64 k = derived().keyOf(item);
                keys.emplace_back(k, seen[k]++);
            }
            return keys;
        };
        std::vector<Key> cur = keysOf(m_items);
        const std::vector<Key> target = keysOf(next);
        QHash<Key, int> targetRow;
        targetRow.reserve(int(target.size()));
        for (int i = 0; i < int(target.size()); ++i)
            targetRow.insert(target[i], i);

        // Rows whose key is gone, back to front in contiguous runs.
        for (int i = int(cur.size()) - 1; i >= 0; --i) {
            if (targetRow.contains(cur[i]))
                continue;
            int first = i;
            while (first > 0 && !targetRow.contains(cur[first - 1]))
                --first;
            beginRemoveRows({}, first, i);
            m_items.remove(first, i - first + 1);
            cur.erase(cur.begin() + first, cur.begin() + i + 1);
            endRemoveRows();
            i = first;
        }

        // Rows on a longest increasing run of target positions stay; every other row is moved
        // (or inserted) right after its predecessor in the target order, in target order.
        std::vector<int> order(cur.size());
        for (size_t i = 0; i < cur.size(); ++i)
            order[i] = targetRow.value(cur[i]);
        const std::vector<bool> stays = stayMask(order);
        std::vector<bool> staysAt(target.size(), false);
        for (size_t i = 0; i < cur.size(); ++i)
            staysAt[order[i]] = stays[i];

        const auto rowOf = [&cur](const Key &k) {
            return int(std::find(cur.begin(), cur.end(), k) - cur.begin());
        };
        for (int t = 0; t < int(target.size()); ++t) {
            if (staysAt[t])
                continue;
            const int dest = t == 0 ? 0 : rowOf(target[t - 1]) + 1;
            const int from = rowOf(target[t]);
            if (from == int(cur.size())) {
                beginInsertRows({}, dest, dest);
                m_items.insert(dest, next.at(t));
                cur.insert(cur.begin() + dest, target[t]);
                endInsertRows();
                continue;
            }
            if (dest == from || dest == from + 1)
                continue;
            const int to = dest > from ? dest - 1 : dest;
            notifyMoveBegin(from, dest);
            m_items.move(from, to);
            const Key k = cur[from];
            cur.erase(cur.begin() + from);
            cur.insert(cur.begin() + to, k);
            endMoveRows();
        }

        // Same rows, possibly new values.
        for (int i = 0; i < m_items.size(); ++i) {
            const QList<int> roles = derived().changedRoles(m_items.at(i), next.at(i));
            m_items[i] = next.at(i);
            if (roles.isEmpty())
                continue;
            const QModelIndex idx = index(i);
            Q_EMIT dataChanged(idx, idx, roles);
        }

        if (m_items.size() != oldCount)
            Q_EMIT countChanged();
    }

protected:
    QList<T> m_items;

private:
    const Derived &derived() const { return static_cast<const Derived &>(*this); }
};
