#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

// What the operating system says about itself; none where no source gives a value.
struct LinuxDeviceInfo {
    QString name = QStringLiteral("Linux");
    std::optional<QString> version;
    QString id = QStringLiteral("linux");
    std::optional<QStringList> idLike;
    std::optional<QString> versionCodename;
    std::optional<QString> versionId;
    QString prettyName = QStringLiteral("Linux");
    std::optional<QString> buildId;
    std::optional<QString> variant;
    std::optional<QString> variantId;
    std::optional<QString> machineId;
};

// A source that exists but cannot be read.
struct PlatformError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the release files and the machine id once and remembers them for the run.
class DeviceInfoPlugin {
public:
    struct Paths {
        QStringList osRelease{QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")};
        QString lsbRelease = QStringLiteral("/etc/lsb-release");
        QString machineId = QStringLiteral("/etc/machine-id");
    };

    DeviceInfoPlugin() = default;
    explicit DeviceInfoPlugin(Paths paths) : m_paths(std::move(paths)) {}

    // Throws PlatformError when a present source cannot be read.
    const LinuxDeviceInfo &linuxInfo();

    // KEY=value lines: a line with exactly one "=" gives the key and the value with one
    // leading and one trailing double quote removed; any other line gives its text
    // before the first "=" as a key with no value. Later lines win.
    static QList<QPair<QString, std::optional<QString>>> parseReleaseFile(const QString &content);

private:
    Paths m_paths;
    std::optional<LinuxDeviceInfo> m_info;
};

// The device key and the description sent at the first registration.
class deviceInfo {
public:
    // A new random version 4 UUID, 36 lower-case characters, at every call.
    static QString getId();
    // "name: value \n" lines in a fixed order, cut to 500 characters.
    static QString initPlatformState();
    // The eleven description entries, in order; a missing value is "null".
    static QList<QPair<QString, QString>> _readLinuxDeviceInfo(const LinuxDeviceInfo &info);
    // Joins entries into the description text and applies the cut.
    static QString describe(const QList<QPair<QString, QString>> &entries);

    static DeviceInfoPlugin *deviceInfoPlugin();
    // Replaces the process-wide plugin (tests feed their own files).
    static void setDeviceInfoPlugin(std::unique_ptr<DeviceInfoPlugin> plugin);

    static constexpr int maxDescriptionLength = 500;
};
