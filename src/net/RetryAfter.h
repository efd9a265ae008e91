#pragma once

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <optional>

// When a backend that is busy (429) or unavailable (503) asked to be tried
// again: its "Retry-After" header, a number of seconds or an HTTP date (in
// any of its three forms), as a time. None when it sent none that reads. A date already past is `now`; a
// wish beyond `longestWait` is taken as that, so that no answer stops the
// refreshes for good.
namespace RetryAfter {

inline constexpr std::chrono::hours longestWait{24};

std::optional<QDateTime> read(const QByteArray &header, const QDateTime &now);

} // namespace RetryAfter
