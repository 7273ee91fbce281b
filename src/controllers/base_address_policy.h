#pragma once

#include <QString>

// Keeps the boot from being talked down to plain HTTP. Every check that passes would make
// its base address the one in use and the stored `domain`, the last one winning; an on-path
// attacker answering the http variant late would then carry the token, the device key and
// the machine id in clear, and keep doing so on every later start. So an http base never
// replaces an https base of the same host whose last check passed, and a stored https
// `domain` is never overwritten by the http base of the same host.
namespace base_address_policy {

// Records the outcome of one reachability check of `base`.
void noteCheck(const QString &base, bool passed);
// Whether `base`, whose check just passed, may become the base address in use.
bool mayUse(const QString &base);
// Whether `base` may be stored as `domain` over the stored value `stored`.
bool mayStore(const QString &base, const QString &stored);
// Forgets every recorded check (a fresh process; tests).
void reset();

} // namespace base_address_policy
