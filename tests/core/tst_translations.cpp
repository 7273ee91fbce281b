#include "i18n/app_translations.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QStringList kTranslated = {"fa", "ar", "ur", "ru"};
const QStringList kRightToLeft = {"fa", "ar", "ur"};

// "@name" where the "@" does not sit inside a word: placeholders, and also sample user
// names such as "@username", which must then read the same in every language. The "@"
// of an e-mail address is not one.
QStringList atNames(const QString &text) {
    static const QRegularExpression re(QStringLiteral("(?<![\\w.])@([A-Za-z]+)"));
    QStringList names;
    for (auto it = re.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    names.sort();
    return names;
}

bool isRtlStrong(QChar ch) {
    return ch.direction() == QChar::DirR || ch.direction() == QChar::DirAL;
}

bool hasRtl(const QString &text) {
    return std::any_of(text.begin(), text.end(), isRtlStrong);
}

// The first character that decides a paragraph's direction, placeholders left out (they
// are replaced by numbers or by texts of the same language).
QChar firstStrong(const QString &text) {
    static const QRegularExpression placeholder(QStringLiteral("(?<![\\w.])@[A-Za-z]+"));
    QString plain = text;
    plain.remove(placeholder);
    for (QChar ch : plain) {
        if (ch == QChar(0x200F) || ch == QChar(0x200E) || ch.direction() == QChar::DirL || isRtlStrong(ch))
            return ch;
    }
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
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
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
                if (isPlaceholderName(name))
                    continue;
                const qsizetype at = text.indexOf(QLatin1Char('@') + name);
                QVERIFY2(at > 0 && text.at(at - 1) == QChar(0x200E), qPrintable(where));
            }
            for (QChar ascii : {QLatin1Char(','), QLatin1Char('?'), QLatin1Char(';')})
                QVERIFY2(!text.contains(ascii), qPrintable(where));
            for (QChar letter : foreignLetters)
                QVERIFY2(!text.contains(letter), qPrintable(where));
            if (code == QLatin1String("ur")) {
                QString withoutAddresses = text;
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
        QTest::newRow("urdu order, western digits")
            << "ur"
            << "best.testing" << P{{"done", "3"}, {"total", "10"}} << "10 میں سے 3 جانچے گئے…";
        QTest::newRow("arabic digits and percent sign")
            << "ar"
            << "card.stability" << P{{"percent", "80"}} << "متاح في ٨٠٪ من الاختبارات";
        QTest::newRow("persian digits") << "fa"
                                        << "card.port" << P{{"port", "443"}} << "پورت ۴۴۳";
        QTest::newRow("placeholder and unit") << "en"
                                              << "health.excellent" << P{{"ms", "87"}} << "Excellent · 87 ms";
        QTest::newRow("unknown language falls back to english") << "de"
                                                                << "common.ok" << P{} << "OK";
        QTest::newRow("unknown key shows the key") << "fa"
                                                   << "no.such.key" << P{} << "no.such.key";
        QTest::newRow("unknown key, every occurrence replaced")
            << "en"
            << "@count/@count" << P{{"count", "2"}} << "2/2";
        QTest::newRow("placeholder without value stays")
            << "en"
            << "best.testing" << P{{"done", "1"}} << "Testing 1 of @total…";
        QTest::newRow("value without placeholder ignored")
            << "en"
            << "card.port" << P{{"port", "443"}, {"label", "x"}} << "Port 443";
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
        QCOMPARE(AppTranslations::language(), language);
        QCOMPARE(AppTranslations::text(key, params), expected);
        QCOMPARE(AppTranslations::textIn(language, key, params), expected);
    }

private:
    static bool isPlaceholderName(const QString &name) {
        static const QSet<QString> names = {"done", "total", "percent", "count",  "time",
                                            "ms",   "port",  "label",   "version"};
        return names.contains(name);
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
