/*
 * Shows the rows of a source model whose search text contains every word of the filter. Each shown
 * row is a persistent index into the source, so it follows its record as the source changes. The
 * indexes are kept in ascending source order, which the binary search in shownRowAtOrAfter depends
 * on. Source signals and filter changes become row inserts, removals and moves here, with a full
 * rebuild on a source reset or layout change. Count changes are announced once a whole batch is
 * done.
 */
#include "controllers/list_filter_model.h"

#include <algorithm>

ListFilterModel::ListFilterModel(QAbstractItemModel *source, QObject *parent)
    : QAbstractListModel(parent), m_source(source) {
    // A source without a searchText role leaves -1 here.
    m_searchRole = source->roleNames().key(QByteArrayLiteral("searchText"), -1);
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &p, int first, int last) {
                if (!p.isValid())
                    onRowsInserted(first, last);
            });
    // Handled before the removal, while the persistent indexes still know their rows; afterwards
    // those of removed rows are invalid.
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &p, int first, int last) {
                if (!p.isValid())
                    onRowsAboutToBeRemoved(first, last);
            });
    connect(source, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int dest) {
                onRowsMoved(first, last, dest);
            });
    connect(source, &QAbstractItemModel::dataChanged, this, &ListFilterModel::onDataChanged);
    // The source's own count changes only once the rows are gone, so this waits for rowsRemoved.
    connect(source, &QAbstractItemModel::rowsRemoved, this, &ListFilterModel::sourceCountChanged);
    connect(source, &QAbstractItemModel::modelReset, this, &ListFilterModel::rebuild);
    connect(source, &QAbstractItemModel::layoutChanged, this, &ListFilterModel::rebuild);
    for (int i = 0; i < source->rowCount(); ++i)
        m_rows.emplace_back(source->index(i, 0));
    m_lastCount = int(m_rows.size());
}

// Only the filter text passes through here; accepts compares the source's search text as it comes,
// so that role has to supply text already in this form.
QString ListFilterModel::folded(const QString &text) {
    QString out = text.toCaseFolded();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Each replacement is one character for one, so the length stays the same. Both digit
        // ranges end up as ASCII: U+06F5 and U+0665 each become 5.
        if (u == u'\u064A' || u == u'\u0649')
            c = QChar(u'\u06CC'); // Arabic yeh forms -> Persian yeh
        else if (u == u'\u0643')
            c = QChar(u'\u06A9'); // Arabic kaf -> Persian keheh
        else if (u >= u'\u06F0' && u <= u'\u06F9')
            c = QChar(u'0' + (u - u'\u06F0'));
        else if (u >= u'\u0660' && u <= u'\u0669')
            c = QChar(u'0' + (u - u'\u0660'));
    }
    return out;
}

void ListFilterModel::setFilterText(const QString &text) {
    if (text == m_filterText)
        return;
    m_filterText = text;
    // Text made only of spaces gives no words, and then every row is accepted.
    m_words = folded(text).split(QChar(u' '), Qt::SkipEmptyParts);
    Q_EMIT filterTextChanged();
    refilter();
}

int ListFilterModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ListFilterModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()) || !m_source)
        return {};
    return m_rows[size_t(index.row())].data(role);
}

QHash<int, QByteArray> ListFilterModel::roleNames() const {
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>{};
}

// Words match as substrings in any order: "ab cd" accepts "xcd yab".
bool ListFilterModel::accepts(int sourceRow) const {
    if (m_words.isEmpty())
        return true;
    const QString hay = m_source->index(sourceRow, 0).data(m_searchRole).toString();
    return std::all_of(m_words.cbegin(), m_words.cend(),
                       [&hay](const QString &w) { return hay.contains(w); });
}

// Serves both as lookup and as insertion point. With source rows 0, 2 and 5 shown, 2 gives 1, 3
// gives 2, and 6 gives 3, the end. A caller that wants an exact match must still compare the row
// found.
int ListFilterModel::shownRowAtOrAfter(int sourceRow) const {
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow,
                                     [](const QPersistentModelIndex &i, int r) { return i.row() < r; });
    return int(it - m_rows.begin());
}

// Leaves the count signal to the caller, which sends it after its whole batch.
void ListFilterModel::insertShown(int sourceRow) {
    const int at = shownRowAtOrAfter(sourceRow);
    beginInsertRows({}, at, at);
    m_rows.insert(m_rows.begin() + at, QPersistentModelIndex(m_source->index(sourceRow, 0)));
    endInsertRows();
}

