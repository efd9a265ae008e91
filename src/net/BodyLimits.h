#pragma once

#include <QtGlobal>

// The most the client reads of one answer's body. A peer that sends more (a
// stream that never ends, a document far too large) is cut off at once; an
// announced length above the ceiling fails before the body is read.
namespace BodyLimits {

// The reader keeps about twice the document, which bounds a load near 1.5 GB.
inline constexpr qint64 snapshot = qint64(512) << 20;
inline constexpr qint64 appcast = qint64(1) << 20;

} // namespace BodyLimits
