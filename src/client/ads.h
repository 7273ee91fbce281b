#pragma once

#include <QJsonObject>
#include <QString>

// One promotion. Read strictly: every key is required with its type.
struct Ads {
    qint64 id = 0;
    QString type; // "home" (carousel) or "popup" (in-app notice); others are not shown
    QString image;
    bool isInline = false; // JSON key `inline`: open `link` inside the application
    QString des;
    QString link;

    // A longer description is cut on read, ending in an ellipsis.
    static constexpr qsizetype maxDescriptionLength = 1000;

    // Throws FormatError on a missing or mistyped key.
    static Ads fromJsonMap(const QJsonObject &map);

    bool operator==(const Ads &) const = default;
};
