#include "controllers/onboarding_flow.h"

#include "activity/local_store.h"
#include "client/detached_task.h"

#include <QCoroTask>
#include <QPointer>

namespace {

QCoro::Task<> run(QPointer<OnboardingFlow> self) {
    try {
        co_await LocalStore::instance().setOnboardingDone();
    } catch (...) {
        // The flag is held in memory and saved by a later attempt; the user goes on.
        logFailure(lcForms, "saving the onboarding flag");
    }
    if (self)
        Q_EMIT self->finished();
}

} // namespace

void OnboardingFlow::finish() {
    if (m_finishing)
        return;
    m_finishing = true;
    Q_EMIT finishingChanged();
    run(QPointer<OnboardingFlow>(this));
}

bool OnboardingFlow::done() {
    return LocalStore::instance().onboardingDone();
}
