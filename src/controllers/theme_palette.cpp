/*
 * Builds the dark and light palettes and blends colours between fixed points. dark() and light()
 * each fill a colour scheme, pass it through _base() together with the matching status colours,
 * and then add the text inks. All blending rests on lerpColor(), which works channel by channel.
 * Colour literals are alpha, red, green, blue, with FF in front for opaque.
 */
#include "controllers/theme_palette.h"

#include <algorithm>
#include <cmath>

namespace OmbrelBrand {

QColor lerpColor(const QColor &a, const QColor &b, double t) {
    // Clamping keeps each channel within its two end values, so callers may pass a position
    // outside 0 to 1.
    t = std::clamp(t, 0.0, 1.0);
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    // Rounds to the nearest step instead of cutting off: from 0 to 255 at t = 0.5 gives 127.5,
    // which becomes 128.
    auto mix = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
    return QColor(mix(qRed(x), qRed(y)), mix(qGreen(x), qGreen(y)), mix(qBlue(x), qBlue(y)),
                  mix(qAlpha(x), qAlpha(y)));
}

// Two blends joined at 0.5, where both give peach: red to peach below, peach to lime above. Each
// half is stretched to 0 to 1, so x = 0.25 lies halfway between red and peach, and x = 0.75 gives
// (0.75 - 0.5) * 2 = 0.5, halfway between peach and lime. Values beyond either end stay red or
// lime.
QColor moodColor(double x, bool lightTheme) {
    const QColor lime = QColor::fromRgba(lightTheme ? limeLight : limeDark);
    if (x >= 0.5)
        return lerpColor(QColor::fromRgba(peach), lime, (x - 0.5) * 2);
    return lerpColor(QColor::fromRgba(red), QColor::fromRgba(peach), 2 * x);
}

} // namespace OmbrelBrand

// The values are positional, in the order lerp() uses: neutral, accent, good, bad, fair, onStatus.
// Accent, good and bad repeat the primary, secondary and error colours of the theme's scheme, so
// change them together.
OmbrelStatusColors OmbrelStatusColors::dark() {
    return {QColor::fromRgba(0xFF8A92A0), QColor::fromRgba(0xFFFFB38A), QColor::fromRgba(0xFFDFFF6D),
            QColor::fromRgba(0xFFFF6B6B), QColor::fromRgba(0xFFF2B872), QColor::fromRgba(0xFF0F1115)};
}

OmbrelStatusColors OmbrelStatusColors::light() {
    return {QColor::fromRgba(0xFF8A92A0), QColor::fromRgba(0xFFE8895A), QColor::fromRgba(0xFF5E7E1C),
            QColor::fromRgba(0xFFFF6B6B), QColor::fromRgba(0xFFF2B872), QColor::fromRgba(0xFFFFFFFF)};
}

OmbrelStatusColors OmbrelStatusColors::lerp(const OmbrelStatusColors *other, double t) const {
    // With no partner to blend towards, the colours stay as they are for every t.
    if (!other)
        return *this;
    using OmbrelBrand::lerpColor;
    return {lerpColor(neutral, other->neutral, t), lerpColor(accent, other->accent, t),
            lerpColor(good, other->good, t),       lerpColor(bad, other->bad, t),
            lerpColor(fair, other->fair, t),       lerpColor(onStatus, other->onStatus, t)};
}

// On the dark theme the accent, bad and good status colours serve as text unchanged: they are the
// first, third and fifth values here.
OmbrelInk OmbrelInk::dark() {
    return {QColor::fromRgba(0xFFFFB38A), QColor::fromRgba(0xFF0F1115), QColor::fromRgba(0xFFFF6B6B),
            QColor::fromRgba(0xFF0F1115), QColor::fromRgba(0xFFDFFF6D)};
}

// Peach text on white reads at 2.6:1, red at 2.8:1, white on peach at 2.6:1: each is
// replaced for text by the same hue, deepened until it reads at 4.5:1 or more.
OmbrelInk OmbrelInk::light() {
    return {QColor::fromRgba(0xFFA4501F), QColor::fromRgba(0xFF14171D), QColor::fromRgba(0xFFB3261E),
            QColor::fromRgba(0xFF14171D), QColor::fromRgba(0xFF4F6B17)};
}

OmbrelPalette OmbrelTheme::_base(const QColor &pageBackground, bool dark, const OmbrelColorScheme &scheme,
                                 const QColor &secondaryText, const OmbrelStatusColors &status,
                                 const QColor &raisedSurface) {
    OmbrelPalette p;
    p.scheme = scheme;
    // Set after the scheme is copied, so the argument decides and callers need not fill in the
    // flag themselves.
    p.scheme.dark = dark;
    p.pageBackground = pageBackground;
    p.secondaryText = secondaryText;
    p.raisedSurface = raisedSurface;
    p.status = status;
    return p;
}

OmbrelPalette OmbrelTheme::dark() {
    OmbrelColorScheme s;
    s.primary = QColor::fromRgba(0xFFFFB38A);
    s.onPrimary = QColor::fromRgba(0xFF0F1115);
    s.secondary = QColor::fromRgba(0xFFDFFF6D);
    s.onSecondary = QColor::fromRgba(0xFF0F1115);
    s.error = QColor::fromRgba(0xFFFF6B6B);
    s.onError = QColor::fromRgba(0xFF0F1115);
    s.surface = QColor::fromRgba(0xFF1A1D24);
    s.onSurface = QColor::fromRgba(0xFFF5F7FA);
    s.outline = QColor::fromRgba(0xFF2C313B);
    s.background = QColor::fromRgba(0xFF121212);
    s.onBackground = QColor::fromRgba(0xFFFFFFFF);
    OmbrelPalette p = _base(QColor::fromRgba(0xFF0F1115), true, s, QColor::fromRgba(0xFFB8C0CC),
                            OmbrelStatusColors::dark(), QColor::fromRgba(0xFF232730));
    // _base() does not set the ink, so each theme has to add its own before returning.
    p.ink = OmbrelInk::dark();
    return p;
}

OmbrelPalette OmbrelTheme::light() {
    OmbrelColorScheme s;
    s.primary = QColor::fromRgba(0xFFE8895A);
    s.onPrimary = QColor::fromRgba(0xFFFFFFFF);
    s.secondary = QColor::fromRgba(0xFF5E7E1C);
    s.onSecondary = QColor::fromRgba(0xFFFFFFFF);
    s.error = QColor::fromRgba(0xFFFF6B6B);
    s.onError = QColor::fromRgba(0xFFFFFFFF);
    s.surface = QColor::fromRgba(0xFFFFFFFF);
    s.onSurface = QColor::fromRgba(0xFF14171D);
    s.outline = QColor::fromRgba(0xFFD9DEE6);
    // The scheme's background is white, while the page itself gets the light grey passed to
    // _base() below; the two are separate values in the dark theme as well.
    s.background = QColor::fromRgba(0xFFFFFFFF);
    s.onBackground = QColor::fromRgba(0xFF000000);
    OmbrelPalette p = _base(QColor::fromRgba(0xFFF4F6F9), false, s, QColor::fromRgba(0xFF5A6473),
                            OmbrelStatusColors::light(), QColor::fromRgba(0xFFEDF1F6));
    p.ink = OmbrelInk::light();
    return p;
}
