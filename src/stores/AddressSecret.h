#pragma once

#include <QString>

// The password part of a backend address ("https://user:password@host/"),
// the only way to reach a backend behind basic authentication. Found by the
// address's own text, so that everything else stays exactly as typed.
namespace AddressSecret {

struct Parts
{
    QString address;  // the text without ":password" (the user name stays)
    QString password; // as typed; empty when there is none
};

Parts split(const QString &text);

// True when the text names a user ("user@host"), with or without a password.
bool hasUser(const QString &text);

// The text with its password replaced by a fixed mask, for showing it.
QString masked(const QString &text);

// True while the text, as a keystroke leaves it, may end in the first
// characters of a password: "https://user:4711" reads as a host and a port
// until an '@' or the end of the host ('/', '?', '#') says which it is.
bool mayBeginPassword(const QString &text);

// Bytes of any kind (a damaged settings file) with the password of every
// address in them replaced by the mask.
QByteArray maskedIn(QByteArray bytes);

} // namespace AddressSecret
