/*
 * Checks which language the application starts in, how a switch spreads through the process, and
 * what is remembered. The start language comes from a supported saved code, else from the system
 * language, else it is English. A switch reaches the controller, the translation tables, the
 * default QLocale and the application's layout direction; the last three are process-wide, so
 * cleanup() puts them back after each test. The saved choice sits in the preference store of a
 * ProcessFixture that init() builds anew.
 */
#include "controllers/locale_controller.h"
#include "i18n/app_translations.h"
#include "platform/pref_store.h"
#include "process_fixture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class LocaleControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ProcessFixture> m_fixture;
    PrefStore *m_prefs = nullptr;

    // Reads the raw preference past the controller; nullopt means that nothing is saved, which
    // differs from a saved empty string.
    std::optional<QString> stored() const { return m_prefs->getString(QStringLiteral("app_locale")); }

private Q_SLOTS:
    void init() {
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
    }
    void cleanup() {
        m_prefs = nullptr;
        m_fixture.reset();
        // These settings outlive the controller and the fixture. In setLocale() the row "same
        // language again" follows the Urdu one and expects left-to-right, which it could not count
        // on if the right-to-left layout stayed in force.
        AppTranslations::setLanguage(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::English));
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void initialLocale_data() {
        QTest::addColumn<bool>("hasStore");
        QTest::addColumn<QString>("saved"); // empty: nothing saved
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected");

        QTest::newRow("german system, nothing saved") << true << ""
                                                      << "de_DE"
                                                      << "en";
        // Only the language part of the system locale counts; the region is ignored, so fa_IR and
        // fa_AF both give "fa".
        QTest::newRow("persian system, nothing saved") << true << ""
                                                       << "fa_IR"
                                                       << "fa";
        QTest::newRow("dari counts as persian") << true << ""
                                                << "fa_AF"
                                                << "fa";
        QTest::newRow("urdu system") << true << ""
                                     << "ur_PK"
                                     << "ur";
        QTest::newRow("russian system") << true << ""
                                        << "ru_RU"
                                        << "ru";
        QTest::newRow("C locale") << true << ""
                                  << "C"
                                  << "en";
        QTest::newRow("saved wins over system") << true << "ru"
                                                << "fa_IR"
                                                << "ru";
        // An unsupported saved code does not lead straight to English: the system language is
        // tried next, here ar_EG giving "ar".
        QTest::newRow("unsupported saved code ignored") << true << "de"
                                                        << "ar_EG"
                                                        << "ar";
        QTest::newRow("unsupported saved, unsupported system") << true << "de"
                                                               << "de_DE"
                                                               << "en";
        // Codes are case-sensitive. The English system makes this visible, since a match that
        // ignored case would give "fa".
        QTest::newRow("codes match exactly") << true << "FA"
                                             << "en_US"
                                             << "en";
        // Without a store the saved code cannot be read, and the choice rests on the system
        // language alone.
        QTest::newRow("no store at all") << false << ""
                                         << "ur_IN"
                                         << "ur";
    }
    void initialLocale() {
        QFETCH(bool, hasStore);
        QFETCH(QString, saved);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        // The result of setString() is not waited for, so the checks below rely on the value being
        // readable as soon as the call returns.
        if (!saved.isEmpty())
            m_prefs->setString(QStringLiteral("app_locale"), saved);
        // Detaching must leave the PrefStore object alive, because stored() still reads through
        // m_prefs at the end of the test.
        if (!hasStore)
            m_fixture->detachStore();

        QCOMPARE(LocaleController::initialLocale(QLocale(system)), expected);
        // Choosing the start language never writes the preference.
        QCOMPARE(stored(), saved.isEmpty() ? std::nullopt : std::optional<QString>(saved));
    }

    // Registration runs the start hook: the controller takes the start language at once,
    // the whole process follows it, and nothing is stored.
    void registrationAppliesStartLanguage() {
        // Has to be saved before the controller is registered, since the start hook reads it
        // during put().
        m_prefs->setString(QStringLiteral("app_locale"), QStringLiteral("ar"));
        auto *controller = ServiceLocator::put(new LocaleController);
        QCOMPARE(LocaleController::to(), controller);
        QCOMPARE(controller->locale(), QStringLiteral("ar"));
        QVERIFY(controller->isRtl());
        QCOMPARE(controller->nativeName(), QStringLiteral("العربية"));
        QCOMPARE(AppTranslations::language(), QStringLiteral("ar"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QLocale().language(), QLocale::Arabic);
        QCOMPARE(stored(), std::optional<QString>(QStringLiteral("ar")));
    }

    // A code this build does not support is passed over but not erased or replaced by the language
    // actually used.
    void unsupportedSavedCodeStaysStored() {
        m_prefs->setString(QStringLiteral("app_locale"), QStringLiteral("de"));
        LocaleController controller;
        // This controller is not registered with ServiceLocator, so the start hook is called by
        // hand.
        controller.onInit();
        // The expected value is computed from the real system locale, so the test passes on a
        // machine set to any language.
        QCOMPARE(controller.locale(), LocaleController::initialLocale(QLocale::system()));
        QCOMPARE(stored(), std::optional<QString>(QStringLiteral("de")));
    }

    void setLocale_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expectedLocale");
        QTest::addColumn<bool>("signalled");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("minutesAgo"); // "time.minutesAgo" with count 5

        QTest::newRow("russian") << "ru"
                                 << "ru" << true << false << "5 мин назад";
        // Persian output uses its own digits (۵), while the Urdu row keeps the Latin 5 although
        // both are written right to left.
        QTest::newRow("persian") << "fa"
                                 << "fa" << true << true << "۵ دقیقه پیش";
        QTest::newRow("urdu") << "ur"
                              << "ur" << true << true << "5 منٹ پہلے";
        // A new controller is in English until told otherwise, so choosing "en" changes nothing
        // and must stay silent.
        QTest::newRow("same language again") << "en"
                                             << "en" << false << false << "5 m ago";
        // A refused code leaves the current language alone and stores nothing; the empty code is
        // treated the same way.
        QTest::newRow("unsupported") << "de"
                                     << "en" << false << false << "5 m ago";
        QTest::newRow("empty") << ""
                               << "en" << false << false << "5 m ago";
    }
    void setLocale() {
        QFETCH(QString, code);
        QFETCH(QString, expectedLocale);
        QFETCH(bool, signalled);
        QFETCH(bool, rtl);
        QFETCH(QString, minutesAgo);
        // Kept apart from signalled because the two differ for "en": it is supported and gets
        // stored, yet causes no change.
        const bool supported = LocaleController::_isSupported(code);

        LocaleController controller;
        QSignalSpy changed(&controller, &LocaleController::localeChanged);
        // Taken before the call, because only a change in the number matters, not its value.
        const int revision = controller.revision();
        controller.setLocale(code);

        QCOMPARE(controller.locale(), expectedLocale);
        QCOMPARE(changed.isEmpty(), !signalled);
        // The revision and the signal must agree: both move on a real change and neither on a
        // repeated or refused code.
        QCOMPARE(controller.revision() != revision, signalled);
        QCOMPARE(controller.isRtl(), rtl);
        QCOMPARE(controller.layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The controller's own answer and the application-wide setting are checked separately, as
        // one could change without the other.
        QCOMPARE(QGuiApplication::layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(controller.text(QStringLiteral("time.minutesAgo"), {{QStringLiteral("count"), 5}}),
                 minutesAgo);
        QCOMPARE(controller.current().code, expectedLocale);
        // A picked language is remembered even when it was already the current one.
        QCOMPARE(stored(), supported ? std::optional<QString>(code) : std::nullopt);
    }

    // The choice is on disk for the next start and beats the system language there.
    void choiceSurvivesRestart() {
        LocaleController controller;
        controller.setLocale(QStringLiteral("ru"));
        // Reopening reads from disk, so the pending change has to be written out first.
        QVERIFY(m_prefs->flush());
        // The reopened store is what the rest of the test must use; the earlier pointer is
        // replaced at once.
        m_prefs = m_fixture->reopenStore();
        // The Persian system locale would give "fa" by itself, so "ru" can only come from the
        // saved choice.
        QCOMPARE(LocaleController::initialLocale(QLocale(QStringLiteral("fa_IR"))), QStringLiteral("ru"));
    }

    // A missing store costs only the memory of the choice; the switch itself still works for the
    // running process.
    void setLocaleWithoutStore() {
        m_fixture->detachStore();
        LocaleController controller;
        controller.setLocale(QStringLiteral("fa"));
        QCOMPARE(controller.locale(), QStringLiteral("fa"));
        // Only the digits are replaced; the space and the unit stay as they are.
        QCOMPARE(controller.digits(QStringLiteral("87 ms")), QStringLiteral("۸۷ ms"));
    }

    void pickerRowsFollowSupportedOrder() {
        LocaleController controller;
        QStringList codes;
        for (const QVariant &row : controller.languages())
            codes << row.toMap().value(QStringLiteral("code")).toString();
        QCOMPARE(codes, LocaleController::supportedLocales());
        // Spells the order out, since comparing with supportedLocales() alone would pass after any
        // change made there. Adding or moving a language means updating this list.
        QCOMPARE(codes, (QStringList{"en", "ru", "fa", "ar", "ur"}));
        for (const QString &code : codes)
            QVERIFY2(AppTranslations::languageCodes().contains(code),
                     qPrintable(code)); // every language has a table
    }
};

// Layout direction belongs to QGuiApplication, so this suite needs a GUI application object rather
// than the guiless main.
QTEST_MAIN(LocaleControllerTest)
#include "tst_locale_controller.moc"
