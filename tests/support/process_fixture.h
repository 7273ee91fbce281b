#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class FakePlatform;
class PrefStore;

// The process-wide state one test may change, set up clean and put back after: an empty
// preference store in a temporary folder (whatever store was open before comes back
// afterwards), the run-time state (`Static`) at its initial values, and on request an empty
// service locator and the platform fakes (never the user's browser, clipboard or share sheet).
class ProcessFixture {
public:
    struct Options {
        bool resetLocator = true; // empty registrations before and after
        bool fakePlatform = false;
    };
    ProcessFixture();
    explicit ProcessFixture(Options options);
    ~ProcessFixture();
    ProcessFixture(const ProcessFixture &) = delete;
    ProcessFixture &operator=(const ProcessFixture &) = delete;

    PrefStore *prefs() const;
    QString prefsPath() const;
    FakePlatform &platform() const { return *m_platform; }

    // Takes the store away from the program (as if none could be opened) and gives it back.
    void detachStore();
    void attachStore();
    // Closes the store (flushing it) and opens the file again, as the next start would.
    PrefStore *reopenStore();

private:
    Options m_options;
    QTemporaryDir m_dir;
    PrefStore *m_previous = nullptr; // the store open before, restored after
    PrefStore *m_detached = nullptr;
    std::unique_ptr<FakePlatform> m_platform;
};
