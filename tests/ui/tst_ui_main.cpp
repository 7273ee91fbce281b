// Runs tests/ui/tst_*.qml with the Ombrel module, a throw-away preference store and the
// controllers the screens bind to; the sample catalogue comes from Ombrel.Samples.
#include "app/initial_binding.h"
#include "base/service_locator.h"
#include "platform/pref_store.h"
#include "ui_setup.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)
Q_IMPORT_QML_PLUGIN(Ombrel_SamplesPlugin)

// What the tests need to see of the preference store (import OmbrelTest).
class TestPrefs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE bool boolValue(const QString &key) const {
        return StorageManager::prefs && StorageManager::prefs->getBool(key).value_or(false);
    }
    Q_INVOKABLE QString stringValue(const QString &key) const {
        return StorageManager::prefs ? StorageManager::prefs->getString(key).value_or(QString()) : QString();
    }
    Q_INVOKABLE void clear() {
        if (!StorageManager::prefs)
            return;
        for (const QString &key : StorageManager::prefs->keys())
            StorageManager::prefs->remove(key);
    }
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() {
        OmbrelUi::setUp();
        StorageManager::init(m_dir.filePath(QStringLiteral("preferences.json")));
        // The boot is registered but never started here: the splash tests drive a fake one.
        InitialBinding::dependencies();
        qmlRegisterSingletonInstance("OmbrelTest", 1, 0, "TestPrefs", &m_prefs);
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
    void cleanupTestCase() {
        ServiceLocator::reset();
        StorageManager::shutdown();
    }

private:
    QTemporaryDir m_dir;
    TestPrefs m_prefs;
};

QUICK_TEST_MAIN_WITH_SETUP(ombrel_ui, Setup)
#include "tst_ui_main.moc"
