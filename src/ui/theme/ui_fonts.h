#pragma once

#include <QString>

// Fonts shipped beside the program (fetched into .cache/fonts by the setup script, or
// installed to share/ombrel/fonts). Missing fonts are not an error: text falls back to
// the system's fonts and icon glyphs are left out.
namespace UiFonts {
// Where the fonts are: $OMBREL_FONT_DIR, the installed share folder, or the source tree.
QString directory();
// Loads every font file of directory() and makes "Vazirmatn" (falling back to "Roboto")
// the application font. Safe to call again.
void load();

QString textFamily();
// The colour-emoji family (Debian's fonts-noto-color-emoji) preferred for emoji.
QString emojiFamily();
QString materialIcons();
QString materialIconsOutlined();
QString fontAwesome();
bool iconFontsLoaded();
} // namespace UiFonts