void ListFilterModel::removeShown(int row) {
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void ListFilterModel::refilter() {
    if (!m_source)
        return;
    // One pass in source order: shown rows that no longer match leave in runs, matching
    // hidden rows arrive at their place.
    int shown = 0;
    const int n = m_source->rowCount();
    for (int s = 0; s < n; ++s) {
        // Here `shown` is the next shown row not yet passed; it is compared with s to tell whether
        // source row s is visible.
        const bool isShown = shown < int(m_rows.size()) && m_rows[size_t(shown)].row() == s;
        const bool want = accepts(s);
        if (isShown && !want) {
            // The run grows only over rows adjacent in the source as well, since a hidden row in
            // between may have to be inserted.
            int last = shown;
            while (last + 1 < int(m_rows.size()) &&
                   m_rows[size_t(last) + 1].row() == s + (last + 1 - shown) &&
                   !accepts(s + (last + 1 - shown)))
                ++last;
            beginRemoveRows({}, shown, last);
            m_rows.erase(m_rows.begin() + shown, m_rows.begin() + last + 1);
            endRemoveRows();
            // Skips the source rows just handled. If source rows 4 to 6 leave, s goes from 4 to 6
            // and the loop continues at 7; `shown` stays, as the following rows have slid down to
            // it.
            s += last - shown;
        } else if (!isShown && want) {
            beginInsertRows({}, shown, shown);
            m_rows.insert(m_rows.begin() + shown, QPersistentModelIndex(m_source->index(s, 0)));
            endInsertRows();
            ++shown;
        } else if (isShown) {
            ++shown;
        }
    }
    notifyCount();
}

void ListFilterModel::notifyCount() {
    // Compares with the last announced size, so a batch that adds as many rows as it removes sends
    // nothing.
    if (int(m_rows.size()) == m_lastCount)
        return;
    m_lastCount = int(m_rows.size());
    Q_EMIT countChanged();
}

void ListFilterModel::onRowsInserted(int first, int last) {
    // Rows after the insertion already carry their new numbers when this signal arrives, so each
    // lookup gives the right place.
    for (int s = first; s <= last; ++s) {
        if (accepts(s))
            insertShown(s);
    }
    notifyCount();
    Q_EMIT sourceCountChanged();
}

void ListFilterModel::onRowsAboutToBeRemoved(int first, int last) {
    // The shown rows inside the source range are from up to, but not including, to. With 0, 2 and
    // 5 shown, removing source rows 2 to 4 gives 1 and 2, so one row leaves.
    const int from = shownRowAtOrAfter(first);
    const int to = shownRowAtOrAfter(last + 1);
    if (to > from) {
        beginRemoveRows({}, from, to - 1);
        m_rows.erase(m_rows.begin() + from, m_rows.begin() + to);
        endRemoveRows();
    }
    notifyCount();
}

void ListFilterModel::onRowsMoved(int first, int last, int dest) {
    // The persistent rows already follow the source; restore source order among the shown
    // rows by moving each moved row to its place.
    const int count = last - first + 1;
    // The destination is numbered as before the move. Moving rows 1 and 2 to 5 puts them at 3 and
    // 4.
    const int newFirst = dest > first ? dest - count : dest;
    for (int s = newFirst; s < newFirst + count; ++s) {
        const QModelIndex idx = m_source->index(s, 0);
        // A linear search, because the shown rows may be out of order at this point and a binary
        // search could miss.
        const auto it = std::find(m_rows.begin(), m_rows.end(), QPersistentModelIndex(idx));
        if (it == m_rows.end())
            continue;
        const int from = int(it - m_rows.begin());
        // Where it belongs among the others.
        int to = 0;
        for (int i = 0; i < int(m_rows.size()); ++i) {
            if (i != from && m_rows[size_t(i)].row() < s)
                ++to;
        }
        if (to == from)
            continue;
        // Qt wants the destination as numbered before the row is taken out, hence the extra one
        // when moving down: from 1 to 3 is announced as 4. The insert below runs after the erase
        // and uses the plain value.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        QPersistentModelIndex moved = m_rows[size_t(from)];
        m_rows.erase(m_rows.begin() + from);
        m_rows.insert(m_rows.begin() + to, moved);
        endMoveRows();
    }
    // A move of several rows at once may leave shown rows out of order; start over then.
    if (!std::is_sorted(
            m_rows.begin(), m_rows.end(),
            [](const QPersistentModelIndex &a, const QPersistentModelIndex &b) { return a.row() < b.row(); }))
        rebuild();
}

void ListFilterModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                    const QList<int> &roles) {
    for (int s = topLeft.row(); s <= bottomRight.row(); ++s) {
        // Looked up afresh for each source row, since an insert or removal for an earlier one
        // shifts the rest.
        const int at = shownRowAtOrAfter(s);
        const bool isShown = at < int(m_rows.size()) && m_rows[size_t(at)].row() == s;
        // New values may change whether the row matches, so it can appear or vanish here as well
        // as update.
        const bool want = accepts(s);
        if (isShown && want) {
            Q_EMIT dataChanged(index(at), index(at), roles);
        } else if (isShown) {
            removeShown(at);
        } else if (want) {
            insertShown(s);
        }
    }
    notifyCount();
}

void ListFilterModel::rebuild() {
    beginResetModel();
    m_rows.clear();
    for (int s = 0; m_source && s < m_source->rowCount(); ++s) {
        if (accepts(s))
            m_rows.emplace_back(m_source->index(s, 0));
    }
    endResetModel();
    // No size equals -1, so countChanged goes out after a reset even if the number of rows is the
    // same.
    m_lastCount = -1;
    notifyCount();
    Q_EMIT sourceCountChanged();
}
