#pragma once

// The card and best-server logic as QML types, one object per card.

#include "controllers/best_server_run.h"
#include "controllers/card_state.h"

#include <QtQml/qqmlregistration.h>

struct CardStateForeign {
    Q_GADGET
    QML_FOREIGN(CardState)
    QML_NAMED_ELEMENT(CardState)
};

struct BestServerRunForeign {
    Q_GADGET
    QML_FOREIGN(BestServerRun)
    QML_NAMED_ELEMENT(BestServerRun)
};
