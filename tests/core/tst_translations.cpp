/*
 * Checks the translation tables as data and then the lookups that read them. The table tests walk
 * the keys of a language and compare placeholders, reading direction, punctuation and spelling
 * with English or with the language's own rules; the small text helpers decide which names and
 * characters those tests judge. The lookup, day count and link label tests set the current
 * language first and then compare the text that comes back. That language is shared by the whole
 * process, so cleanup() puts English back after every row.
 */
#include "activity/format.h"
#include "activity/link_label.h"
#include "i18n/app_translations.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// English is left out because it is the reference the others are compared with.
const QStringList kTranslated = {"fa", "ar", "ur", "ru"};
// Must stay a subset of the translated codes; it also decides which way the arrow points in
// namesAreWrittenOneWay().
const QStringList kRightToLeft = {"fa", "ar", "ur"};

// "@name" where the "@" does not sit inside a word: placeholders, and also sample user
// names such as "@username", which must then read the same in every language. The "@"
// of an e-mail address is not one.
QStringList atNames(const QString &text) {
    static const QRegularExpression re(QStringLiteral("(?<![\\w.])@([A-Za-z]+)"));
    QStringList names;
    for (auto it = re.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    // Sorted because word order differs between languages: Urdu puts @total before @done, English
    // the other way round. Repeats are kept, so a placeholder used twice in English must be used
    // twice in the translation.
    names.sort();
    return names;
}

// DirR covers Hebrew-like letters and DirAL Arabic ones. Arabic digits have a class of their own,
// so a text of digits alone does not count as right-to-left.
bool isRtlStrong(QChar ch) {
    return ch.direction() == QChar::DirR || ch.direction() == QChar::DirAL;
}

bool hasRtl(const QString &text) {
    return std::any_of(text.begin(), text.end(), isRtlStrong);
}

// The first character that decides a paragraph's direction, placeholders left out (they
// are replaced by numbers or by texts of the same language).
QChar firstStrong(const QString &text) {
    // Takes out the "@" together with the name. Left in, the Latin letters of a leading
    // placeholder would be taken for the start of a left-to-right text.
    static const QRegularExpression placeholder(QStringLiteral("(?<![\\w.])@[A-Za-z]+"));
    QString plain = text;
    plain.remove(placeholder);
    for (QChar ch : plain) {
        // Digits, spaces and punctuation are passed over because they do not settle the direction.
        // The invisible marks U+200F and U+200E do, which is how a text can start with a Latin
        // name and still run right to left.
        if (ch == QChar(0x200F) || ch == QChar(0x200E) || ch.direction() == QChar::DirL || isRtlStrong(ch))
            return ch;
    }
    // A null QChar means nothing decided. Callers that checked hasRtl() first do not get it, since
    // removing Latin placeholders leaves the right-to-left letters in place.
    return {};
}

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppTranslations::setLanguage(QStringLiteral("en")); }

    void tablesHaveEnglishKeysAndPlaceholders_data() {
        QTest::addColumn<QString>("code");
        for (const QString &code : kTranslated)
            QTest::newRow(qPrintable(code)) << code;
    }
    void tablesHaveEnglishKeysAndPlaceholders() {
        QFETCH(QString, code);
        const QStringList english = AppTranslations::keysOf(QStringLiteral("en"));
        const QStringList keys = AppTranslations::keysOf(code);
        QVERIFY(!english.isEmpty());
        QCOMPARE(QSet<QString>(english.begin(), english.end()).size(), english.size()); // no key twice
        QCOMPARE(keys, english); // same keys, same order

        const auto &enTable = AppTranslations::keys().value(QStringLiteral("en"));
        const auto &table = AppTranslations::keys().value(code);
        for (const QString &key : english) {
            const QString text = table.value(key);
            // A missing key reads as empty text and fails here, as does a translation made of
            // blanks.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
            // A misspelt, lost or extra placeholder fails. "Testing @done of @total…" gives {done,
            // total}, and so must each translation, in whatever order it uses them.
            QVERIFY2(atNames(text) == atNames(enTable.value(key)),
                     qPrintable(QStringLiteral("%1: %2").arg(key, text)));
        }
    }

    // A right-to-left text must be laid out right to left even when its first word is a
    // product name, a user name's "@" must stay on its left, and the punctuation and
    // letters must be the language's own.
    void rightToLeftTextsReadRightToLeft_data() {
        QTest::addColumn<QString>("code");
        for (const QString &code : kRightToLeft)
            QTest::newRow(qPrintable(code)) << code;
    }
    void rightToLeftTextsReadRightToLeft() {
        QFETCH(QString, code);
        // Letters that look alike but belong to the other script family.
        const QString foreignLetters = code == QLatin1String("ar")
                                           ? QStringLiteral("\u06CC\u06A9")  // Persian yeh, keheh
                                           : QStringLiteral("\u064A\u0643"); // Arabic yeh, kaf
        // \w matches ASCII characters here, so this finds the dot inside "example.com" but not one
        // between Urdu letters or at the end of a sentence.
        static const QRegularExpression latinDot(QStringLiteral("\\w\\.\\w"));
        const auto &table = AppTranslations::keys().value(code);
        for (const QString &key : AppTranslations::keysOf(code)) {
            const QString text = table.value(key);
            if (!hasRtl(text))
                continue; // technical samples ("QR", "tg://proxy?...") stay left to right
            const QString where = QStringLiteral("%1: %2").arg(key, text);
            const QChar first = firstStrong(text);
            QVERIFY2(isRtlStrong(first) || first == QChar(0x200F), qPrintable(where));
            for (const QString &name : atNames(text)) {
                // Placeholders are replaced before anyone reads the text, so only names that stay
                // visible, such as "@username", need the mark.
                if (isPlaceholderName(name))
                    continue;
                const qsizetype at = text.indexOf(QLatin1Char('@') + name);
                // The test for at > 0 comes first because at(-1) would be out of range; a name at
                // the very start has no mark before it and fails. U+200E keeps the "@" on the left
                // of its name.
                QVERIFY2(at > 0 && text.at(at - 1) == QChar(0x200E), qPrintable(where));
            }
            // The Arabic script has its own comma, question mark and semicolon (، ؟ ؛), so the
            // ASCII ones point to an unfinished translation.
            for (QChar ascii : {QLatin1Char(','), QLatin1Char('?'), QLatin1Char(';')})
                QVERIFY2(!text.contains(ascii), qPrintable(where));
            // Persian and Urdu share the same yeh and keheh, so both are checked against the
            // Arabic pair. The letters look alike on screen but break searching and joining.
            for (QChar letter : foreignLetters)
                QVERIFY2(!text.contains(letter), qPrintable(where));
            if (code == QLatin1String("ur")) {
                QString withoutAddresses = text;
                // Cuts the dot with one character on each side, so "example.com" becomes
                // "examplom" and has no dot left. A dot that still remains was used as a full
                // stop.
                withoutAddresses.remove(latinDot);
                QVERIFY2(!withoutAddresses.contains(QLatin1Char('.')),
                         qPrintable(where)); // "۔" ends a sentence
            }
        }
    }

    void lookup_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<AppTranslations::Params>("params");
        QTest::addColumn<QString>("expected");

        using P = AppTranslations::Params;
        QTest::newRow("english") << "en"
                                 << "best.title" << P{} << "Find the best server";
        QTest::newRow("english placeholder") << "en"
                                             << "time.minutesAgo" << P{{"count", "5"}} << "5 m ago";
        QTest::newRow("russian placeholder") << "ru"
                                             << "time.minutesAgo" << P{{"count", "5"}} << "5 мин назад";
        // Values go in by name, not by position: the Urdu text shows total before done. Its digits
        // stay western, unlike Arabic and Persian.
        QTest::newRow("urdu order, western digits")
            << "ur"
            << "best.testing" << P{{"done", "3"}, {"total", "10"}} << "10 میں سے 3 جانچے گئے…";
        // Both the digits and the percent sign change to their Arabic forms, though the value is
        // passed in as "80".
        QTest::newRow("arabic digits and percent sign")
            << "ar"
            << "card.stability" << P{{"percent", "80"}} << "متاح في ٨٠٪ من الاختبارات";
        // Persian digits are other code points than the Arabic ones, so the two languages cannot
        // share one digit table.
        QTest::newRow("persian digits") << "fa"
                                        << "card.port" << P{{"port", "443"}} << "پورت ۴۴۳";
        // The unit at the end has no "@" and stays as it is, although the placeholder carries the
        // same name.
        QTest::newRow("placeholder and unit") << "en"
                                              << "health.excellent" << P{{"ms", "87"}} << "Excellent · 87 ms";
        QTest::newRow("unknown language falls back to english") << "de"
                                                                << "common.ok" << P{} << "OK";
        QTest::newRow("unknown key shows the key") << "fa"
                                                   << "no.such.key" << P{} << "no.such.key";
        // An unknown key serves as its own text, and placeholders in it are still filled in.
        QTest::newRow("unknown key, every occurrence replaced")
            << "en"
            << "@count/@count" << P{{"count", "2"}} << "2/2";
        QTest::newRow("placeholder without value stays")
            << "en"
            << "best.testing" << P{{"done", "1"}} << "Testing 1 of @total…";
        QTest::newRow("value without placeholder ignored")
            << "en"
            << "card.port" << P{{"port", "443"}, {"label", "x"}} << "Port 443";
        // An empty name would match every bare "@" and turn the text into "youXexample.com or
        // Xusername".
        QTest::newRow("empty name leaves sample user names alone")
            << "en"
            << "feedback.contactHint" << P{{"", "X"}} << "you@example.com or @username";
    }
    void lookup() {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(AppTranslations::Params, params);
        QFETCH(QString, expected);
        AppTranslations::setLanguage(language);
        // A code without a table, such as "de", is still reported as set; the fall back to English
        // happens in the lookup.
        QCOMPARE(AppTranslations::language(), language);
        QCOMPARE(AppTranslations::text(key, params), expected);
        // The same text must come from naming the language in the call as from the current
        // setting.
        QCOMPARE(AppTranslations::textIn(language, key, params), expected);
    }

    // Arabic counts take the noun's grammatical number: one, two, three to ten (plural),
    // eleven to ninety-nine (singular accusative), hundreds as the table's own text.
    void arabicCountedDays_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");
        // For one and two days the noun carries the number, so no digit appears.
        QTest::newRow("1") << 1 << "منذ يوم واحد";
        QTest::newRow("2") << 2 << "منذ يومين";
        QTest::newRow("3") << 3 << "منذ ٣ أيام";
        QTest::newRow("10") << 10 << "منذ ١٠ أيام";
        QTest::newRow("11") << 11 << "منذ ١١ يومًا";
        QTest::newRow("99") << 99 << "منذ ٩٩ يومًا";
        QTest::newRow("100") << 100 << "منذ ١٠٠ يوم";
        // Above one hundred the last two digits decide, but 102 keeps the table's own text instead
        // of the dual used for 2.
        QTest::newRow("102") << 102 << "منذ ١٠٢ يوم";
        // 103 leaves 3, which takes the plural as 3 to 10 do; 111 leaves 11 and takes the form of
        // 11 to 99.
        QTest::newRow("103") << 103 << "منذ ١٠٣ أيام";
        QTest::newRow("111") << 111 << "منذ ١١١ يومًا";
    }
    void arabicCountedDays() {
        QFETCH(int, days);
        QFETCH(QString, expected);
        AppTranslations::setLanguage(QStringLiteral("ar"));
        // Times are in microseconds, so one day is 86,400 × 1,000,000. A fixed `now` keeps the
        // result independent of the clock.
        const qint64 now = 1'700'000'000'000'000LL;
        QCOMPARE(relativeTime(now - days * 86'400'000'000LL, now), expected);
        // The other languages keep their one text for every count.
        AppTranslations::setLanguage(QStringLiteral("en"));
        QCOMPARE(relativeTime(now - days * 86'400'000'000LL, now), QStringLiteral("%1 d ago").arg(days));
    }

    // Each language writes the messenger's name one way, and the about text points at the
    // tab and row that really hold the form.
    void namesAreWrittenOneWay_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("spelling");
        QTest::newRow("en") << "en"
                            << "Telegram";
        QTest::newRow("ru") << "ru"
                            << "Telegram";
        QTest::newRow("fa") << "fa"
                            << "تلگرام";
        QTest::newRow("ar") << "ar"
                            << "تيليجرام";
        QTest::newRow("ur") << "ur"
                            << "Telegram";
    }
    void namesAreWrittenOneWay() {
        QFETCH(QString, code);
        QFETCH(QString, spelling);
        // Spellings that could creep in, some of which no table may use. A language may use its
        // own entry and none of the others.
        static const QStringList spellings = {"Telegram", "تلگرام",   "تيليجرام", "تلغرام",
                                              "ٹیلیگرام", "تیلیگرام", "Телеграм"};
        const auto &table = AppTranslations::keys().value(code);
        int named = 0;
        for (const QString &key : AppTranslations::keysOf(code)) {
            const QString text = table.value(key);
            for (const QString &other : spellings) {
                // Ignoring case also catches a lower-case "telegram" in the languages that write
                // the name in their own script.
                if (other != spelling)
                    QVERIFY2(!text.contains(other, Qt::CaseInsensitive),
                             qPrintable(QStringLiteral("%1: %2").arg(key, text)));
            }
            // Counts texts, not occurrences, and here the case must match exactly.
            named += text.contains(spelling) ? 1 : 0;
            if (code == QLatin1String("en"))
                QVERIFY2(!text.contains(QStringLiteral("favorite"), Qt::CaseInsensitive), qPrintable(key));
        }
        // Without this the loop above would pass on a table that never mentions the name.
        QVERIFY(named > 5);

        // The arrow follows the reading direction, so it points left in right-to-left languages.
        const QString arrow = kRightToLeft.contains(code) ? QStringLiteral(" ← ") : QStringLiteral(" → ");
        // Built from the labels of the tab and the row themselves, so renaming either one without
        // updating the about text fails.
        const QString path = table.value(QStringLiteral("nav.setting")) + arrow +
                             table.value(QStringLiteral("more.submitProxy"));
        QVERIFY2(table.value(QStringLiteral("about.submitHint")).contains(path), qPrintable(path));
    }

    // The worded labels of links that no parser names follow the language; a scheme keeps
    // its own letters and digits.
    void linkLabelsFollowTheLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en scheme") << "en"
                                   << "socks5://x"
                                   << "SOCKS5 profile";
        QTest::newRow("fa scheme") << "fa"
                                   << "socks5://x"
                                   << "پروفایل SOCKS5";
        QTest::newRow("ar scheme") << "ar"
                                   << "ssr://abc"
                                   << "ملف تعريف SSR";
        // Starts with U+200F because "SSR" comes first and would otherwise turn the line left to
        // right.
        QTest::newRow("ur scheme") << "ur"
                                   << "ssr://abc"
                                   << "\u200fSSR پروفائل";
        QTest::newRow("ru scheme") << "ru"
                                   << "socks5://x"
                                   << "Профиль SOCKS5";
        // A scheme this long is not used as a name; the general wording takes its place.
        QTest::newRow("fa fallback") << "fa"
                                     << "averyverylongscheme://x"
                                     << "پروفایل اتصال";
        QTest::newRow("ru fallback") << "ru"
                                     << "averyverylongscheme://x"
                                     << "Профиль подключения";
        // With no server there is no address to show, so the label names the kind of proxy
        // instead.
        QTest::newRow("ar proxy without server") << "ar"
                                                 << "tg://proxy?port=443"
                                                 << "بروكسي MTProto";
        // An address keeps its western digits even in Persian, where the port on a card is written
        // with Persian ones.
        QTest::newRow("fa address stays") << "fa"
                                          << "tg://proxy?server=1.2.3.4&port=443"
                                          << "1.2.3.4:443";
    }
    void linkLabelsFollowTheLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        AppTranslations::setLanguage(code);
        // labelForUrl() gets just the URL and takes the language from the shared setting, so
        // setLanguage() has to come first.
        QCOMPARE(labelForUrl(url), expected);
    }

private:
    // Tells real placeholders from sample user names. A new placeholder used in a right-to-left
    // text must be added here, or the direction test will demand a U+200E in front of it.
    static bool isPlaceholderName(const QString &name) {
        static const QSet<QString> names = {"done", "total", "percent", "count", "time", "ms",
                                            "port", "label", "version", "good",  "fair", "bad"};
        return names.contains(name);
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
