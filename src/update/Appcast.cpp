#include "update/Appcast.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 4> appcastKeys{"version", "notes", "downloadUrl", "appStoreUrl"};

} // namespace

PeerJson::ReadResult<Appcast> UpdateService::readAppcast(const QByteArray &body)
{
    simdjson::dom::parser parser;
    PeerJson::Reader reader;
    const auto root = reader.parse(parser, body);
    if (!root)
        return reader.takeError();
    const PeerJson::Path path;
    PeerJson::Record record(reader, path, appcastKeys);
    Appcast appcast;
    if (!record.open(*root) || !record.requiredText(0, appcast.version) || !record.optionalText(1, appcast.notes)
        || !record.optionalText(2, appcast.downloadUrl) || !record.optionalText(3, appcast.appStoreUrl))
        return reader.takeError();
    return appcast;
}
