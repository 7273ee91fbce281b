#pragma once

#include <QColor>
#include <QRgb>

// The fixed brand colours the painted widgets use whatever the theme.
namespace OmbrelBrand {
constexpr QRgb peach = 0xFFFFB38A;
constexpr QRgb limeDark = 0xFFDFFF6D;  // lime on dark pages
constexpr QRgb limeLight = 0xFF5E7E1C; // lime darkened for light pages
constexpr QRgb red = 0xFFFF6B6B;
// The splash keeps one dark look in both themes.
constexpr QRgb splashBackground = 0xFF0F1115;
constexpr QRgb splashTitle = 0xFFF5F7FA;
constexpr QRgb splashSecondary = 0xFFB8C0CC;

// Per-channel (alpha included) linear blend from a to b; t is clamped to 0 … 1.
QColor lerpColor(const QColor &a, const QColor &b, double t);

// The rating face's colour for a mood x: red at 0, peach at 0.5, lime at 1 (the lime of
// the light or dark theme).
QColor moodColor(double x, bool lightTheme);
} // namespace OmbrelBrand

// Status colours the toolkit's colour scheme has no slot for; each theme carries a set.
struct OmbrelStatusColors {
    QColor neutral;
    QColor accent;
    QColor good;
    QColor bad;
    QColor fair;
    QColor onStatus;

    static OmbrelStatusColors dark();
    static OmbrelStatusColors light();

    // Each colour blended towards `other` at t; without another set, this one unchanged.
    OmbrelStatusColors lerp(const OmbrelStatusColors *other, double t) const;

    bool operator==(const OmbrelStatusColors &) const = default;
};

struct OmbrelColorScheme {
    bool dark = true; // the brightness of the scheme
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor outline;
    QColor background;
    QColor onBackground;

    bool operator==(const OmbrelColorScheme &) const = default;
};

// The colours text and icons are drawn in where the scheme's own colour would not be read:
// the scheme's colour wherever it reaches 4.5:1 on the surfaces it sits on (the dark theme),
// a deeper shade of it where it does not (the light theme's peach, red, lime and white on
// peach). The scheme's colours stay for fills, strips and other decoration.
struct OmbrelInk {
    QColor primary;   // brand-coloured text and icons on surfaces and primary tints
    QColor onPrimary; // labels on a primary fill
    QColor error;     // error and "unreachable" texts, on surfaces and red tints
    QColor onError;   // labels on an error fill (the unread badge)
    QColor good;      // "good" texts (reachable pings), on surfaces and lime tints

    static OmbrelInk dark();
    static OmbrelInk light();

    bool operator==(const OmbrelInk &) const = default;
};

// One complete theme: the scheme plus the colours outside it.
struct OmbrelPalette {
    OmbrelColorScheme scheme;
    QColor pageBackground; // screens, canvases, app bars
    QColor secondaryText;  // body text, hints
    QColor raisedSurface;  // chips, snack bars, filled text fields
    OmbrelStatusColors status;
    OmbrelInk ink;

    bool isDark() const { return scheme.dark; }
    bool operator==(const OmbrelPalette &) const = default;
};

class OmbrelTheme {
public:
    static OmbrelPalette light();
    static OmbrelPalette dark();

private:
    static OmbrelPalette _base(const QColor &pageBackground, bool dark, const OmbrelColorScheme &scheme,
                               const QColor &secondaryText, const OmbrelStatusColors &status,
                               const QColor &raisedSurface);
};
