#include "json/JsonScanner.h"

#include <cmath>
#include <cstdlib>

namespace JsonSyntax {

bool isFiniteDouble(const char *begin, const char *end)
{
    const std::string copy(begin, end);
    return !std::isinf(std::strtod(copy.c_str(), nullptr));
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
