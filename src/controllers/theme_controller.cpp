/*
 * Translates between the stored theme text and the mode, and announces changes. Both the start
 * hook and the picker go through modeFor() and apply(), so unknown text ends as System on either
 * path.
 */
#include "controllers/theme_controller.h"

#include "platform/pref_keys.h"

ThemeController::Mode ThemeController::modeFor(const QString &text) {
    if (text == QLatin1String("Dark"))
        return Mode::Dark;
    if (text == QLatin1String("Light"))
        return Mode::Light;
    return Mode::System;
}

ThemeController::Mode ThemeController::initialMode() {
    return modeFor(PrefKeys::theme.value());
}

void ThemeController::onInit() {
    apply(initialMode());
}

QString ThemeController::choice() const {
    switch (m_mode) {
    case Mode::Dark:
        return QStringLiteral("Dark");
    case Mode::Light:
        return QStringLiteral("Light");
    case Mode::System:
        break;
    }
    return QStringLiteral("System");
}

void ThemeController::setTheme(const QString &theme) {
    // Whenever the mode is not System, the text is exactly "Dark" or "Light", so it can be stored
    // as given.
    const Mode mode = modeFor(theme);
    apply(mode);
    // Fire and forget: a failed write only loses the choice for the next start.
    if (StorageManager::prefs)
        PrefKeys::theme.write(*StorageManager::prefs,
                              mode == Mode::System ? QString(QLatin1String("")) : theme);
}

void ThemeController::apply(Mode mode) {
    // The mode begins as System, so a start without a stored choice emits nothing.
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}
