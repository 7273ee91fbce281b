#pragma once

#include <QString>

// "just now", "@count m ago", "@count h ago" or "@count d ago" in the current language, for
// a moment `tsMicros` (microseconds since the Unix epoch) seen from `nowMicros`. Moments in
// the future read "just now".
QString relativeTime(qint64 tsMicros, qint64 nowMicros);
QString relativeTime(qint64 tsMicros);

// The action of a history entry as a short translated text; "launch" and any unknown kind
// read as applied.
QString kindLabel(const QString &kind);
