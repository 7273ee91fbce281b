// Sheets and dialogs, opened by a click, closed, and opened again in the same run: each
// time the sheet lies inside the window and a row in it takes a click.
#include "journey.h"
#include "ui_setup.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

class TestJourneySheets : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void languageSheetOpensEveryTime_data() {
        QTest::addColumn<JourneyState>("state");
        for (const JourneyState &s : {JourneyState::installedLight(), JourneyState::dark(), JourneyState::persian(),
                                      JourneyState::narrow(), JourneyState::wide()})
            QTest::newRow(qPrintable(s.name)) << s;
    }
    void languageSheetOpensEveryTime() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());

        app.click(app.waitFor(QStringLiteral("tab4")));
        const QString keep = state.locale.isEmpty() ? QStringLiteral("en") : state.locale;
        for (int round = 0; round < 2; ++round) {
            QQuickItem *row = app.waitFor(QStringLiteral("rowLanguage"));
            QVERIFY(row);
            app.click(row);
            QTRY_VERIFY2(app.popupShown(QStringLiteral("languageSheet")), qPrintable(QString::number(round)));
            QQuickItem *choice = app.waitFor(QStringLiteral("language_") + keep);
            QVERIFY(choice);
            QTRY_VERIFY(app.insideWindow(choice));
            app.click(choice);
            QTRY_VERIFY(app.popupGone(QStringLiteral("languageSheet")));
        }
        // Escape closes a sheet, never the page under it.
        app.click(app.waitFor(QStringLiteral("rowLanguage")));
        QTRY_VERIFY(app.popupShown(QStringLiteral("languageSheet")));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(app.popupGone(QStringLiteral("languageSheet")));
        QVERIFY(app.settledOn(QStringLiteral("shell")));
        QVERIFY(app.find(QStringLiteral("rowLanguage"))->isVisible());
    }
};

QTEST_MAIN(TestJourneySheets)
#include "tst_journey_sheets.moc"
