#pragma once

#include <QString>

#include <simdjson.h>

// How simdjson's failures and values are named in a reader's errors.
namespace PeerJson {

// Why a document did not parse, in words: "the document is not valid UTF-8 text".
QString describeParseError(simdjson::error_code error);

// "the number 1", "the text \"true\"", "a list": how a value is named in errors.
QString describe(simdjson::dom::element value);

} // namespace PeerJson
