#pragma once

#include <QString>

// Display label of a profile link; never fails. MTProto proxy links give "server:port",
// V2Ray profiles their history label, other links "<SCHEME> profile", and anything else
// "Connection profile" (the worded labels in the current language).
QString labelForUrl(const QString &url);
