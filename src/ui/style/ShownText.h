#pragma once

#include <QString>

// What a screen lays out of a text from data: the text itself when short, else
// its first `shownTextLimit` characters and an ellipsis. Laying out a title of
// megabytes would hold the UI thread for minutes, and no screen can show more
// than this anyway; the whole text stays in the snapshot for copy and export.
inline constexpr qsizetype shownTextLimit = 1000;

QString shownText(const QString &text);
