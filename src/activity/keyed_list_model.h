#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// A list model whose content is replaced by key: rows that stay keep their identity (and
// their delegate in a view), so a replacement becomes removes, moves, inserts and
// dataChanged, never a reset. Equal keys may repeat; such rows are interchangeable.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    // Turns `rows` into `next` with row-level notifications. `same` tells whether two items
    // with the same key also show the same data; when not, the row gets dataChanged.
    template <class Item>
    void syncRows(QList<Item> &rows, const QList<Item> &next, const std::function<QString(const Item &)> &key,
                  const std::function<bool(const Item &, const Item &)> &same) {
        const int before = int(rows.size());

        QHash<QString, int> wanted;
        for (const Item &item : next)
            ++wanted[key(item)];

        // Drop rows whose key is not (or not that often) wanted, one contiguous run at a time.
        QList<bool> drop(rows.size(), false);
        {
            QHash<QString, int> kept;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const QString k = key(rows[i]);
                if (kept[k] < wanted.value(k))
                    ++kept[k];
                else
                    drop[i] = true;
            }
        }
        for (qsizetype end = rows.size() - 1; end >= 0;) {
            if (!drop[end]) {
                --end;
                continue;
            }
            qsizetype first = end;
            while (first > 0 && drop[first - 1])
                --first;
            beginRemoveRows(QModelIndex(), int(first), int(end));
            rows.remove(first, end - first + 1);
            endRemoveRows();
            end = first - 1;
        }

        // Rows still waiting to be placed, by key.
        QHash<QString, int> available;
        for (const Item &item : rows)
            ++available[key(item)];

        for (qsizetype i = 0; i < next.size(); ++i) {
            const QString k = key(next[i]);
            if (i < rows.size() && key(rows[i]) == k) {
                --available[k];
                updateRow(rows, i, next[i], same);
                continue;
            }
            if (available.value(k) > 0) {
                qsizetype j = i + 1;
                while (key(rows[j]) != k)
                    ++j;
                beginMoveRows(QModelIndex(), int(j), int(j), QModelIndex(), int(i));
                rows.move(j, i);
                endMoveRows();
                --available[k];
                updateRow(rows, i, next[i], same);
                continue;
            }
            // A run of new items goes in with one insert.
            qsizetype last = i;
            while (last + 1 < next.size() && available.value(key(next[last + 1])) == 0)
                ++last;
            beginInsertRows(QModelIndex(), int(i), int(last));
            for (qsizetype n = i; n <= last; ++n)
                rows.insert(n, next[n]);
            endInsertRows();
            i = last;
        }
        Q_ASSERT(rows.size() == next.size());
        if (rows.size() != before)
            Q_EMIT countChanged();
    }

private:
    template <class Item>
    void updateRow(QList<Item> &rows, qsizetype i, const Item &item,
                   const std::function<bool(const Item &, const Item &)> &same) {
        if (same(rows[i], item))
            return;
        rows[i] = item;
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
};
