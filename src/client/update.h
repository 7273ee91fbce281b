#pragma once

#include <QJsonObject>
#include <QString>

// The answer of the update check.
struct Update {
    bool forceUpdate = false;
    bool hasUpdate = false;
    QString text;        // English notice
    QString persiantext; // Persian notice

    // Longer notices are cut on read, ending in an ellipsis.
    static constexpr qsizetype maxTextLength = 1000;

    // Throws FormatError on a missing or mistyped key.
    static Update fromMap(const QJsonObject &map);

    bool operator==(const Update &) const = default;
};
