#pragma once

#include <QString>
#include <QStringList>

// The program's fonts. Vazirmatn, Font Awesome 6 and the Material icon fonts from npm are
// fetched at build time and installed to <datadir>/ombrel/fonts; the Material icons
// (filled) and the colour emoji also come from Debian's font packages. A missing font is
// not an error: text falls back to Roboto, the outlined icons to the filled ones, and each
// missing font is logged once, naming where it was looked for.
namespace UiFonts {
// Folders searched for the fetched fonts, in order: $OMBREL_FONT_DIR alone when it is set;
// otherwise the installed data folder, the same seen from the binary's folder (a moved or
// staged installation), and the source tree's .cache/fonts.
QStringList searchPath();
// Loads the fonts found along searchPath() and Debian's, and makes "Vazirmatn" (falling
// back to "Roboto") the application font. Only the first call does anything.
void load();

QString textFamily();
// The colour-emoji family (Debian's fonts-noto-color-emoji) preferred for emoji.
QString emojiFamily();
QString materialIcons();
// "Material Icons Outlined", or the filled family when the outlined font is missing.
QString materialIconsOutlined();
QString fontAwesome();
// Whether the Material icon ligatures ("star") draw as icons.
bool iconFontsLoaded();
} // namespace UiFonts
