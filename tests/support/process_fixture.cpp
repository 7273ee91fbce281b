/*
 * Points the process-wide preference store at a file in a temporary folder for the fixture's
 * lifetime, and puts the earlier store back at the end. The store pointer sits in
 * StorageManager::prefs or, while detached, in m_detached. Closing and reopening both attach it
 * first, so a detached store is not left behind.
 */
#include "process_fixture.h"

#include "base/service_locator.h"
#include "client/static.h"
#include "fake_platform.h"
#include "platform/pref_store.h"

#include <utility>

ProcessFixture::ProcessFixture() : ProcessFixture(Options{}) {}

ProcessFixture::ProcessFixture(Options options) : m_options(options) {
    if (m_options.resetLocator)
        ServiceLocator::reset();
    m_previous = std::exchange(StorageManager::prefs, nullptr);
    StorageManager::init(prefsPath());
    StorageManager::prefs->setSaveDelay(0);
    Static::reset();
    if (m_options.fakePlatform)
        m_platform = std::make_unique<FakePlatform>();
}

ProcessFixture::~ProcessFixture() {
    // Registered objects may still write to the store as they go.
    if (m_options.resetLocator)
        ServiceLocator::reset();
    m_platform.reset();
    // A test may end while detached; the pointer has to be back before shutdown().
    attachStore();
    StorageManager::shutdown();
    StorageManager::prefs = m_previous;
    Static::reset();
}

PrefStore *ProcessFixture::prefs() const {
    return m_detached ? m_detached : StorageManager::prefs;
}

QString ProcessFixture::prefsPath() const {
    return m_dir.filePath(QStringLiteral("preferences.json"));
}

void ProcessFixture::detachStore() {
    // Without this check a second call would overwrite m_detached with null.
    if (!m_detached)
        m_detached = std::exchange(StorageManager::prefs, nullptr);
}

void ProcessFixture::attachStore() {
    if (m_detached)
        StorageManager::prefs = std::exchange(m_detached, nullptr);
}

PrefStore *ProcessFixture::reopenStore() {
    attachStore();
    StorageManager::shutdown();
    StorageManager::init(prefsPath());
    StorageManager::prefs->setSaveDelay(0);
    return StorageManager::prefs;
}
