#pragma once

#include <QObject>

// Ends the onboarding: stores the onboarding flag, waits until it is on disk, then says
// so. A second request while one is running is ignored, so a double click cannot open
// the home screen twice.
class OnboardingFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool finishing READ finishing NOTIFY finishingChanged)
    // The stored flag: the onboarding has been completed on this installation.
    Q_PROPERTY(bool done READ done NOTIFY finished)
public:
    using QObject::QObject;
    bool finishing() const { return m_finishing; }
    static bool done();
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void finishingChanged();
    // The flag is stored: time to leave for the home screen.
    void finished();

private:
    bool m_finishing = false;
};
