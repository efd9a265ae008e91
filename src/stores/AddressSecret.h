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

} // namespace AddressSecret
