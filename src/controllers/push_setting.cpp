#include "controllers/push_setting.h"

#include "platform/pref_store.h"

PushSetting::PushSetting(QObject *parent) : QObject(parent) {
    if (StorageManager::prefs)
        m_enabled = StorageManager::prefs->getBool(QString::fromLatin1(prefKey)).value_or(false);
}

void PushSetting::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
    if (StorageManager::prefs)
        StorageManager::prefs->setBool(QString::fromLatin1(prefKey), enabled);
}
