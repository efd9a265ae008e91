#pragma once

#include "base/Expected.h"

#include <QString>

namespace PeerJson {

// Why a document could not be read, and where: "items[3].unread" and
// "expected true or false, found the number 1".
struct ReadError
{
    QString place;
    QString problem;

    QString message() const;
    friend bool operator==(const ReadError &, const ReadError &) = default;
};

template<typename T>
using ReadResult = Expected<T, ReadError>;

} // namespace PeerJson
