/*
 * Hands out the launcher, clipboard and share target from one owning slot each. A getter builds
 * the desktop object on first use; a setter replaces what the slot holds. Nothing here locks a
 * slot.
 */
#include "platform/platform.h"

namespace {
template <class Interface, class Desktop> struct Slot {
    std::unique_ptr<Interface> current;
    Interface *get() {
        // Also true after set(nullptr), so the next get() builds a fresh desktop object.
        if (!current)
            current = std::make_unique<Desktop>();
        return current.get();
    }
    // Destroys the previous object, so pointers obtained earlier from get() dangle.
    void set(std::unique_ptr<Interface> next) { current = std::move(next); }
};

Slot<UrlLauncher, DesktopUrlLauncher> &launcherSlot() {
    // Built at the first call, so it is ready even during static initialisation.
    static Slot<UrlLauncher, DesktopUrlLauncher> slot;
    return slot;
}
Slot<Clipboard, DesktopClipboard> &clipboardSlot() {
    static Slot<Clipboard, DesktopClipboard> slot;
    return slot;
}
Slot<ShareTarget, DesktopShareTarget> &shareSlot() {
    static Slot<ShareTarget, DesktopShareTarget> slot;
    return slot;
}
} // namespace

UrlLauncher *Platform::urlLauncher() {
    return launcherSlot().get();
}
void Platform::setUrlLauncher(std::unique_ptr<UrlLauncher> launcher) {
    launcherSlot().set(std::move(launcher));
}

Clipboard *Platform::clipboard() {
    return clipboardSlot().get();
}
void Platform::setClipboard(std::unique_ptr<Clipboard> clipboard) {
    clipboardSlot().set(std::move(clipboard));
}

ShareTarget *Platform::shareTarget() {
    return shareSlot().get();
}
void Platform::setShareTarget(std::unique_ptr<ShareTarget> target) {
    shareSlot().set(std::move(target));
}
