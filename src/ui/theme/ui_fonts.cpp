#include "theme/ui_fonts.h"

#include "build_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSet>
#include <QStandardPaths>

// Which file each font came from is logged at the info level (QT_LOGGING_RULES=ombrel.fonts.info=true).
Q_LOGGING_CATEGORY(lcFonts, "ombrel.fonts", QtWarningMsg)

namespace {

struct FontState {
    bool loaded = false;
    bool outlined = false;
    bool icons = false;
    QSet<QString> families; // loaded from files by this process
};

FontState &state() {
    static FontState s;
    return s;
}

void addFile(const QString &path) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        qCWarning(lcFonts, "fonts: %s could not be read", qPrintable(path));
        return;
    }
    for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
        state().families.insert(family);
        qCInfo(lcFonts, "fonts: \"%s\" from %s", qPrintable(family), qPrintable(path));
    }
}

bool available(const QString &family) {
    return state().families.contains(family) || QFontDatabase::hasFamily(family);
}

// Loads each file from the first folder that has it.
void loadFetched(const QStringList &folders, const QStringList &files) {
    for (const QString &file : files) {
        for (const QString &folder : folders) {
            const QString path = folder + QLatin1Char('/') + file;
            if (QFileInfo::exists(path)) {
                addFile(path);
                break;
            }
        }
    }
}

// Where Debian's font packages put a font, under each system data folder.
QStringList systemFiles(const QString &relative) {
    QStringList paths;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        paths << QDir::cleanPath(dir + QStringLiteral("/fonts/") + relative);
    paths.removeDuplicates();
    return paths;
}

// A system font may be unknown to the font database (an offscreen or minimal platform, a
// font cache not yet updated), so its file is loaded directly when the family is missing.
void loadSystem(const QString &family, const QStringList &paths) {
    for (const QString &path : paths) {
        if (available(family))
            return;
        if (QFileInfo::exists(path))
            addFile(path);
    }
}

void reportMissing(const QString &family, const QStringList &where, const char *instead) {
    qCWarning(lcFonts, "fonts: \"%s\" not found (looked for %s); %s", qPrintable(family),
              qPrintable(where.join(QStringLiteral(", "))), instead);
}

QStringList withFile(const QStringList &folders, const QString &file) {
    QStringList paths;
    for (const QString &folder : folders)
        paths << folder + QLatin1Char('/') + file;
    return paths;
}

} // namespace

namespace UiFonts {

QStringList searchPath() {
    const QString env = qEnvironmentVariable("OMBREL_FONT_DIR");
    if (!env.isEmpty())
        return {QDir::cleanPath(env)};
    const QString sub = QStringLiteral("/ombrel/fonts");
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList folders{BuildSettings::dataDir() + sub,
                        exeDir + QLatin1Char('/') + BuildSettings::dataDirFromBinDir() + sub,
                        exeDir + QStringLiteral("/../../.cache/fonts")}; // build/bin in the source tree
#ifdef OMBREL_SOURCE_DIR
    folders << QStringLiteral(OMBREL_SOURCE_DIR "/.cache/fonts");
#endif
    for (QString &folder : folders)
        folder = QDir::cleanPath(folder);
    folders.removeDuplicates();
    return folders;
}

void load() {
    FontState &s = state();
    if (s.loaded)
        return;
    s.loaded = true;
    const QStringList folders = searchPath();

    loadFetched(folders, {QStringLiteral("Vazirmatn-Regular.ttf"), QStringLiteral("Vazirmatn-Medium.ttf"),
                          QStringLiteral("Vazirmatn-SemiBold.ttf"), QStringLiteral("Vazirmatn-Bold.ttf"),
                          QStringLiteral("Vazirmatn-ExtraBold.ttf")});
    if (!available(QStringLiteral("Vazirmatn")))
        reportMissing(QStringLiteral("Vazirmatn"), withFile(folders, QStringLiteral("Vazirmatn-Regular.ttf")),
                      "text uses Roboto");

    loadFetched(folders, {QStringLiteral("fa-regular-400.ttf"), QStringLiteral("fa-solid-900.ttf"),
                          QStringLiteral("fa-brands-400.ttf")});
    if (!available(fontAwesome()))
        reportMissing(fontAwesome(), withFile(folders, QStringLiteral("fa-regular-400.ttf")),
                      "its symbols (the Telegram logo, the paper plane) are not drawn");

    // npm's icon fonts first: Debian's package has the filled icons only. Both are version
    // 1.017 of the font, whose filled glyphs for the names the app uses are the same.
    loadFetched(folders,
                {QStringLiteral("material-icons.woff2"), QStringLiteral("material-icons-outlined.woff2")});
    const QStringList debianIcons =
        systemFiles(QStringLiteral("truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    if (!s.families.contains(materialIcons()))
        loadSystem(materialIcons(), debianIcons);
    s.icons = available(materialIcons());
    if (!s.icons)
        reportMissing(materialIcons(),
                      withFile(folders, QStringLiteral("material-icons.woff2")) + debianIcons,
                      "icon buttons show no icon");
    s.outlined = available(QStringLiteral("Material Icons Outlined"));
    if (!s.outlined)
        reportMissing(QStringLiteral("Material Icons Outlined"),
                      withFile(folders, QStringLiteral("material-icons-outlined.woff2")),
                      s.icons ? "outlined icons are drawn filled" : "icon buttons show no icon");

    // Flags, the globe and other emoji come from the colour-emoji font: neither text font
    // has them, and the system's own fallback may pick a monochrome font or none. Named
    // last, it only serves glyphs the text fonts lack; as a substitute it also backs texts
    // that name a text family of their own.
    const QString emoji = emojiFamily();
    const QStringList debianEmoji = systemFiles(QStringLiteral("truetype/noto/NotoColorEmoji.ttf"));
    loadSystem(emoji, debianEmoji);
    if (!available(emoji))
        reportMissing(emoji, debianEmoji, "flags show as letters");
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
    return available(QStringLiteral("Vazirmatn")) ? QStringLiteral("Vazirmatn") : QStringLiteral("Roboto");
}

QString materialIcons() {
    return QStringLiteral("Material Icons");
}

QString materialIconsOutlined() {
    return state().outlined ? QStringLiteral("Material Icons Outlined") : materialIcons();
}

QString fontAwesome() {
    return QStringLiteral("Font Awesome 6 Free");
}

bool iconFontsLoaded() {
    return state().icons;
}

} // namespace UiFonts
