/*
 * Works out a config's country from the service's hint and, failing that, from the config's
 * display name. Detection tries a chain of readers and stops at the first that answers: a
 * two-letter code, a flag emoji, then a country name in English or Persian. All of them draw on
 * one static table; name search adds an index over it, built on first use and unchanged
 * afterwards. Both sides of a name comparison must have gone through the same lower-casing and
 * Persian spelling rules, otherwise equal names do not meet.
 */
#include "catalogue/v2ray_country.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each row holds the upper-case code, the English name, the Persian name and further aliases.
// Lookups hand out pointers into this list, which stay valid because it is constant and lives
// until the process ends. Row order matters as well: between names of equal length, the earlier
// row wins.
const QList<V2rayCountry> &countryTable() {
    static const QList<V2rayCountry> rows = {
        {u"IR"_s, u"Iran"_s, u"ایران"_s, {}},
        {u"DE"_s, u"Germany"_s, u"آلمان"_s, {u"deutschland"_s}},
        {u"NL"_s, u"Netherlands"_s, u"هلند"_s, {u"holland"_s}},
        {u"US"_s,
         u"United States"_s,
         u"آمریکا"_s,
         {u"usa"_s, u"united states of america"_s, u"america"_s, u"امریکا"_s}},
        {u"GB"_s,
         u"United Kingdom"_s,
         u"بریتانیا"_s,
         {u"uk"_s, u"england"_s, u"britain"_s, u"great britain"_s, u"انگلیس"_s, u"انگلستان"_s}},
        {u"FR"_s, u"France"_s, u"فرانسه"_s, {}},
        {u"TR"_s, u"Turkey"_s, u"ترکیه"_s, {u"turkiye"_s, u"türkiye"_s}},
        {u"AE"_s, u"United Arab Emirates"_s, u"امارات"_s, {u"uae"_s, u"emirates"_s, u"dubai"_s}},
        {u"RU"_s, u"Russia"_s, u"روسیه"_s, {}},
        {u"FI"_s, u"Finland"_s, u"فنلاند"_s, {}},
        {u"SE"_s, u"Sweden"_s, u"سوئد"_s, {}},
        {u"NO"_s, u"Norway"_s, u"نروژ"_s, {}},
        {u"DK"_s, u"Denmark"_s, u"دانمارک"_s, {}},
        {u"CH"_s, u"Switzerland"_s, u"سوئیس"_s, {}},
        {u"AT"_s, u"Austria"_s, u"اتریش"_s, {}},
        {u"BE"_s, u"Belgium"_s, u"بلژیک"_s, {}},
        {u"IE"_s, u"Ireland"_s, u"ایرلند"_s, {}},
        {u"IT"_s, u"Italy"_s, u"ایتالیا"_s, {}},
        {u"ES"_s, u"Spain"_s, u"اسپانیا"_s, {}},
        {u"PT"_s, u"Portugal"_s, u"پرتغال"_s, {}},
        {u"PL"_s, u"Poland"_s, u"لهستان"_s, {}},
        {u"CZ"_s, u"Czechia"_s, u"چک"_s, {u"czech republic"_s, u"czech"_s}},
        {u"SK"_s, u"Slovakia"_s, u"اسلواکی"_s, {}},
        {u"HU"_s, u"Hungary"_s, u"مجارستان"_s, {}},
        {u"RO"_s, u"Romania"_s, u"رومانی"_s, {}},
        {u"BG"_s, u"Bulgaria"_s, u"بلغارستان"_s, {}},
        {u"GR"_s, u"Greece"_s, u"یونان"_s, {}},
        {u"UA"_s, u"Ukraine"_s, u"اوکراین"_s, {}},
        {u"LT"_s, u"Lithuania"_s, u"لیتوانی"_s, {}},
        {u"LV"_s, u"Latvia"_s, u"لتونی"_s, {}},
        {u"EE"_s, u"Estonia"_s, u"استونی"_s, {}},
        {u"HR"_s, u"Croatia"_s, u"کرواسی"_s, {}},
        {u"RS"_s, u"Serbia"_s, u"صربستان"_s, {}},
        {u"SI"_s, u"Slovenia"_s, u"اسلوونی"_s, {}},
        {u"LU"_s, u"Luxembourg"_s, u"لوکزامبورگ"_s, {}},
        {u"IS"_s, u"Iceland"_s, u"ایسلند"_s, {}},
        {u"MD"_s, u"Moldova"_s, u"مولداوی"_s, {}},
        {u"CY"_s, u"Cyprus"_s, u"قبرس"_s, {}},
        {u"MT"_s, u"Malta"_s, u"مالت"_s, {}},
        {u"AL"_s, u"Albania"_s, u"آلبانی"_s, {}},
        {u"BA"_s, u"Bosnia and Herzegovina"_s, u"بوسنی"_s, {u"bosnia"_s}},
        {u"MK"_s, u"North Macedonia"_s, u"مقدونیه"_s, {u"macedonia"_s}},
        {u"BY"_s, u"Belarus"_s, u"بلاروس"_s, {}},
        {u"GE"_s, u"Georgia"_s, u"گرجستان"_s, {}},
        {u"AM"_s, u"Armenia"_s, u"ارمنستان"_s, {}},
        {u"AZ"_s, u"Azerbaijan"_s, u"آذربایجان"_s, {}},
        {u"KZ"_s, u"Kazakhstan"_s, u"قزاقستان"_s, {}},
        {u"UZ"_s, u"Uzbekistan"_s, u"ازبکستان"_s, {}},
        {u"IL"_s, u"Israel"_s, u"اسرائیل"_s, {}},
        {u"SA"_s, u"Saudi Arabia"_s, u"عربستان"_s, {u"ksa"_s}},
        {u"QA"_s, u"Qatar"_s, u"قطر"_s, {}},
        {u"KW"_s, u"Kuwait"_s, u"کویت"_s, {}},
        {u"BH"_s, u"Bahrain"_s, u"بحرین"_s, {}},
        {u"OM"_s, u"Oman"_s, u"عمان"_s, {}},
        {u"IQ"_s, u"Iraq"_s, u"عراق"_s, {}},
        {u"JO"_s, u"Jordan"_s, u"اردن"_s, {}},
        {u"LB"_s, u"Lebanon"_s, u"لبنان"_s, {}},
        {u"EG"_s, u"Egypt"_s, u"مصر"_s, {}},
        {u"PK"_s, u"Pakistan"_s, u"پاکستان"_s, {}},
        {u"AF"_s, u"Afghanistan"_s, u"افغانستان"_s, {}},
        {u"IN"_s, u"India"_s, u"هند"_s, {}},
        {u"BD"_s, u"Bangladesh"_s, u"بنگلادش"_s, {}},
        {u"LK"_s, u"Sri Lanka"_s, u"سریلانکا"_s, {}},
        {u"NP"_s, u"Nepal"_s, u"نپال"_s, {}},
        {u"CN"_s, u"China"_s, u"چین"_s, {}},
        {u"HK"_s, u"Hong Kong"_s, u"هنگ کنگ"_s, {u"hongkong"_s}},
        {u"TW"_s, u"Taiwan"_s, u"تایوان"_s, {}},
        {u"JP"_s, u"Japan"_s, u"ژاپن"_s, {}},
        {u"KR"_s, u"South Korea"_s, u"کره جنوبی"_s, {u"korea"_s}},
        {u"SG"_s, u"Singapore"_s, u"سنگاپور"_s, {}},
        {u"MY"_s, u"Malaysia"_s, u"مالزی"_s, {}},
        {u"TH"_s, u"Thailand"_s, u"تایلند"_s, {}},
        {u"VN"_s, u"Vietnam"_s, u"ویتنام"_s, {}},
        {u"ID"_s, u"Indonesia"_s, u"اندونزی"_s, {}},
        {u"PH"_s, u"Philippines"_s, u"فیلیپین"_s, {}},
        {u"MO"_s, u"Macau"_s, u"ماکائو"_s, {u"macao"_s}},
        {u"AU"_s, u"Australia"_s, u"استرالیا"_s, {}},
        {u"NZ"_s, u"New Zealand"_s, u"نیوزیلند"_s, {}},
        {u"CA"_s, u"Canada"_s, u"کانادا"_s, {}},
        {u"MX"_s, u"Mexico"_s, u"مکزیک"_s, {}},
        {u"BR"_s, u"Brazil"_s, u"برزیل"_s, {}},
        {u"AR"_s, u"Argentina"_s, u"آرژانتین"_s, {}},
        {u"CL"_s, u"Chile"_s, u"شیلی"_s, {}},
        {u"CO"_s, u"Colombia"_s, u"کلمبیا"_s, {}},
        {u"ZA"_s, u"South Africa"_s, u"آفریقای جنوبی"_s, {}},
        {u"NG"_s, u"Nigeria"_s, u"نیجریه"_s, {}},
        {u"KE"_s, u"Kenya"_s, u"کنیا"_s, {}},
        {u"MA"_s, u"Morocco"_s, u"مراکش"_s, {}},
        {u"DZ"_s, u"Algeria"_s, u"الجزایر"_s, {}},
        {u"TN"_s, u"Tunisia"_s, u"تونس"_s, {}},
    };
    return rows;
}

