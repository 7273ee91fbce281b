// The device key and the operating-system description sent at the first registration,
// read from real-looking release files.
#include "client/device_info.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kUbuntu = R"OS(PRETTY_NAME="Ubuntu 22.04.4 LTS"
NAME="Ubuntu"
VERSION_ID="22.04"
VERSION="22.04.4 LTS (Jammy Jellyfish)"
VERSION_CODENAME=jammy
ID=ubuntu
ID_LIKE=debian
HOME_URL="https://www.ubuntu.com/"
UBUNTU_CODENAME=jammy
)OS";

const QString kMint = R"OS(NAME="Linux Mint"
VERSION="21.3 (Virginia)"
ID=linuxmint
ID_LIKE="ubuntu debian"
PRETTY_NAME="Linux Mint 21.3"
VERSION_ID="21.3"
VERSION_CODENAME=virginia
)OS";

// The carriage returns are spelled out as escapes, so they are in the data whatever line endings
// this source has. The expected text shows that none may end up in a value.
const QString kFedora = "NAME=\"Fedora Linux\"\r\nVERSION=\"39 (Workstation Edition)\"\r\nID=fedora\r\n"
                        "VERSION_ID=39\r\nPRETTY_NAME=\"Fedora Linux 39 (Workstation Edition)\"\r\n"
                        "VARIANT=\"Workstation Edition\"\r\nVARIANT_ID=workstation\r\n";

const QString kLsb = R"OS(DISTRIB_ID=Ubuntu
DISTRIB_RELEASE=20.04
DISTRIB_CODENAME=focal
DISTRIB_DESCRIPTION="Ubuntu 20.04.6 LTS"
)OS";

} // namespace

// Each test lays out release files in its own temporary folder, points a fresh DeviceInfoPlugin at
// them and compares the text that initPlatformState returns.
class TestDeviceInfo : public QObject {
    Q_OBJECT

private:
    // Writes the given files ("-" = absent) and describes the system they make up.
    static QString describe(const QTemporaryDir &dir, const QString &osRelease, const QString &lsbRelease,
                            const QString &machineId) {
        // Returns the path even when nothing is written, so an absent file is still named in the
        // paths. The file closes when the lambda returns, which puts its content on disk before
        // the plugin reads it.
        auto put = [&](const QString &name, const QString &content) {
            QFile f(dir.filePath(name));
            if (content != "-" && f.open(QIODevice::WriteOnly))
                f.write(content.toUtf8());
            return dir.filePath(name);
        };
        DeviceInfoPlugin::Paths paths;
        // The second location is never written here; a test that needs it creates that file in the
        // folder before calling.
        paths.osRelease = {put("etc-os-release", osRelease), dir.filePath("usr-lib-os-release")};
        paths.lsbRelease = put("lsb-release", lsbRelease);
        paths.machineId = put("machine-id", machineId);
        // A new plugin for each call is what makes the files be read again, since one plugin keeps
        // its first result.
        deviceInfo::setDeviceInfoPlugin(std::make_unique<DeviceInfoPlugin>(paths));
        return deviceInfo::initPlatformState();
    }

private Q_SLOTS:
    // Drops the plugin, whose paths lead into a temporary folder that is gone once the test ends.
    void cleanup() { deviceInfo::setDeviceInfoPlugin(nullptr); }

