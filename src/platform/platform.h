#pragma once

#include "platform/clipboard.h"
#include "platform/share_target.h"
#include "platform/url_launcher.h"

#include <memory>

// Where the application finds its platform facilities. Each defaults to the desktop
// implementation; the application or a test installs another, and installing nullptr
// brings the desktop one back. The holder owns what is installed.
class Platform {
public:
    static UrlLauncher *urlLauncher();
    static void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher);

    static Clipboard *clipboard();
    static void setClipboard(std::unique_ptr<Clipboard> clipboard);

    static ShareTarget *shareTarget();
    static void setShareTarget(std::unique_ptr<ShareTarget> target);
};