// Codes that are also common English words or abbreviations, never read from a bare token.
bool isAmbiguousCode(QStringView code) {
    // Only byIsoToken consults this list, so "NO" still means Norway when it is the whole hint or
    // comes from a flag.
    static const std::array<QStringView, 10> ambiguous = {u"IN", u"NO", u"IS", u"BE", u"AM",
                                                          u"MY", u"ID", u"CO", u"MO", u"AR"};
    return std::find(ambiguous.begin(), ambiguous.end(), code) != ambiguous.end();
}

// Maps Arabic letter forms to their Persian counterparts and the joiner to a blank, so that Hong
// Kong's Persian name matches whether typed with a joiner or a space. It must be applied to
// indexed names and searched text alike.
QString normalizeFa(QString text) {
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0x064A: // Arabic yeh
            c = QChar(0x06CC);
            break;
        case 0x0643: // Arabic kaf
            c = QChar(0x06A9);
            break;
        case 0x200C: // zero-width non-joiner
            c = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

// Compares exactly, so the caller must pass upper case; "de" finds nothing.
const V2rayCountry *byCode(QStringView code) {
    if (code.size() != 2)
        return nullptr;
    for (const V2rayCountry &c : countryTable())
        if (c.code == code)
            return &c;
    return nullptr;
}

bool isRegionalIndicator(char32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// Finds the first two neighbouring regional indicators. The text is walked as code points because
// each indicator takes two UTF-16 units.
std::optional<V2rayCountry> byFlag(QStringView text) {
    char32_t previous = 0;
    for (const char32_t cp : text.toUcs4()) {
        if (isRegionalIndicator(previous) && isRegionalIndicator(cp)) {
            // Subtracting 0x1F1A5 maps the indicators onto A to Z: 0x1F1E9 becomes 0x44, "D", and
            // 0x1F1EA becomes 0x45, "E", giving "DE".
            const QChar letters[2] = {QChar(char16_t(previous - 0x1F1A5)), QChar(char16_t(cp - 0x1F1A5))};
            const QString code(letters, 2);
            if (const V2rayCountry *known = byCode(code))
                return *known;
            // A flag outside the table still counts as an answer, with its two letters standing in
            // for both names.
            return V2rayCountry{code, code, code, {}};
        }
        previous = cp;
    }
    return std::nullopt;
}

std::optional<V2rayCountry> byIsoToken(const QString &text) {
    // Takes two capitals with no Latin letter on either side: "DE-01" and "US1" match, "DEU" and
    // "de" do not.
    static const QRegularExpression token(u"(?<![A-Za-z])[A-Z]{2}(?![A-Za-z])"_s);
    QRegularExpressionMatchIterator it = token.globalMatch(text);
    while (it.hasNext()) {
        const QStringView code = it.next().capturedView();
        if (isAmbiguousCode(code))
            continue;
        if (const V2rayCountry *c = byCode(code))
            return *c;
    }
    return std::nullopt;
}

// Every country name and alias, longest first, each matched as a whole word: not preceded or
// followed by a letter of its own script (a-z for Latin names, the Arabic block otherwise).
// Rather than one regular expression per name, names are looked up by their first character
// at each position of the text, and the candidate that ranks first in the index wins; this is
// the same answer as trying each name's pattern in index order.
class NameIndex {
public:
    NameIndex() {
        const QList<V2rayCountry> &rows = countryTable();
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const V2rayCountry &c = rows[row];
            add(c.nameEn.toLower(), row);
            add(normalizeFa(c.nameFa), row);
            // Aliases are not lower-cased here, so the table must hold them in lower case; the
            // searched text is lowered and would miss any other spelling.
            for (const QString &alias : c.aliases)
                add(normalizeFa(alias), row);
        }
        // Longer names rank first, so a full name beats a shorter one contained in it. The sort
        // has to be stable to keep table order among equal lengths: France ranks before Sweden,
        // both having six letters.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Entry &a, const Entry &b) { return a.name.size() > b.name.size(); });
        // Ranks are added in rising order, so each bucket is sorted, which the early exit in find
        // depends on.
        for (qsizetype rank = 0; rank < qsizetype(m_entries.size()); ++rank)
            m_byFirst[m_entries[rank].name.at(0).unicode()].push_back(int(rank));
    }

    const V2rayCountry *find(QStringView text) const {
        // One past the last rank means nothing found yet. The scan goes on after a hit because a
        // later position may hold a better rank: "iran germany" first finds Iran, then settles on
        // Germany, the longer name.
        int best = int(m_entries.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t first = text[i].unicode();
            // Characters from 0x0700 up, such as the surrogates of an emoji, have no bucket;
            // indexing with them would run past the array.
            if (first >= kFirstChars)
                continue;
            for (const int rank : m_byFirst[first]) {
                if (rank >= best)
                    break; // ranks are ascending; nothing better at this position
                const Entry &e = m_entries[rank];
                if (text.mid(i).startsWith(e.name) && bounded(text, i, e))
                    best = rank;
            }
        }
        return best < int(m_entries.size()) ? &countryTable()[m_entries[best].row] : nullptr;
    }

private:
    struct Entry {
        QString name;
        // Index into countryTable().
        qsizetype row;
        // Chooses which letters count as part of a word around this name.
        bool latin;
    };

    static constexpr char16_t kFirstChars = 0x0700; // every name starts below the end of the Arabic block

    void add(const QString &name, qsizetype row) {
        Q_ASSERT(!name.isEmpty() && name.at(0).unicode() < kFirstChars);
        m_entries.push_back({name, row, name.at(0).unicode() <= 0x0590});
    }

    // Expects lowered text: a capital next to a name would not be taken for a letter.
    static bool inClass(QChar c, bool latin) {
        const char16_t u = c.unicode();
        return latin ? (u >= u'a' && u <= u'z') : (u >= 0x0600 && u <= 0x06FF);
    }

    // The start and end of the text count as boundaries, as do digits and punctuation. "oman" is
    // refused inside "woman" because of the "w" before it, but accepted in "oman-1".
    static bool bounded(QStringView text, qsizetype at, const Entry &e) {
        const qsizetype end = at + e.name.size();
        if (at > 0 && inClass(text[at - 1], e.latin))
            return false;
        return end >= text.size() || !inClass(text[end], e.latin);
    }

    std::vector<Entry> m_entries;
    // Holds ranks, which are positions in m_entries, so the entries must not be reordered once
    // this is filled.
    std::array<std::vector<int>, kFirstChars> m_byFirst;
};

const NameIndex &nameIndex() {
    static const NameIndex index;
    return index;
}

std::optional<V2rayCountry> byName(const QString &text) {
    const QString normalized = normalizeFa(text.toLower());
    // Blank text returns before the index is touched, so it does not cause the index to be built.
    if (normalized.trimmed().isEmpty())
        return std::nullopt;
    if (const V2rayCountry *c = nameIndex().find(normalized))
        return *c;
    return std::nullopt;
}

std::optional<V2rayCountry> fromPointer(const V2rayCountry *c) {
    return c ? std::optional<V2rayCountry>(*c) : std::nullopt;
}

} // namespace

