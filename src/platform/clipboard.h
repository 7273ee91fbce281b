#pragma once

#include <QString>

// The system clipboard, plain text only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
};

// The desktop clipboard; without a QGuiApplication (headless tools) it holds nothing and
// writes are dropped.
class DesktopClipboard : public Clipboard {
public:
    void setText(const QString &text) override;
    QString text() const override;
};
