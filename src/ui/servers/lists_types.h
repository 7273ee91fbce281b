#pragma once

// The card and best-server logic as QML types, one object per card.

#include "controllers/activity_models.h"
#include "controllers/best_server_run.h"
#include "controllers/card_state.h"
#include "controllers/keyed_list_model.h"
#include "controllers/news_controller.h"
#include "controllers/proxy_list_model.h"
#include "controllers/v2ray_list_model.h"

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

// The list models the controllers expose, known to QML by their properties only.
struct KeyedListModelForeign {
    Q_GADGET
    QML_FOREIGN(KeyedListModel)
    QML_ANONYMOUS
};

struct ProxyListModelForeign {
    Q_GADGET
    QML_FOREIGN(ProxyListModel)
    QML_ANONYMOUS
};

struct V2rayListModelForeign {
    Q_GADGET
    QML_FOREIGN(V2rayListModel)
    QML_ANONYMOUS
};

struct HistoryListModelForeign {
    Q_GADGET
    QML_FOREIGN(HistoryListModel)
    QML_ANONYMOUS
};

struct FavoriteListModelForeign {
    Q_GADGET
    QML_FOREIGN(FavoriteListModel)
    QML_ANONYMOUS
};

struct NewsListModelForeign {
    Q_GADGET
    QML_FOREIGN(NewsListModel)
    QML_ANONYMOUS
};
