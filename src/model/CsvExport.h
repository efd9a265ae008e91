#pragma once

#include "model/AppSnapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

// Feed entries as a spreadsheet reads them: CSV after RFC 4180 in UTF-8,
// with a header row and CRLF line ends.
namespace CsvExport {

// Plain UTF-8, which LibreOffice and scripts read; or the same behind a byte
// order mark, by which Excel on Windows knows the file is UTF-8 rather than
// the system's code page.
enum class Encoding { utf8, utf8WithByteOrderMark };

// The bytes a file of `encoding` starts with, before the header.
QByteArray preamble(Encoding encoding);

// "id,title,subtitle,meta,badge,unread"
QByteArray headerRow();

// One entry as one CSV record, CRLF included. Absent fields are empty;
// `unread` is true, false or empty.
QByteArray row(const FeedItem &item);

// Writes the preamble, the header and the entries of `feed` at `positions`,
// in that order. False when the device refused a write; the device's error
// string says why.
bool write(QIODevice &device, const Feed &feed, const QList<qsizetype> &positions, Encoding encoding = Encoding::utf8);

// Writes the same to the file at `path` so that it appears whole or not at
// all: a failure (no permission, a full disk) leaves any old file as it was.
// Blocks; returns the reason of a failure in the user's language.
std::optional<QString> save(const QString &path, const Feed &feed, const QList<qsizetype> &positions,
                            Encoding encoding = Encoding::utf8);

// Why a file could not be written, from the system's error number: in words
// for the reasons a user can act on, else `systemText` (the system's own).
QString failureText(int errorNumber, const QString &systemText);

// One entry as one line of the clipboard: title, subtitle, meta and badge
// separated by tabs, so that pasting into a spreadsheet fills one row.
QString tabSeparatedLine(const FeedItem &item);

} // namespace CsvExport
