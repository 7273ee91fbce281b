#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects, while it lives, the log lines that `keep` accepts; the others go on to the
// handler installed before. Without `keep` it collects every line and passes none on.
class LogLines {
public:
    using Filter = bool (*)(const QMessageLogContext &context, const QString &message);

    explicit LogLines(Filter keep = nullptr) {
        s_self = this;
        m_keep = keep;
        s_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines() {
        qInstallMessageHandler(s_previous);
        s_self = nullptr;
    }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (s_self && (!s_self->m_keep || s_self->m_keep(context, message)))
            s_self->lines.append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }
    Filter m_keep = nullptr;
    static inline LogLines *s_self = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};
