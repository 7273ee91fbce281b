#pragma once

#include "base/service_locator.h"

#include <QObject>
#include <QString>

// The user's theme choice: follow the system, or always light or dark. Stored under
// "selectedThemes" as "Light", "Dark" or "" (System).
class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    // "System", "Light" or "Dark": the values of the theme picker.
    Q_PROPERTY(QString choice READ choice NOTIFY modeChanged)
public:
    enum class Mode { System, Light, Dark };
    Q_ENUM(Mode)

    explicit ThemeController(QObject *parent = nullptr) : QObject(parent) {}

    static ThemeController *to() { return ServiceLocator::find<ThemeController>(); }

    // The stored choice; anything but "Light" or "Dark" (absent included) means System.
    static Mode initialMode();
    static Mode modeFor(const QString &text);

    // Start hook: takes the stored choice.
    void onInit();

    Mode mode() const { return m_mode; }
    QString choice() const;

    // Switches at once and stores the choice without waiting for the write.
    Q_INVOKABLE void setTheme(const QString &theme);

Q_SIGNALS:
    void modeChanged();

private:
    void apply(Mode mode);

    Mode m_mode = Mode::System;
};
