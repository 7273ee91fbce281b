#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Small decisions of the catalogue screens that are not layout: the update banner's text,
// the country chip's text, and whether an optional component is part of the program.
class ListsSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The update text for the interface language `language` (the Persian one for "fa",
    // else the English one), trimmed; empty when there is no update or no text.
    Q_INVOKABLE static QString updateText(const QString &language);
    // "<flag> <name in language>" for a detected country (a V2rayCountry), else
    // "🌐 " + `globalText`.
    Q_INVOKABLE static QString countryChipText(const QVariant &country, const QString &language,
                                               const QString &globalText);
    // Whether the module holds the QML component `name` (e.g. "PromoCard").
    Q_INVOKABLE static bool hasComponent(const QString &name);
    // The URL of that component, for a Loader.
    Q_INVOKABLE static QString componentUrl(const QString &name);
};
