/*
 * Parses an update feed body into an Appcast, in which only the version is required.
 */
#include "update/Appcast.h"

namespace {

constexpr PeerJson::KeySet appcastKeys{"version", "notes", "downloadUrl", "appStoreUrl"};

} // namespace

PeerJson::ReadResult<Appcast> UpdateService::readAppcast(const QByteArray &body)
{
    // Owns the parsed tree that root refers to, so it must outlive the reads below.
    simdjson::dom::document document;
    PeerJson::Reader reader;
    const auto root = reader.parse(document, body);
    if (!root)
        return reader.takeError();
    const PeerJson::Path path;
    PeerJson::Record record(reader, path, appcastKeys);
    Appcast appcast;
    // The chain stops at the first step that fails, and no partly filled Appcast is returned.
    if (!record.open(*root) || !record.requiredText(appcastKeys["version"], appcast.version)
        || !record.optionalText(appcastKeys["notes"], appcast.notes)
        || !record.optionalText(appcastKeys["downloadUrl"], appcast.downloadUrl)
        || !record.optionalText(appcastKeys["appStoreUrl"], appcast.appStoreUrl))
        return reader.takeError();
    return appcast;
}
