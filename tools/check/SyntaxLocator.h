#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Where a document that the fast reader refused stops being JSON, and why, in
// words a backend team can act on. A second, slower pass over the bytes that
// runs only after the reader has refused them: the reader itself stays as
// fast as it is and keeps its short message. The place and the rule broken
// are the JSON scanner's (JsonSyntax::explain); this gives them words.
namespace SyntaxLocator {

struct Problem
{
    qsizetype offset = 0; // bytes from the start of the document, a byte order mark included
    qsizetype line = 1;   // from 1; a line ends at LF, CR LF or a lone CR
    qsizetype column = 1; // characters from the start of the line, from 1
    QString problem;

    // "line 3, column 7 (byte 42): <problem>"
    QString message() const;
};

// The first place at which the bytes are not one JSON document the reader
// takes, or none when the locator finds nothing wrong with them.
std::optional<Problem> locate(QByteArrayView bytes);

} // namespace SyntaxLocator
