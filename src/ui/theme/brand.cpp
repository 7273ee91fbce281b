/*
 * Turns a rating percent into a label key, testing thresholds from the top, and into a mood
 * fraction: 64 gives mood.neutral and 0.64.
 */
#include "theme/brand.h"

#include <algorithm>

QString Brand::moodLabelKey(int percent) {
    if (percent >= 90)
        return QStringLiteral("mood.veryHappy");
    if (percent >= 65)
        return QStringLiteral("mood.happy");
    if (percent >= 40)
        return QStringLiteral("mood.neutral");
    if (percent >= 15)
        return QStringLiteral("mood.sad");
    return QStringLiteral("mood.verySad");
}

qreal Brand::moodTarget(int percent) {
    return std::clamp(percent, 0, 100) / 100.0;
}
