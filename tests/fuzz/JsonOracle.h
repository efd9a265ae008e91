#pragma once

#include <QByteArray>

#include <simdjson.h>

// Whether simdjson's own DOM parser reads a document the client accepted.
// The client ignores one leading UTF-8 byte order mark, as JSON's standard
// allows a reader to; simdjson does not, so the mark is set aside first.
inline bool isValidJson(QByteArray document)
{
    if (document.startsWith("\xEF\xBB\xBF"))
        document.remove(0, 3);
    simdjson::dom::parser parser;
    return parser.parse(simdjson::padded_string(document.constData(), size_t(document.size()))).error()
        == simdjson::SUCCESS;
}