    void description_data() {
        QTest::addColumn<QString>("osRelease");
        QTest::addColumn<QString>("lsbRelease");
        QTest::addColumn<QString>("machineId");
        QTest::addColumn<QString>("expected");

        // Every line of the result ends in a space and a line feed, and a key without a value
        // prints null. The line feed that ends the machine id file is trimmed, or it would break
        // the last line.
        QTest::newRow("Ubuntu, quoted values")
            << kUbuntu << "-"
            << "4f1c2a9e8b7d4c3a9e2f1b0c8d7e6f5a\n"
            << "name: Ubuntu \nversion: 22.04.4 LTS (Jammy Jellyfish) \nid: ubuntu \n"
               "idLike: [debian] \nversionCodename: jammy \nversionId: 22.04 \n"
               "prettyName: Ubuntu 22.04.4 LTS \nbuildId: null \nvariant: null \n"
               "variantId: null \nmachineId: 4f1c2a9e8b7d4c3a9e2f1b0c8d7e6f5a \n";
        // ID_LIKE is split at blanks into a bracketed list: "ubuntu debian" becomes [ubuntu,
        // debian].
        QTest::newRow("Mint, two ID_LIKE words, no machine id")
            << kMint << "-"
            << "-"
            << "name: Linux Mint \nversion: 21.3 (Virginia) \nid: linuxmint \nidLike: [ubuntu, debian] \n"
               "versionCodename: virginia \nversionId: 21.3 \nprettyName: Linux Mint 21.3 \nbuildId: null \n"
               "variant: null \nvariantId: null \nmachineId: null \n";
        QTest::newRow("Fedora, CRLF lines and variants")
            << kFedora << "-"
            << "  abc  "
            << "name: Fedora Linux \nversion: 39 (Workstation Edition) \nid: fedora \nidLike: null \n"
               "versionCodename: null \nversionId: 39 \nprettyName: Fedora Linux 39 (Workstation Edition) \n"
               "buildId: null \nvariant: Workstation Edition \nvariantId: workstation \nmachineId: abc \n";
        // DISTRIB_ID fills id with its capital letter kept, but not name, which falls back to
        // Linux. Codename, release and description fill versionCodename, versionId and prettyName.
        QTest::newRow("lsb-release only")
            << "-" << kLsb << "m"
            << "name: Linux \nversion: null \nid: Ubuntu \nidLike: null \n"
               "versionCodename: focal \nversionId: 20.04 \n"
               "prettyName: Ubuntu 20.04.6 LTS \nbuildId: null \nvariant: null \n"
               "variantId: null \nmachineId: m \n";
        // The choice is made key by key, not file by file: id comes from os-release as arch, while
        // the keys it lacks, such as versionCodename, are still taken from lsb-release.
        QTest::newRow("os-release wins over lsb-release")
            << "ID=arch\nBUILD_ID=rolling\n"
            << kLsb << "-"
            << "name: Linux \nversion: null \nid: arch \nidLike: null \n"
               "versionCodename: focal \nversionId: 20.04 \n"
               "prettyName: Ubuntu 20.04.6 LTS \nbuildId: rolling \n"
               "variant: null \nvariantId: null \nmachineId: null \n";
        // With no files at all, name and prettyName fall back to Linux and id to linux; the other
        // keys have no fallback and print null.
        QTest::newRow("nothing to read")
            << "-"
            << "-"
            << "-"
            << "name: Linux \nversion: null \nid: linux \nidLike: null \n"
               "versionCodename: null \nversionId: null \nprettyName: Linux \n"
               "buildId: null \nvariant: null \nvariantId: null \nmachineId: null \n";
        // A value holding "=" gives no value; the lsb-release one then applies.
        QTest::newRow("line with two equals signs")
            << "PRETTY_NAME=\"A=B\"\nNAME=\"X\"\n"
            << kLsb << "-"
            << "name: X \nversion: null \nid: Ubuntu \nidLike: null \n"
               "versionCodename: focal \nversionId: 20.04 \n"
               "prettyName: Ubuntu 20.04.6 LTS \nbuildId: null \n"
               "variant: null \nvariantId: null \nmachineId: null \n";
        // A key that is present but empty gives an empty value, not null, and a quote at just one
        // end is stripped too: ID=x" gives x. Likewise an empty machine id file prints nothing,
        // where an absent one prints null.
        QTest::newRow("empty values and lone quotes")
            << "NAME=\nVERSION=\"\nID=x\"\n"
            << "-"
            << ""
            << "name:  \nversion:  \nid: x \nidLike: null \n"
               "versionCodename: null \nversionId: null \n"
               "prettyName: Linux \nbuildId: null \nvariant: null \n"
               "variantId: null \nmachineId:  \n";
    }
    void description() {
        QFETCH(QString, osRelease);
        QFETCH(QString, lsbRelease);
        QFETCH(QString, machineId);
        QFETCH(QString, expected);
        // A new folder for each row, so a file written for one row can't be found by a later row
        // that wants it absent.
        QTemporaryDir dir;
        QCOMPARE(describe(dir, osRelease, lsbRelease, machineId), expected);
    }

