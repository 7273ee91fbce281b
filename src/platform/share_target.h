#pragma once

#include <QString>

// The system share facility for plain text.
class ShareTarget {
public:
    virtual ~ShareTarget() = default;
    virtual void shareText(const QString &text) = 0;
};

// Linux desktops offer no share sheet for text; the nearest common gesture is to put the text
// on the clipboard for the user to paste into the application of their choice.
class DesktopShareTarget : public ShareTarget {
public:
    void shareText(const QString &text) override;
};