const QList<V2rayCountry> &V2rayCountry::table() {
    return countryTable();
}

// The hint outranks the name, but one that no reader recognises is passed over and the name
// decides.
std::optional<V2rayCountry> V2rayCountry::detect(const QString &countryHint, const QString &name) {
    const QString hint = countryHint.trimmed();
    if (!hint.isEmpty()) {
        // The hint is the whole code here, so any case is accepted and ambiguous codes count: "id"
        // gives Indonesia.
        if (auto c = fromPointer(byCode(hint.toUpper())))
            return c;
        if (auto c = byFlag(hint))
            return c;
        if (auto c = byName(hint))
            return c;
    }
    // In a free-form name a flag is the clearest sign, so it beats a code, and a code beats a
    // written name: "US Germany" gives United States.
    if (auto c = byFlag(name))
        return c;
    if (auto c = byIsoToken(name))
        return c;
    return byName(name);
}

// The reverse of byFlag: "de" becomes the indicators 0x1F1E9 and 0x1F1EA. The code is not looked
// up in the table, so any two Latin letters yield a pair; other input yields the globe.
QString V2rayCountry::flagFor(const QString &code) {
    static const QString globe = QString::fromUcs4(U"\U0001F310");
    if (code.size() != 2)
        return globe;
    const QString upper = code.toUpper();
    // Upper-casing can lengthen a text, as "ß" becomes "SS", so the size is checked again before
    // exactly two letters are read.
    if (upper.size() != 2)
        return globe;
    char32_t flag[2];
    for (int i = 0; i < 2; ++i) {
        const char16_t letter = upper.at(i).unicode();
        if (letter < u'A' || letter > u'Z')
            return globe;
        flag[i] = char32_t(letter) + 0x1F1A5;
    }
    return QString::fromUcs4(flag, 2);
}

// Only the exact code "fa" selects the Persian name; "fa-IR" gets the English one.
QString V2rayCountry::nameFor(const QString &languageCode) const {
    return languageCode == QLatin1String("fa") ? nameFa : nameEn;
}
