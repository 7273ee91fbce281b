#pragma once

#include <QObject>

// The push-notification switch of the settings tab, stored under "proxynot". Read once
// when made; afterwards only the switch changes it.
class PushSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit PushSetting(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    // Shows the new value at once and stores it without waiting; a failed write keeps the
    // new value for the running application.
    void setEnabled(bool enabled);
    Q_INVOKABLE void toggle() { setEnabled(!m_enabled); }

Q_SIGNALS:
    void enabledChanged();

private:
    bool m_enabled = false;
};
