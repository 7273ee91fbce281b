/*
 * Defines the logging categories that other sources log through.
 */
#include "platform/log_categories.h"

// Each category needs exactly one definition in the program, so these cannot move into a header.
Q_LOGGING_CATEGORY(lcClient, "ombrel.client", QtWarningMsg)
Q_LOGGING_CATEGORY(lcQuality, "ombrel.quality", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBoot, "ombrel.boot", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLists, "ombrel.lists", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCards, "ombrel.cards", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPromotions, "ombrel.promotions", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNews, "ombrel.news", QtWarningMsg)
Q_LOGGING_CATEGORY(lcForms, "ombrel.forms", QtWarningMsg)
