/*
 * Relays route requests as signals to whoever serves the attached navigator. Until attach() has
 * been called, replace, push and pop emit nothing and return false; true means only that the
 * request was emitted.
 */
#include "base/navigation.h"

Navigation *Navigation::instance() {
    static Navigation *nav = new Navigation; // lives for the process, like the window it serves
    return nav;
}

void Navigation::attach(QObject *navigator) {
    if (navigator == m_navigator)
        return;
    // Remembered before the swap, so replacing one navigator with another emits nothing.
    const bool had = hasNavigator();
    disconnect(m_destroyed);
    m_navigator = navigator;
    if (navigator)
        m_destroyed = connect(navigator, &QObject::destroyed, this, [this] { Q_EMIT hasNavigatorChanged(); });
    if (had != hasNavigator())
        Q_EMIT hasNavigatorChanged();
}

void Navigation::detach(QObject *navigator) {
    // A late detach from a navigator already replaced leaves the new one attached.
    if (navigator && navigator == m_navigator)
        attach(nullptr);
}

bool Navigation::replace(const QString &route) {
    if (!hasNavigator())
        return false;
    Q_EMIT replaceRequested(route);
    return true;
}

bool Navigation::push(const QString &route, const QVariantMap &args) {
    if (!hasNavigator())
        return false;
    Q_EMIT pushRequested(route, args);
    return true;
}

bool Navigation::pop() {
    if (!hasNavigator())
        return false;
    Q_EMIT popRequested();
    return true;
}
