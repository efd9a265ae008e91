#pragma once

#include "ui/views/FeedRowPainter.h"

// The layouts of the feed rows last laid out, so that a row painted again (a
// screen shown again, a list scrolled back, a dashboard redrawn with the same
// entries) costs only its drawing. Keyed by what the layout depends on: the
// texts as shown, the unread state, the size, the dot's colour and the
// application font. Holds a few hundred rows; UI thread only.
namespace RowLayoutCache {

inline constexpr int capacity = 512;

FeedRowPainter::Layout layout(const FeedItem &item, qreal width, const QPalette &palette,
                              std::optional<qreal> fixedHeight);

// Forgets every layout (tests; a font change makes new keys by itself).
void clear();

} // namespace RowLayoutCache
