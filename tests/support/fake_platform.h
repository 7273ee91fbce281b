#pragma once

#include "platform/platform.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Stand-ins for the platform facilities that record what was asked of them, for tests of
// code that launches, copies or shares. Nothing reaches the real system.

// Opens exactly the schemes listed in `openableSchemes` (none by default: "no handler").
class FakeUrlLauncher : public UrlLauncher {
public:
    QStringList openableSchemes;
    QList<QUrl> canLaunchCalls;
    QList<QUrl> launched; // every launch request, also refused ones

    bool opens(const QUrl &url) const { return url.isValid() && openableSchemes.contains(url.scheme()); }

    QCoro::Task<bool> canLaunch(QUrl url) override {
        canLaunchCalls.append(url);
        co_return opens(url);
    }
    QCoro::Task<bool> launch(QUrl url) override {
        launched.append(url);
        co_return opens(url);
    }
};

class FakeClipboard : public Clipboard {
public:
    QStringList writes; // every text written, oldest first

    void setText(const QString &text) override {
        writes.append(text);
        m_text = text;
    }
    QString text() const override { return m_text; }

private:
    QString m_text;
};

class FakeShareTarget : public ShareTarget {
public:
    QStringList shared;
    void shareText(const QString &text) override { shared.append(text); }
};

// Installs the three fakes for its lifetime and restores the desktop implementations after.
class FakePlatform {
public:
    FakePlatform() {
        auto l = std::make_unique<FakeUrlLauncher>();
        auto c = std::make_unique<FakeClipboard>();
        auto s = std::make_unique<FakeShareTarget>();
        launcher = l.get();
        clipboard = c.get();
        share = s.get();
        Platform::setUrlLauncher(std::move(l));
        Platform::setClipboard(std::move(c));
        Platform::setShareTarget(std::move(s));
    }
    ~FakePlatform() {
        Platform::setUrlLauncher(nullptr);
        Platform::setClipboard(nullptr);
        Platform::setShareTarget(nullptr);
    }
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;

    FakeUrlLauncher *launcher;
    FakeClipboard *clipboard;
    FakeShareTarget *share;
};
