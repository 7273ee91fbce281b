// The preference store loader: whatever the file holds, the store opens, and what it read
// (known entries and kept unknown ones) survives a write and a second open unchanged.

#include "fuzz_support.h"
#include "platform/pref_store.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

struct Snapshot {
    QStringList keys;
    QStringList kept;
    QList<QVariant> values;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const PrefStore &store) {
    Snapshot s;
    s.keys = store.keys();
    s.keys.sort();
    s.kept = store.keptKeys();
    s.kept.sort();
    for (const QString &key : std::as_const(s.keys)) {
        // Every typed read of every key, as screens ask without knowing the stored type.
        s.values << QVariant::fromValue(store.getBool(key).value_or(false))
                 << QVariant::fromValue(store.getInt(key).value_or(-1))
                 << QVariant::fromValue(store.getString(key).value_or(QStringLiteral("<none>")))
                 << QVariant::fromValue(
                        store.getStringList(key).value_or(QStringList{QStringLiteral("<none>")}));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    // In memory where possible: every input is written, renamed aside or saved.
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/ombrel-fuzz-prefs-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    QDir folder(dir.path());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);

    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    Snapshot before;
    {
        PrefStore store(path);
        FUZZ_CHECK(store.problem() == PrefStore::Problem::None);
        store.setSaveDelay(0);
        fuzz::wait(store.setString(QStringLiteral("fuzz.written"), QStringLiteral("yes")));
        before = snapshot(store);
    }
    PrefStore again(path);
    FUZZ_CHECK(again.quarantinedPath().isEmpty());
    FUZZ_CHECK(snapshot(again) == before);
    return 0;
}
