/*
 * Reads the switch's stored value at construction; later changes are signalled first and then
 * written, provided a preference store exists.
 */
#include "controllers/push_setting.h"

#include "platform/pref_keys.h"

PushSetting::PushSetting(QObject *parent) : QObject(parent) {
    m_enabled = PrefKeys::proxyNotifications.value();
}

void PushSetting::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
    if (StorageManager::prefs)
        PrefKeys::proxyNotifications.write(*StorageManager::prefs, enabled);
}
