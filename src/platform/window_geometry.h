#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "platform/pref_keys.h"

#include <optional>

class QWindow;

// Carries the main window's size, position and maximised state over to the next start:
// restored once when tracking begins, then stored a moment after each change and at once
// when the window closes. The stored place is kept only while it is still on a screen.
class WindowGeometry : public QObject {
    Q_OBJECT
public:
    // The stored place, for tests that plant one.
    static constexpr const char *geometryKey = PrefKeys::windowGeometry.name;
    static constexpr int saveDelayMs = 500;

    // Applies what the preference store holds to `window` and watches it from then on.
    explicit WindowGeometry(QWindow *window, QObject *parent = nullptr);
    ~WindowGeometry() override;

    // Where a window stored at `stored` goes among screens with these available areas: the
    // same place while its top edge can still be grabbed on one of them, else the same size
    // centred on the first screen; nothing for an empty rectangle.
    static std::optional<QRect> placeOnScreens(const QRect &stored, const QList<QRect> &screens);

    static QString encode(const QRect &rect);
    static std::optional<QRect> decode(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();
    void noteChange();
    void save();

    QPointer<QWindow> m_window;
    QRect m_normal; // the last geometry while neither maximised nor full screen
    QTimer m_timer;
};
