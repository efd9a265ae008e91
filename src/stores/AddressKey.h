#pragma once

#include <QByteArray>
#include <QString>

// What names a backend address in a file (the kept snapshot's header, the
// name of the file of known entries): a keyed hash, HMAC-SHA-256 under a
// random key of this user's, never the address or a plain hash of it. An
// address may carry a password, and a plain hash would let a file confirm a
// guessed one, or let someone who knows the address make a planted file
// match it.
//
// The key (32 random bytes) is kept beside the secrets, in the settings
// folder, in a file only its owner may read (OwnerFile), made at first use.
// Where it can't be kept (a folder others can change, a read-only disk) the
// process uses a key of its own for as long as it runs: what it names then
// is not found again after a restart, which for a cache is a loss of time,
// not of data. Safe to call from any thread.
namespace AddressKey {

// The name of `address` (trimmed, as the load used it): 64 hex digits.
QByteArray of(const QString &address);

// The file the key is kept in.
QString filePath();

} // namespace AddressKey
