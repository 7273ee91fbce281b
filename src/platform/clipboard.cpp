/*
 * Moves plain text to and from the system clipboard, looking it up again on each call.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace {
QClipboard *systemClipboard() {
    // The cast gives null for a plain QCoreApplication or no application, so
    // QGuiApplication::clipboard() is never called without a GUI.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                         : nullptr;
}
} // namespace

void DesktopClipboard::setText(const QString &text) {
    if (auto *c = systemClipboard())
        c->setText(text, QClipboard::Clipboard);
}

QString DesktopClipboard::text() const {
    auto *c = systemClipboard();
    return c ? c->text(QClipboard::Clipboard) : QString();
}
