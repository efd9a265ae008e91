#pragma once

#include "net/APIClientError.h"
#include "net/TransportError.h"
#include "json/ReadError.h"

#include <QString>

#include <variant>

// Everything a fetch can fail with: the client's own checks, the transport,
// or a body that doesn't read as the expected document.
using FetchError = std::variant<APIClientError, TransportError, PeerJson::ReadError>;

// The message a user reads for any of them.
QString errorMessage(const FetchError &error);

// Whether the network stood between the client and the backend: refused,
// unreachable, a name not found, a time-out. Such a failure may pass once the
// network is back; an answer the backend gave (a status, a body that doesn't
// read) won't.
bool isNetworkFailure(const FetchError &error);
