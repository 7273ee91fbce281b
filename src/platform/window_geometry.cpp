/*
 * Restores a window's place, then follows its changes and writes them back. The constructor
 * restores before it starts listening; after that, moves, resizes and state changes reach
 * noteChange(), which updates m_normal and restarts a timer. save() runs when the timer expires,
 * when the window closes, or from the destructor if a change is still waiting. It stores m_normal
 * and the maximised flag separately, so a window closed maximised still has a normal place to
 * return to.
 */
#include "platform/window_geometry.h"

#include "platform/pref_keys.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWindow>

namespace {

// Enough of the top edge to grab the window by its title bar.
constexpr int grabWidth = 100;
constexpr int grabHeight = 40;

QList<QRect> availableAreas() {
    QList<QRect> areas;
    for (QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

WindowGeometry::WindowGeometry(QWindow *window, QObject *parent) : QObject(parent), m_window(window) {
    // Restarted by each change, so a long drag ends in one write, 500 ms after the last move.
    m_timer.setSingleShot(true);
    m_timer.setInterval(saveDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &WindowGeometry::save);
    if (!window)
        return;
    restore();
    // Gives m_normal a value even when nothing was stored. A window restored as maximised skips
    // this and keeps the rectangle set by restore().
    if (window->windowStates() == Qt::WindowNoState)
        m_normal = window->geometry();
    for (auto signal :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(window, signal, this, &WindowGeometry::noteChange);
    connect(window, &QWindow::windowStateChanged, this, &WindowGeometry::noteChange);
    window->installEventFilter(this);
}

WindowGeometry::~WindowGeometry() {
    // A quit that closed no window (a signal, the session ending) still keeps the last change.
    if (m_timer.isActive())
        save();
}

std::optional<QRect> WindowGeometry::placeOnScreens(const QRect &stored, const QList<QRect> &screens) {
    if (stored.isEmpty())
        return std::nullopt;
    const QRect topEdge(stored.topLeft(), QSize(stored.width(), grabHeight));
    for (const QRect &screen : screens) {
        const QRect shown = topEdge.intersected(screen);
        // On a 1920-pixel-wide screen, an 800-pixel-wide window at x = 1850 shows only 70 of the
        // 100 pixels needed and is moved. A window narrower than 100 has to show its full width.
        if (shown.width() >= std::min(grabWidth, stored.width()) &&
            shown.height() >= std::min(grabHeight, stored.height()))
            return stored;
    }
    // Must come before the calls to first() below, which need a non-empty list.
    if (screens.isEmpty())
        return stored;
    QRect moved(QPoint(), stored.size());
    // On a 1920x1080 screen at the origin, an 800x1200 window gets its top at -60 here; the steps
    // below bring it to 0, and the excess hangs off the bottom.
    moved.moveCenter(screens.first().center());
    // A window taller than the screen keeps its top edge on it.
    if (moved.top() < screens.first().top())
        moved.moveTop(screens.first().top());
    if (moved.left() < screens.first().left())
        moved.moveLeft(screens.first().left());
    return moved;
}

QString WindowGeometry::encode(const QRect &rect) {
    return QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Blanks around the numbers are accepted. "10,20,800" or "10,20,0,600" gives nothing, and
// restore() then leaves the geometry alone.
std::optional<QRect> WindowGeometry::decode(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect rect(values[0], values[1], values[2], values[3]);
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    return rect;
}

void WindowGeometry::restore() {
    PrefStore *prefs = StorageManager::prefs;
    if (!prefs)
        return;
    if (const auto text = PrefKeys::windowGeometry.stored(prefs)) {
        if (const auto stored = decode(*text)) {
            if (const auto placed = placeOnScreens(*stored, availableAreas())) {
                QRect rect = *placed;
                // Never below the window's own minimum, whatever the file says.
                rect.setSize(rect.size().expandedTo(m_window->minimumSize()));
                m_window->setGeometry(rect);
                m_normal = rect;
            }
        }
    }
    if (PrefKeys::windowMaximized.value(prefs))
        m_window->setWindowStates(Qt::WindowMaximized);
}

void WindowGeometry::noteChange() {
    if (!m_window)
        return;
    const Qt::WindowStates states = m_window->windowStates();
    // A maximised size must not replace the normal one. The timer starts regardless, because the
    // maximised flag may have changed.
    if (!(states & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        m_normal = m_window->geometry();
    m_timer.start();
}

void WindowGeometry::save() {
    // Drops a pending timed save, so the destructor does not write again what closing has just
    // stored.
    m_timer.stop();
    PrefStore *prefs = StorageManager::prefs;
    if (!prefs || !m_window)
        return;
    // Fire and forget: a failed write only loses the place for the next start.
    if (!m_normal.isEmpty())
        PrefKeys::windowGeometry.write(*prefs, encode(m_normal));
    PrefKeys::windowMaximized.write(*prefs, m_window->windowStates().testFlag(Qt::WindowMaximized));
}

bool WindowGeometry::eventFilter(QObject *watched, QEvent *event) {
    // Saved at once, since the event loop may end before the delay is over. The event is still
    // passed on, so closing proceeds as usual.
    if (watched == m_window && event->type() == QEvent::Close)
        save();
    return QObject::eventFilter(watched, event);
}
