#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// The shared clock of the slow idle pulses (the rating faces). A pulse moves a face by a
// fraction of a pixel per display frame, so redrawing the window at the display's rate for
// it costs a renderer's whole time for nothing visible. The clock steps every kStepMs
// instead, on one timer for all faces, and only while some face is shown in a window that
// is on screen: a hidden, minimised or unmapped window stops it, so it costs nothing there.
class PulseClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Milliseconds since the clock was made, advanced in steps.
    Q_PROPERTY(double now READ now NOTIFY nowChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    static constexpr int kStepMs = 80;

    explicit PulseClock(QObject *parent = nullptr);

    double now() const { return m_now; }
    bool running() const { return m_timer.isActive(); }

    // A shown face holds the clock; a hidden or destroyed one lets it go. An item holds it
    // only while its window is exposed.
    Q_INVOKABLE void hold(QObject *user);
    Q_INVOKABLE void release(QObject *user);

    // 0 → 1 → 0 over 2 × halfPeriodMs, repeating; elapsedMs below 0 counts as 0.
    Q_INVOKABLE static double triangle(double elapsedMs, double halfPeriodMs);

Q_SIGNALS:
    void nowChanged();
    void runningChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();
    void update();
    void watch(QQuickWindow *window);
    bool onScreen(QObject *user) const;

    QElapsedTimer m_clock;
    QTimer m_timer;
    QSet<QObject *> m_users;
    QSet<QQuickWindow *> m_windows;
    double m_now = 0;
};
