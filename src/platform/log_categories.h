#pragma once

#include <QLoggingCategory>

// The program's logging categories, one per area. Each is quiet below warnings unless
// turned on, e.g. QT_LOGGING_RULES="ombrel.boot.debug=true" or "ombrel.*.debug=true".
// The diagnostic lines the program always writes ("boot: …", the list load failures) keep
// the default category.
Q_DECLARE_LOGGING_CATEGORY(lcClient)     // ombrel.client: the catalogue service client
Q_DECLARE_LOGGING_CATEGORY(lcQuality)    // ombrel.quality: probes and their stored history
Q_DECLARE_LOGGING_CATEGORY(lcBoot)       // ombrel.boot: discovery, registration, start-up data
Q_DECLARE_LOGGING_CATEGORY(lcLists)      // ombrel.lists: proxy, V2Ray and best-server lists
Q_DECLARE_LOGGING_CATEGORY(lcCards)      // ombrel.cards: action logs, votes and pings of a card
Q_DECLARE_LOGGING_CATEGORY(lcPromotions) // ombrel.promotions: impressions and notices
Q_DECLARE_LOGGING_CATEGORY(lcNews)       // ombrel.news: messages and their read mark
Q_DECLARE_LOGGING_CATEGORY(lcForms)      // ombrel.forms: feedback, proxy submission, onboarding
