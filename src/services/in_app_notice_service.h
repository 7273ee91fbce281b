#pragma once

#include "client/ads.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Promotions of type "popup" shown as an in-app notice, each at most once per installation.
// The ids already shown are kept under "seen_popup_ad_ids" as "12,15,31".
class InAppNoticeService {
public:
    // The first "popup" promotion of Static::ads not yet seen.
    static std::optional<Ads> nextUnseen();
    // Adds `id` to the seen ids; completes once stored.
    static QCoro::Task<> markSeen(qint64 id);
    // The seen ids in the order they were first marked; pieces that are not decimal
    // integers are skipped.
    static QList<qint64> _seenIds();
};
