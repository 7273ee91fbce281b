/*
 * Answers whether a link can be opened by asking xdg-mime in a child process, and opens links
 * through QDesktopServices. canLaunch() settles web links from the environment where it can and
 * otherwise awaits handlerFor(), taking a non-empty reply as yes. launch() does not consult
 * canLaunch(), so either can be called alone.
 */
#include "platform/url_launcher.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>

QCoro::Task<QString> DesktopUrlLauncher::handlerFor(QString scheme, int timeoutMs) {
    // The scheme ends up in a program argument; accept only what a URL scheme may hold.
    static const QRegularExpression valid(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9+.-]*")));
    // Lowered before the match because the pattern has no capitals: "MailTo" passes as "mailto",
    // while an empty scheme is refused.
    scheme = scheme.toLower();
    if (!valid.match(scheme).hasMatch())
        co_return QString();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty())
        co_return QString();

    QProcess proc;
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    const QDeadlineTimer deadline(timeoutMs);
    const QStringList args{QStringLiteral("query"), QStringLiteral("default"),
                           QStringLiteral("x-scheme-handler/") + scheme};
    if (!co_await qCoro(proc).start(program, args, QIODevice::ReadOnly, std::chrono::milliseconds(timeoutMs)))
        co_return QString();
    // The time limit covers the whole query, not each step: with 3000 ms allowed and 200 spent on
    // starting, 2800 remain.
    const int left = int(qMax<qint64>(0, deadline.remainingTime()));
    if (!co_await qCoro(proc).waitForFinished(left)) {
        proc.kill();
        // Collects the killed child before proc is destroyed; this wait blocks the thread, for at
        // most a second.
        proc.waitForFinished(1000);
        co_return QString();
    }
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        co_return QString();
    // The line end has to go, since canLaunch() tests for emptiness and a lone newline would pass
    // as a handler.
    co_return QString::fromLocal8Bit(proc.readAllStandardOutput()).trimmed();
}

QCoro::Task<bool> DesktopUrlLauncher::canLaunch(QUrl url) {
    if (!url.isValid() || url.scheme().isEmpty())
        co_return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!qEnvironmentVariableIsEmpty("BROWSER") ||
            !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            co_return true;
    }
    const int timeout = m_queryTimeoutMs; // read before suspending: this launcher may be replaced meanwhile
    co_return !(co_await handlerFor(scheme, timeout)).isEmpty();
}

QCoro::Task<bool> DesktopUrlLauncher::launch(QUrl url) {
    if (!url.isValid() || url.scheme().isEmpty())
        co_return false;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        co_return false;
    co_return QDesktopServices::openUrl(url);
}
