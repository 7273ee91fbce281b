/*
 * Picks the light or dark palette and tells QML when it changes. Controller mode changes and
 * desktop palette events both lead to refresh(), which sets the status colours first, then swaps
 * the palette and emits changed() only if it differs. Colour getters read that stored palette,
 * while font getters ask UiFonts.
 */
#include "theme/theme_state.h"

#include "base/service_locator.h"
#include "controllers/theme_controller.h"
#include "theme/ui_fonts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

void StatusColorsObject::set(const OmbrelStatusColors &c) {
    if (c == m_c)
        return;
    m_c = c;
    Q_EMIT changed();
}

ThemeState::ThemeState(QObject *parent) : QObject(parent), m_systemDark(paletteIsDark()) {
    if (ServiceLocator::isRegistered<ThemeController>()) {
        m_controller = ThemeController::to();
        connect(m_controller, &ThemeController::modeChanged, this, &ThemeState::refresh);
    }
    if (qApp)
        qApp->installEventFilter(this);
    // The first refresh must fill the status colours even when the stored theme equals
    // the starting palette, so start from the palette and its status colours together.
    m_palette = OmbrelTheme::dark();
    m_status.set(m_palette.status);
    refresh();
}

bool ThemeState::paletteIsDark() {
    // Without a GUI application there is no palette to ask, so the answer is light. Lightness runs
    // from 0 to 255: 127 is dark, 128 is light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool ThemeState::eventFilter(QObject *watched, QEvent *event) {
    // A filter on the application sees the events of other objects too, hence the check on
    // watched.
    if (watched == qApp &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        setSystemDark(paletteIsDark());
    return false;
}

void ThemeState::setSystemDark(bool dark) {
    if (dark == m_systemDark)
        return;
    m_systemDark = dark;
    Q_EMIT systemDarkChanged();
    // In a fixed Dark or Light mode this picks the same palette again, so changed() stays silent.
    refresh();
}

void ThemeState::refresh() {
    bool useDark = m_systemDark;
    // Null when no controller was registered or it has been destroyed; the desktop preference then
    // decides, as in System mode.
    if (m_controller) {
        switch (m_controller->mode()) {
        case ThemeController::Mode::Dark:
            useDark = true;
            break;
        case ThemeController::Mode::Light:
            useDark = false;
            break;
        case ThemeController::Mode::System:
            break;
        }
    }
    const OmbrelPalette next = useDark ? OmbrelTheme::dark() : OmbrelTheme::light();
    // The status colours are set on every refresh: they are a separate object and must
    // never lag behind the palette.
    m_status.set(next.status);
    if (next == m_palette)
        return;
    m_palette = next;
    Q_EMIT changed();
}

QColor ThemeState::lime() const {
    return QColor::fromRgba(dark() ? OmbrelBrand::limeDark : OmbrelBrand::limeLight);
}

QString ThemeState::fontFamily() const {
    return UiFonts::textFamily();
}
// The properties are CONSTANT, so UiFonts::load() has to run before QML first reads them.
QString ThemeState::materialIcons() const {
    return UiFonts::materialIcons();
}
QString ThemeState::materialIconsOutlined() const {
    return UiFonts::materialIconsOutlined();
}
QString ThemeState::fontAwesome() const {
    return UiFonts::fontAwesome();
}
bool ThemeState::iconFontsLoaded() const {
    return UiFonts::iconFontsLoaded();
}

QColor ThemeState::moodColor(qreal x) const {
    // OmbrelBrand::moodColor takes a light flag, so dark is negated.
    return OmbrelBrand::moodColor(x, !dark());
}

QColor ThemeState::moodColor(qreal x, bool dark) {
    return OmbrelBrand::moodColor(x, !dark);
}

QColor ThemeState::withAlpha(const QColor &color, qreal opacity) {
    QColor c = color;
    // Out-of-range opacity is clamped: 1.5 becomes 1, fully opaque.
    c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return c;
}
