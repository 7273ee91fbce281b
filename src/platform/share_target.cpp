/*
 * Shares text by passing it to whichever clipboard Platform currently holds.
 */
#include "platform/share_target.h"

#include "platform/clipboard.h"
#include "platform/platform.h"

void DesktopShareTarget::shareText(const QString &text) {
    Platform::clipboard()->setText(text);
}
