#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The documents the reader is tested with, from tests/data/reader-cases.json,
// which the schema test runs through the published schemas as well.
struct ReaderCase
{
    QString name;
    QByteArray bytes;
    // What an accepted document reads as: "read" for a snapshot, "update" for
    // a appcast (null when it is not newer than 1.0.0).
    QJsonValue expected;
    // The start of the reader's message for a refused document.
    std::optional<QString> refused;
};

// The cases of one kind of document, "snapshot" or "appcast". A file that can't
// be read is a fatal error: a test must never pass on no cases.
QList<ReaderCase> readerCases(const QString &kind);
