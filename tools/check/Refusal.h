#pragma once

#include "SyntaxLocator.h"

#include "json/ReadError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Why the reader refused a document, placed as exactly as the tool can: the
// path of the value for a record that breaks a rule ("items[3].title"), the
// line, column and byte for a document that is not JSON.
struct Refusal
{
    QString message; // the whole line the tool prints
    QString path;    // the reader's place; empty for the document as a whole
    std::optional<SyntaxLocator::Problem> syntax;

    // Runs the locating pass when the reader refused the document as a whole.
    static Refusal explain(const QByteArray &bytes, const PeerJson::ReadError &error);

    // "message" with "path", or with "line", "column" and "offset".
    void addTo(QJsonObject &json) const;
};
