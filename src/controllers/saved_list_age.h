#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

class SavedLists;

// The "saved … ago" mark of a list shown from the saved lists while the service cannot be
// reached. Its text follows the clock (a minute at a time) and the language; it is empty
// while the list on screen is a fresh one.
class SavedListAge : public QObject {
    Q_OBJECT
public:
    explicit SavedListAge(QObject *parent = nullptr);

    // When the shown list was fetched, or none for a fresh list.
    void set(std::optional<QDateTime> fetchedAt);
    bool shown() const { return m_fetchedAt.has_value(); }
    QString text() const;
    static QString textFor(const QDateTime &fetchedAt, const QDateTime &now);

    // The saved lists of this installation, or null when the program keeps none (tests and
    // tools that make controllers of their own). Registered by useSavedLists().
    static SavedLists *store();
    // Keeps the lists in `folder` (the default cache folder when empty) from now on.
    static void useSavedLists(const QString &folder = {});

Q_SIGNALS:
    void changed();

private:
    std::optional<QDateTime> m_fetchedAt;
    QTimer m_tick;
    QMetaObject::Connection m_language;
};
