#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Decisions of the brand widgets that are not drawing: kept here so they are tested as
// code, not buried in QML.
class Brand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Translation key of the rating label for a percent as received (not clamped).
    Q_INVOKABLE static QString moodLabelKey(int percent);
    // The face's target mood: the percent clamped to 0 … 100, as 0 … 1.
    Q_INVOKABLE static qreal moodTarget(int percent);
};
