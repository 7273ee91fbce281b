#pragma once

#include <QString>

// "ee" + 32 hex digits (34 characters, "ee" in any case, all hexadecimal) becomes the 32
// digits; every other secret is returned unchanged.
QString normalizeMtprotoSecret(const QString &secret);
