/*
 * Pins the names under which preferences are stored and checks typed access through the PrefKeys
 * table. One test compares each name with a literal spelled out here; the other writes through one
 * store, inspects the JSON file directly, then reads it through a second store.
 */
#include "platform/pref_keys.h"
#include "quality/server_quality_service.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestPrefKeys : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

private Q_SLOTS:
    void namesAreWhatInstallsHold_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("held");
        const auto row = [](const char *tag, const char *name, const char *held) {
            QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromLatin1(held);
        };
        // The last column is typed by hand and must not be derived from the table, or a rename
        // would change both sides. Several names differ from their member, such as lastRead, held
        // as "lastread".
        row("domain", PrefKeys::domain.name, "domain");
        row("isInstall", PrefKeys::isInstall.name, "isInstall");
        row("lastRead", PrefKeys::lastRead.name, "lastread");
        row("onboardingDone", PrefKeys::onboardingDone.name, "ombrel_onboarding_done");
        row("history", PrefKeys::history.name, "ombrel_history");
        row("favorites", PrefKeys::favorites.name, "ombrel_favorites");
        row("seenNotices", PrefKeys::seenNotices.name, "seen_popup_ad_ids");
        row("locale", PrefKeys::locale.name, "app_locale");
        row("theme", PrefKeys::theme.name, "selectedThemes");
        row("proxyNotifications", PrefKeys::proxyNotifications.name, "proxynot");
        row("windowGeometry", PrefKeys::windowGeometry.name, "window.geometry");
        row("windowMaximized", PrefKeys::windowMaximized.name, "window.maximized");
        row("deviceId", PrefKeys::deviceId.name, "deviceId");
        row("sessionToken", PrefKeys::sessionToken.name, "sessionToken");
        QTest::newRow("quality") << ServerQualityService::prefKeyFor(QStringLiteral("203.0.113.5"),
                                                                     QStringLiteral("443"))
                                 << QStringLiteral("quality.203.0.113.5:443");
    }

    // A renamed entry loses every install's stored value of it.
    void namesAreWhatInstallsHold() {
        QFETCH(QString, name);
        QFETCH(QString, held);
        QCOMPARE(name, held);
    }

    // Written through the table, a value lands under its name in the file and reads back as
    // its type; an entry of another shape, or no store, reads as nothing and as the empty value.
    void typedAccessRoundTripsThroughTheFile() {
        const QString path = m_tmp.filePath(QStringLiteral("preferences.json"));
        {
            // The scope destroys this store before the file is inspected and opened again.
            PrefStore store(path);
            QCoro::waitFor(PrefKeys::lastRead.write(store, 12));
            QCoro::waitFor(PrefKeys::history.write(store, {QStringLiteral("a"), QStringLiteral("b")}));
            QCoro::waitFor(PrefKeys::onboardingDone.write(store, true));
            // Puts text under a key whose entry is a boolean, to give the reads below an entry of
            // the wrong shape.
            QCoro::waitFor(store.setString(PrefKeys::isInstall.key(), QStringLiteral("yes")));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject onDisk = QJsonDocument::fromJson(file.readAll()).object();
        // Looks for the raw names, which a round trip through the table alone could not verify.
        QVERIFY(onDisk.contains(QStringLiteral("lastread")));
        QVERIFY(onDisk.contains(QStringLiteral("ombrel_history")));

        const PrefStore again(path);
        QCOMPARE(PrefKeys::lastRead.value(&again), qint64(12));
        QCOMPARE(PrefKeys::history.value(&again), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(PrefKeys::onboardingDone.stored(&again), std::optional<bool>(true));
        // The text "yes" is not converted: the typed read finds nothing, and value falls back to
        // false.
        QVERIFY(!PrefKeys::isInstall.stored(&again));
        QCOMPARE(PrefKeys::isInstall.value(&again), false);
        // This key was not written at all, and it reads the same way as one of the wrong shape.
        QVERIFY(!PrefKeys::domain.stored(&again));
        // A null store is allowed and gives the type's empty value, here 0 and an empty list.
        QCOMPARE(PrefKeys::lastRead.value(nullptr), qint64(0));
        QCOMPARE(PrefKeys::favorites.value(nullptr), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPrefKeys)
#include "tst_pref_keys.moc"
