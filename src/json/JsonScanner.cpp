#include "json/JsonScanner.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace JsonSyntax {

namespace {

// The power of ten of a number's leading digit, for a number of JSON's
// grammar: above zero for a number too large for a double, below for one too
// small, which is read as zero.
std::int64_t decimalMagnitude(const char *p, const char *end)
{
    if (p < end && *p == '-')
        ++p;
    std::int64_t magnitude = 0;
    bool leading = false;
    // The digits before the point count up from the first one that is not 0,
    // those after it down from the point.
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (leading)
            ++magnitude;
        leading = leading || *p != '0';
    }
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (!leading)
                --magnitude;
            leading = leading || *p != '0';
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        std::int64_t exponent = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), std::int64_t(1) << 40);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

} // namespace

// Read without the locale: the C locale that QCoreApplication takes from the
// environment would read a decimal comma, and stop at the point.
bool isFiniteDouble(const char *begin, const char *end)
{
    double value = 0;
    const std::from_chars_result read = std::from_chars(begin, end, value);
    // Out of range is too large or too small; too small reads as zero.
    return read.ec != std::errc::result_out_of_range || decimalMagnitude(begin, end) < 0;
}

std::optional<Problem> explain(std::string_view bytes)
{
    JsonScanner<ScanMode::explain> scanner(bytes.data(), bytes.data() + bytes.size());
    if (bytes.starts_with("\xEF\xBB\xBF"))
        scanner.moveTo(scanner.begin() + 3);
    scanner.skipSpace();
    if (scanner.atEnd())
        return Problem{Violation::empty, 0, 0, 0};
    if (!scanner.skipValue(0))
        return scanner.problem();
    scanner.skipSpace();
    if (!scanner.atEnd())
        return Problem{Violation::endExpected, scanner.pos() - scanner.begin(), 0, 0};
    return std::nullopt;
}

} // namespace JsonSyntax
