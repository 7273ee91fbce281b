#pragma once

#include <QAbstractListModel>
#include <QPersistentModelIndex>
#include <QPointer>

#include <vector>

// The rows of a list model whose search text (the source's "searchText" role) holds every word
// of `filterText`, in the source's order. Changes of the source and of the filter arrive as row
// inserts, removals and moves, never as a reset, so a card keeps its state while it stays shown.
class ListFilterModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Rows of the source, filtered or not.
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY sourceCountChanged)

public:
    explicit ListFilterModel(QAbstractItemModel *source, QObject *parent = nullptr);

    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    int count() const { return rowCount(); }
    int sourceCount() const { return m_source ? m_source->rowCount() : 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Case, Arabic/Persian letter forms and digit forms folded, so "ي" finds "ی" and "۱" finds "1".
    static QString folded(const QString &text);

Q_SIGNALS:
    void filterTextChanged();
    void countChanged();
    void sourceCountChanged();

private:
    bool accepts(int sourceRow) const;
    // Shown row of the first shown source row at or after `sourceRow`.
    int shownRowAtOrAfter(int sourceRow) const;
    void refilter();
    void onRowsInserted(int first, int last);
    void onRowsAboutToBeRemoved(int first, int last);
    void onRowsMoved(int first, int last, int dest);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void rebuild();
    void notifyCount();
    void insertShown(int sourceRow);
    void removeShown(int row);

    QPointer<QAbstractItemModel> m_source;
    int m_searchRole = -1;
    QString m_filterText;
    QStringList m_words;
    // The shown source rows, in source order; persistent so they follow the source's changes.
    std::vector<QPersistentModelIndex> m_rows;
    int m_lastCount = 0;
};
