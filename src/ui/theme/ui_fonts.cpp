#include "theme/ui_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>

namespace {

QSet<QString> &loadedFamilies() {
    static QSet<QString> families;
    return families;
}
bool g_loaded = false;

} // namespace

namespace UiFonts {

QString directory() {
    QStringList candidates;
    const QString env = qEnvironmentVariable("OMBREL_FONT_DIR");
    if (!env.isEmpty())
        candidates << env;
    const QString exeDir = QCoreApplication::applicationDirPath();
    candidates << exeDir + QStringLiteral("/../share/ombrel/fonts") // installed
               << exeDir + QStringLiteral("/../../.cache/fonts");   // build/bin in the source tree
#ifdef OMBREL_SOURCE_DIR
    candidates << QStringLiteral(OMBREL_SOURCE_DIR "/.cache/fonts");
#endif
    for (const QString &dir : candidates) {
        if (QFileInfo(dir + QStringLiteral("/Vazirmatn-Regular.ttf")).exists() ||
            QFileInfo(dir + QStringLiteral("/fa-regular-400.ttf")).exists())
            return QDir::cleanPath(dir);
    }
    return {};
}

void load() {
    if (g_loaded)
        return;
    g_loaded = true;
    const QString dir = directory();
    if (!dir.isEmpty()) {
        const QStringList files = QDir(dir).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"),
                                                       QStringLiteral("*.woff2"), QStringLiteral("*.woff")},
                                                      QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const int id = QFontDatabase::addApplicationFont(dir + QLatin1Char('/') + file);
            if (id < 0)
                continue;
            for (const QString &family : QFontDatabase::applicationFontFamilies(id))
                loadedFamilies().insert(family);
        }
    }
    // Flags, the globe and other emoji come from the colour-emoji font: neither text font
    // has them, and the system's own fallback may pick a monochrome font or none. Named
    // last, it only serves glyphs the text fonts lack; as a substitute it also backs texts
    // that name a text family of their own.
    const QString emoji = emojiFamily();
    for (const QString &family : {QStringLiteral("Vazirmatn"), QStringLiteral("Roboto")})
        if (!QFont::substitutes(family).contains(emoji))
            QFont::insertSubstitution(family, emoji);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font = QGuiApplication::font();
        font.setFamilies({QStringLiteral("Vazirmatn"), QStringLiteral("Roboto"), emoji});
        QGuiApplication::setFont(font);
    }
}

QString emojiFamily() {
    return QStringLiteral("Noto Color Emoji");
}

QString textFamily() {
    if (loadedFamilies().contains(QStringLiteral("Vazirmatn")) ||
        QFontDatabase::hasFamily(QStringLiteral("Vazirmatn")))
        return QStringLiteral("Vazirmatn");
    return QStringLiteral("Roboto");
}

QString materialIcons() {
    return QStringLiteral("Material Icons");
}

QString materialIconsOutlined() {
    return QStringLiteral("Material Icons Outlined");
}

QString fontAwesome() {
    return QStringLiteral("Font Awesome 6 Free");
}

bool iconFontsLoaded() {
    return loadedFamilies().contains(materialIcons()) && loadedFamilies().contains(materialIconsOutlined());
}

} // namespace UiFonts
