#pragma once

#include "json/PeerJson.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The appcast as read: what the check compares, and what the check tool
// prints for a backend team.
struct Appcast
{
    QString version;
    std::optional<QString> notes;
    std::optional<QString> downloadUrl;
    std::optional<QString> appStoreUrl;
};

namespace UpdateService {

// Reads an appcast body with the peer rules.
PeerJson::ReadResult<Appcast> readAppcast(const QByteArray &body);

} // namespace UpdateService
