#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// Small decisions of the catalogue screens that are not layout: the update banner's text,
// and the country chip's text.
class ListsSupport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The update text for the interface language `language` (the Persian one for "fa",
    // else the English one), trimmed; empty when there is no update or no text.
    Q_INVOKABLE static QString updateText(const QString &language);
    // "<flag> <name in language>" for a detected country (a V2rayCountry), else
    // "🌐 " + `globalText`.
    Q_INVOKABLE static QString countryChipText(const QVariant &country, const QString &language,
                                               const QString &globalText);
};
