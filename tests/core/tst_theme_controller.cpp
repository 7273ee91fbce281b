/*
 * Checks how the stored theme text becomes a mode, how a switch is written back, and the colour
 * arithmetic behind the palettes. The controller tests share one preference file in a temporary
 * directory: init() deletes it and opens the store, cleanup() closes the store, and restart()
 * closes and reopens it mid-test so that a value has to come back from disk. The palette, lerp and
 * mood tests work on colour values alone.
 */
#include "controllers/theme_controller.h"
#include "controllers/theme_palette.h"
#include "platform/pref_keys.h"
#include "platform/pref_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestThemeController : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so every row works on the same file path and depends on
    // init() to start without that file.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("prefs.json")); }

    // Closes and reopens the store, as a restart does.
    void restart() {
        // A choice made just before restart() is found again only if shutdown leaves it in the
        // file for the next init to read.
        StorageManager::shutdown();
        StorageManager::init(path());
    }

private Q_SLOTS:
    void init() {
        // Must come before the store opens, or the theme written by the previous row would be read
        // as the initial one.
        QFile::remove(path());
        StorageManager::init(path());
    }
    // Also runs after noStoreMeansSystem(), which has already closed the store, so a second
    // shutdown in a row has to work.
    void cleanup() { StorageManager::shutdown(); }

    void initialModeFromStore_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<ThemeController::Mode>("mode");
        QTest::addColumn<QString>("choice");
        // An invalid QVariant matches neither type branch in the test, so nothing is written and
        // the key stays absent.
        QTest::newRow("absent") << QVariant() << ThemeController::Mode::System << "System";
        QTest::newRow("empty") << QVariant(QString("")) << ThemeController::Mode::System << "System";
        QTest::newRow("Dark") << QVariant(QString("Dark")) << ThemeController::Mode::Dark << "Dark";
        QTest::newRow("Light") << QVariant(QString("Light")) << ThemeController::Mode::Light << "Light";
        // The match is case sensitive: "dark" is not "Dark" and falls back to System.
        QTest::newRow("lower case") << QVariant(QString("dark")) << ThemeController::Mode::System << "System";
        QTest::newRow("other text") << QVariant(QString("Sepia")) << ThemeController::Mode::System
                                    << "System";
        QTest::newRow("wrong type") << QVariant(true) << ThemeController::Mode::System << "System";
    }
    void initialModeFromStore() {
        QFETCH(QVariant, stored);
        QFETCH(ThemeController::Mode, mode);
        QFETCH(QString, choice);
        // The stored type picks the setter, which lets the "wrong type" row put a boolean under a
        // key that is read as text.
        if (stored.typeId() == QMetaType::QString)
            StorageManager::prefs->setString(PrefKeys::theme.key(), stored.toString());
        else if (stored.typeId() == QMetaType::Bool)
            StorageManager::prefs->setBool(PrefKeys::theme.key(), stored.toBool());
        QCOMPARE(ThemeController::initialMode(), mode);
        ThemeController c;
        QCOMPARE(c.mode(), ThemeController::Mode::System); // before the start hook
        c.onInit();
        QCOMPARE(c.mode(), mode);
        QCOMPARE(c.choice(), choice);
    }

    // With the store closed there is nothing to read or write, yet both calls must work and the
    // mode must still change in memory.
    void noStoreMeansSystem() {
        StorageManager::shutdown();
        QCOMPARE(ThemeController::initialMode(), ThemeController::Mode::System);
        ThemeController c;
        c.setTheme("Dark"); // no store: the switch still applies
        QCOMPARE(c.mode(), ThemeController::Mode::Dark);
    }

    void setThemeStoresAndSurvivesRestart_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("given");
        QTest::addColumn<ThemeController::Mode>("mode");
        QTest::addColumn<QString>("stored");
        QTest::newRow("dark") << ""
                              << "Dark" << ThemeController::Mode::Dark << "Dark";
        QTest::newRow("light") << ""
                               << "Light" << ThemeController::Mode::Light << "Light";
        // System is stored as empty text, not as the word "System".
        QTest::newRow("system after dark") << "Dark"
                                           << "System" << ThemeController::Mode::System << "";
        QTest::newRow("lower case means system") << "Light"
                                                 << "dark" << ThemeController::Mode::System << "";
    }
    void setThemeStoresAndSurvivesRestart() {
        QFETCH(QString, first);
        QFETCH(QString, given);
        QFETCH(ThemeController::Mode, mode);
        QFETCH(QString, stored);
        ThemeController c;
        c.onInit();
        if (!first.isEmpty())
            c.setTheme(first);
        // Attached after the first choice, so the spy sees just the signals caused by `given`.
        QSignalSpy changed(&c, &ThemeController::modeChanged);
        c.setTheme(given);
        QCOMPARE(c.mode(), mode);
        // Silence is expected only when nothing changes: no first choice and System given again.
        // In the present rows the right side is false, so each of them must emit.
        QCOMPARE(changed.isEmpty(), first.isEmpty() && mode == ThemeController::Mode::System);
        // The optional holds a value, so after a return to System the key must still exist with
        // empty text; a removed key would fail.
        QCOMPARE(StorageManager::prefs->getString(PrefKeys::theme.key()), std::optional<QString>(stored));
        restart();
        QCOMPARE(ThemeController::initialMode(), mode);
    }

    void palettes() {
        const OmbrelPalette dark = OmbrelTheme::dark();
        const OmbrelPalette light = OmbrelTheme::light();
        QVERIFY(dark.isDark());
        QVERIFY(!light.isDark());
        // rgba() puts alpha in the top byte, so the leading 0xFF also demands an opaque colour.
        QCOMPARE(dark.secondaryText.rgba(), 0xFFB8C0CCu);
        QCOMPARE(light.secondaryText.rgba(), 0xFF5A6473u);
        QCOMPARE(dark.pageBackground.rgba(), 0xFF0F1115u);
        QCOMPARE(light.pageBackground.rgba(), 0xFFF4F6F9u);
        // The status set repeats the scheme where the two mean the same thing.
        for (const OmbrelPalette &p : {dark, light}) {
            QCOMPARE(p.status.accent, p.scheme.primary);
            QCOMPARE(p.status.good, p.scheme.secondary);
            QCOMPARE(p.status.bad, p.scheme.error);
            QCOMPARE(p.status.onStatus, p.scheme.onPrimary);
        }
    }

    void statusLerp_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<QRgb>("accent");
        QTest::addColumn<QRgb>("onStatus");
        QTest::newRow("start") << 0.0 << QRgb(0xFFFFB38A) << QRgb(0xFF0F1115);
        QTest::newRow("end") << 1.0 << QRgb(0xFFE8895A) << QRgb(0xFFFFFFFF);
        // (0xFF+0xE8)/2 = 243.5, (0xB3+0x89)/2 = 158, (0x8A+0x5A)/2 = 114
        QTest::newRow("half") << 0.5 << qRgba(244, 158, 114, 255) << qRgba(135, 136, 138, 255);
        QTest::newRow("beyond clamps") << 2.0 << QRgb(0xFFE8895A) << QRgb(0xFFFFFFFF);
    }
    void statusLerp() {
        QFETCH(double, t);
        QFETCH(QRgb, accent);
        QFETCH(QRgb, onStatus);
        const auto dark = OmbrelStatusColors::dark();
        const auto light = OmbrelStatusColors::light();
        const auto mixed = dark.lerp(&light, t);
        QCOMPARE(mixed.accent.rgba(), accent);
        // Halfway, the channels are (15+255)/2 = 135, (17+255)/2 = 136 and (21+255)/2 = 138.
        QCOMPARE(mixed.onStatus.rgba(), onStatus);
        QCOMPARE(mixed.neutral, dark.neutral); // equal in both sets
        // With no other set to mix with, the result is the set itself, whatever t is.
        QCOMPARE(dark.lerp(nullptr, t), dark);
    }

    void moodColor_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("0 red") << 0.0 << false << QRgb(0xFFFF6B6B);
        QTest::newRow("below 0 red") << -0.3 << false << QRgb(0xFFFF6B6B);
        // Halfway between red and peach: green (107+179)/2 = 143, blue (107+138)/2 = 122.5,
        // rounded up to 123.
        QTest::newRow("0.25 red-peach") << 0.25 << false << qRgba(255, 143, 123, 255);
        QTest::newRow("0.5 peach") << 0.5 << false << QRgb(0xFFFFB38A);
        // The light flag changes the lime end of the scale, so the midpoint is the same in both
        // themes.
        QTest::newRow("0.5 peach light") << 0.5 << true << QRgb(0xFFFFB38A);
        QTest::newRow("1 lime dark") << 1.0 << false << QRgb(0xFFDFFF6D);
        QTest::newRow("1 lime light") << 1.0 << true << QRgb(0xFF5E7E1C);
        QTest::newRow("above 1 lime") << 1.2 << false << QRgb(0xFFDFFF6D);
        // Halfway between peach and the dark theme's lime: (255+223)/2 = 239, (179+255)/2 = 217,
        // (138+109)/2 = 123.5, rounded to 124.
        QTest::newRow("0.75 peach-lime") << 0.75 << false << qRgba(239, 217, 124, 255);
    }
    void moodColor() {
        QFETCH(double, x);
        QFETCH(bool, light);
        QFETCH(QRgb, colour);
        QCOMPARE(OmbrelBrand::moodColor(x, light).rgba(), colour);
    }
};

QTEST_GUILESS_MAIN(TestThemeController)
#include "tst_theme_controller.moc"