    void secondOsReleaseLocationIsUsedWhenTheFirstIsMissing() {
        QTemporaryDir dir;
        QFile f(dir.filePath("usr-lib-os-release"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID=debian\nNAME=\"Debian GNU/Linux\"\n");
        // Closed before the call, since the buffered text must be on disk when the plugin reads
        // it.
        f.close();
        QVERIFY(describe(dir, "-", "-", "-")
                    .startsWith("name: Debian GNU/Linux \nversion: null \nid: debian \n"));
    }

    void longDescriptionIsCutAt500Characters() {
        QTemporaryDir dir;
        // The name line takes 6 + 300 + 2 = 308 characters. The version, id, idLike,
        // versionCodename and versionId lines add 15, 11, 14, 23 and 17, and "prettyName: " adds
        // 12, which makes 400. That leaves room for 100 of the 300 letters.
        const QString text = describe(
            dir, "NAME=" + QString(300, 'n') + "\nPRETTY_NAME=" + QString(300, 'p') + "\n", "-", "-");
        QCOMPARE(text.size(), 500);
        QVERIFY(text.startsWith("name: " + QString(300, 'n') + " \nversion: null \n"));
        // Cut inside the prettyName line (400 characters precede its value), no final line feed.
        QVERIFY(text.endsWith("\nprettyName: " + QString(100, 'p')));
    }

    void cutNeverSplitsASurrogatePair() {
        QList<QPair<QString, QString>> entries{{"name", QString(491, 'a')}};
        entries[0].second +=
            QString::fromUtf8("😀");      // "name: " + 491 + 2 code units: the pair sits at 497-498
        entries[0].second.prepend("bb"); // now at 499-500
        const QString text = deviceInfo::describe(entries);
        // A plain cut at 500 units would keep index 499, the first half of the pair, and lose the
        // second. The whole pair is dropped instead, so the text ends one unit short of the limit.
        QCOMPARE(text.size(), 499);
        QVERIFY(!text.back().isHighSurrogate());
    }

    void unreadableReleaseFileGivesTheErrorDescription() {
        QTemporaryDir dir;
        // A folder of that name exists but can't be opened as a file. Unlike an absent file, this
        // replaces the whole description, even though lsb-release and the machine id are there to
        // read.
        QVERIFY(QDir(dir.path()).mkdir("etc-os-release")); // present but not readable as a file
        QCOMPARE(describe(dir, "-", kLsb, "m"), QString("Error:: Failed to get platform version. \n"));
    }

    void releaseInformationIsReadOncePerRun() {
        QTemporaryDir dir;
        const QString first = describe(dir, "ID=one\n", "-", "-");
        QFile f(dir.filePath("etc-os-release"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("ID=two\n");
        f.close();
        // Calls initPlatformState directly, because the describe helper would install a new plugin
        // and so read the changed file.
        QCOMPARE(deviceInfo::initPlatformState(), first);
    }

    void getId_isAFreshVersion4Uuid() {
        // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
        // variant.
        static const QRegularExpression uuid(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        const QString a = deviceInfo::getId();
        const QString b = deviceInfo::getId();
        QVERIFY2(uuid.match(a).hasMatch(), qPrintable(a));
        QVERIFY2(uuid.match(b).hasMatch(), qPrintable(b));
        QVERIFY(a != b);
    }
};

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_device_info.moc"
