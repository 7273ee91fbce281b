#pragma once

#include <QByteArray>
#include <QString>

// Sealed messages as the catalogue service makes them: Base64 of nonce + tag + ciphertext.
namespace sealing {

QString seal(const QByteArray &key32, const QByteArray &plaintext, const QByteArray &nonce12 = {});
// Under the key derived from the built-in payload master key and label.
QString sealPayload(const QByteArray &plaintext);
// Under the built-in domain-file key.
QString sealDomain(const QByteArray &plaintext);

} // namespace sealing
