/*
 * Counts UTF-16 code units, so a cut result holds at most 1001 with the ellipsis.
 */
#include "ui/style/ShownText.h"

QString shownText(const QString &text)
{
    if (text.size() <= shownTextLimit)
        return text;
    qsizetype end = shownTextLimit;
    // Never half a surrogate pair.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}
