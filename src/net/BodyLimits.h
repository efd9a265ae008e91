#pragma once

#include <QtGlobal>

// The most the client reads of one answer's body. A peer that sends more (a
// stream that never ends, a document far too large) is cut off at once; an
// announced length above the ceiling fails before the body is read.
namespace BodyLimits {

// A load of the usual shape holds the document and a feed of about 0.63 times
// it at once; the full reader, for any other document, about 2.6 times the
// document while it parses.
inline constexpr qint64 snapshot = qint64(512) << 20;
inline constexpr qint64 appcast = qint64(1) << 20;

} // namespace BodyLimits
