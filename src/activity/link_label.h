#pragma once

#include <QString>

// Display label of a profile link; never fails. MTProto proxy links give "server:port",
// V2Ray profiles their history label, other links "<SCHEME> profile", and anything else
// "Connection profile" (the worded labels in the current language).
QString labelForUrl(const QString &url);

// The label a stored history entry shows. Entries keep the label they were recorded with,
// but a worded one ("SSR profile", "Connection profile") was worded in the language of that
// moment, so it is read again in the current language; every other label is shown as stored.
QString shownLabel(const QString &storedLabel, const QString &url);

// A profile that a tap hands to a V2Ray client (copied) rather than opens: every text the
// V2Ray parser reads as a profile and every other "scheme://" link, except Telegram links
// (tg://…, …/proxy?…) and web pages, which are opened.
bool isV2rayProfile(const QString &url);
