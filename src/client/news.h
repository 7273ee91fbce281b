#pragma once

#include <QJsonObject>
#include <QString>

// One service message. Read strictly: every key is required with its type.
struct News {
    qint64 id = 0; // higher is newer
    QString title;
    QString content; // may be ""
    QString link;    // "" when the message has none

    // Longer texts are cut on read, ending in an ellipsis.
    static constexpr qsizetype maxTitleLength = 300;
    static constexpr qsizetype maxContentLength = 4000;

    // Throws FormatError on a missing or mistyped key (`inline` must be a boolean too).
    static News fromJsonMap(const QJsonObject &map);

    bool operator==(const News &) const = default;
};
