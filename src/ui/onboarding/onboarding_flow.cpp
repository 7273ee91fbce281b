/*
 * Ends onboarding once per object: finish() latches, then a coroutine stores the done flag and
 * emits finished(), unless the flow was destroyed while the write was pending.
 */
#include "onboarding/onboarding_flow.h"

#include "platform/pref_store.h"

#include <QCoroTask>
#include <QPointer>

namespace {

QCoro::Task<> storeFlag() {
    if (StorageManager::prefs)
        co_await StorageManager::prefs->setBool(QStringLiteral("ombrel_onboarding_done"), true);
}

QCoro::Task<> run(QPointer<OnboardingFlow> self) {
    co_await storeFlag();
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
