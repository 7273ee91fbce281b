#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// A country a V2Ray profile is located in, taken from the service's hint or guessed from the
// profile's display name (flag emoji, an upper-case ISO code such as DE-01, or a country name
// in English or Persian). Pure text processing over a fixed table of 90 countries.
class V2rayCountry {
    Q_GADGET
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString nameEn MEMBER nameEn CONSTANT)
    Q_PROPERTY(QString nameFa MEMBER nameFa CONSTANT)
    Q_PROPERTY(QString flag READ flag CONSTANT)

public:
    QString code; // ISO 3166-1 alpha-2, upper case
    QString nameEn;
    QString nameFa;
    QStringList aliases; // further lower-case Latin or Persian names, often empty

    bool operator==(const V2rayCountry &) const = default;

    // `countryHint` is the service's value (code, flag or name; a null or blank text means
    // none), `name` the parsed link's name. None when nothing points at a country.
    static std::optional<V2rayCountry> detect(const QString &countryHint, const QString &name);
    // The flag emoji of a two-letter code (any letter case), else the globe U+1F310.
    static QString flagFor(const QString &code);
    // The fixed table, in its order.
    static const QList<V2rayCountry> &table();

    QString flag() const { return flagFor(code); }
    // Persian name for "fa"; the other interfaces show the English name.
    QString nameFor(const QString &languageCode) const;
};

Q_DECLARE_METATYPE(V2rayCountry)
