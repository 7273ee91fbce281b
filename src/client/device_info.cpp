/*
 * Collects what the release files and the machine id say about the system and turns it into one
 * bounded text. Control runs from initPlatformState through linuxInfo, which reads and merges the
 * files, to _readLinuxDeviceInfo and describe, which order, join and cut the entries. The plugin
 * sits in one process-wide slot and keeps its first successful result, so changed files go
 * unnoticed until the plugin is replaced.
 */
#include "client/device_info.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

namespace {

// None when the file does not exist; PlatformError when it exists but cannot be read.
std::optional<QString> readFile(const QString &path) {
    // An empty path counts as an absent file, so a source can be switched off through Paths.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || QFileInfo(path).isDir())
        throw PlatformError(("Cannot read " + path + ": " + f.errorString()).toStdString());
    return QString::fromUtf8(f.readAll());
}

// Inserting in file order makes the last line for a key win, even one without a value: "ID=a"
// followed by "ID=b=c" leaves ID with none.
QHash<QString, std::optional<QString>> toMap(const std::optional<QString> &content) {
    QHash<QString, std::optional<QString>> map;
    if (content) {
        for (const auto &[key, value] : DeviceInfoPlugin::parseReleaseFile(*content))
            map.insert(key, value);
    }
    return map;
}

// Only a missing value moves on to the next; an empty string counts as found, so VERSION="" in
// os-release hides LSB_VERSION.
std::optional<QString> firstOf(std::initializer_list<std::optional<QString>> values) {
    for (const auto &v : values)
        if (v)
            return v;
    return std::nullopt;
}

} // namespace

QList<QPair<QString, std::optional<QString>>> DeviceInfoPlugin::parseReleaseFile(const QString &content) {
    QList<QPair<QString, std::optional<QString>>> out;
    for (const QString &line : content.split(QLatin1Char('\n'))) {
        const QString l = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (l.count(QLatin1Char('=')) == 1) {
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            QString value = l.mid(eq + 1);
            if (value.startsWith(QLatin1Char('"')))
                value.remove(0, 1);
            // Each end is handled by itself, so a value that is one single quote is emptied above
            // and finds nothing to remove here.
            if (value.endsWith(QLatin1Char('"')))
                value.chop(1);
            out.append({l.left(eq), value});
        } else {
            out.append({l.section(QLatin1Char('='), 0, 0), std::nullopt});
        }
    }
    return out;
}

// The returned reference points into this plugin and is valid only as long as the plugin lives. A
// throw leaves m_info unset, so the next call reads the files again.
const LinuxDeviceInfo &DeviceInfoPlugin::linuxInfo() {
    if (m_info)
        return *m_info;

    std::optional<QString> osContent;
    std::optional<PlatformError> osError;
    for (const QString &path : m_paths.osRelease) {
        try {
            osContent = readFile(path);
        } catch (const PlatformError &e) {
            // An unreadable location matters only if no other one can be read; the error is kept
            // for the check after the loop.
            osError = e; // try the next location
            continue;
        }
        if (osContent)
            break;
    }
    if (!osContent && osError)
        throw *osError;
    const auto os = toMap(osContent);
    const auto lsb = toMap(readFile(m_paths.lsbRelease));
    std::optional<QString> machine = readFile(m_paths.machineId);

    // A key that is absent and a key without a value both come back as none, so the fallbacks
    // below treat them alike.
    auto osv = [&](const char *key) { return os.value(QLatin1String(key)); };
    auto lsbv = [&](const char *key) { return lsb.value(QLatin1String(key)); };

    LinuxDeviceInfo info;
    info.name = osv("NAME").value_or(QStringLiteral("Linux"));
    info.version = firstOf({osv("VERSION"), lsbv("LSB_VERSION")});
    info.id = firstOf({osv("ID"), lsbv("DISTRIB_ID")}).value_or(QStringLiteral("linux"));
    if (const auto like = osv("ID_LIKE"))
        info.idLike = like->split(QLatin1Char(' '));
    info.versionCodename = firstOf({osv("VERSION_CODENAME"), lsbv("DISTRIB_CODENAME")});
    info.versionId = firstOf({osv("VERSION_ID"), lsbv("DISTRIB_RELEASE")});
    info.prettyName =
        firstOf({osv("PRETTY_NAME"), lsbv("DISTRIB_DESCRIPTION")}).value_or(QStringLiteral("Linux"));
    info.buildId = osv("BUILD_ID");
    info.variant = osv("VARIANT");
    info.variantId = osv("VARIANT_ID");
    if (machine)
        info.machineId = machine->trimmed();
    // Stored last, so a half-filled record is never remembered.
    m_info = info;
    return *m_info;
}

QString deviceInfo::getId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QList<QPair<QString, QString>> deviceInfo::_readLinuxDeviceInfo(const LinuxDeviceInfo &info) {
    const QString null = QStringLiteral("null");
    auto text = [&](const std::optional<QString> &v) { return v.value_or(null); };
    const QString idLike =
        info.idLike ? QLatin1Char('[') + info.idLike->join(QStringLiteral(", ")) + QLatin1Char(']') : null;
    return {
        {QStringLiteral("name"), info.name},
        {QStringLiteral("version"), text(info.version)},
        {QStringLiteral("id"), info.id},
        {QStringLiteral("idLike"), idLike},
        {QStringLiteral("versionCodename"), text(info.versionCodename)},
        {QStringLiteral("versionId"), text(info.versionId)},
        {QStringLiteral("prettyName"), info.prettyName},
        {QStringLiteral("buildId"), text(info.buildId)},
        {QStringLiteral("variant"), text(info.variant)},
        {QStringLiteral("variantId"), text(info.variantId)},
        {QStringLiteral("machineId"), text(info.machineId)},
    };
}

// The cut counts UTF-16 units: if the unit at index 499 is the first half of a pair, 499 units
// remain. Text is lost from the end, so the last entries go first.
QString deviceInfo::describe(const QList<QPair<QString, QString>> &entries) {
    QString out;
    for (const auto &[name, value] : entries)
        out += name + QStringLiteral(": ") + value + QStringLiteral(" \n");
    if (out.size() > maxDescriptionLength) {
        // Never leave half of a surrogate pair at the end.
        qsizetype cut = maxDescriptionLength;
        if (out.at(cut - 1).isHighSurrogate())
            --cut;
        out.truncate(cut);
    }
    return out;
}

QString deviceInfo::initPlatformState() {
    QList<QPair<QString, QString>> entries;
    try {
        entries = _readLinuxDeviceInfo(deviceInfoPlugin()->linuxInfo());
    } catch (const PlatformError &) {
        entries = {{QStringLiteral("Error:"), QStringLiteral("Failed to get platform version.")}};
    }
    return describe(entries);
}

namespace {
std::unique_ptr<DeviceInfoPlugin> &pluginSlot() {
    static std::unique_ptr<DeviceInfoPlugin> plugin;
    return plugin;
}
} // namespace

DeviceInfoPlugin *deviceInfo::deviceInfoPlugin() {
    auto &plugin = pluginSlot();
    if (!plugin)
        plugin = std::make_unique<DeviceInfoPlugin>();
    return plugin.get();
}

// Destroys the previous plugin, so pointers and references obtained from it become invalid. After
// a null argument the next deviceInfoPlugin() call creates a default one.
void deviceInfo::setDeviceInfoPlugin(std::unique_ptr<DeviceInfoPlugin> plugin) {
    pluginSlot() = std::move(plugin);
}
