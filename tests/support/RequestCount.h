#pragma once

// How many requests a test expects a path to have seen: a plain number is
// that exact count, and two values stand for ranges where the exact count is
// Qt's business.
struct RequestCount
{
    // A loop, which must have been cut off after more than one round.
    static constexpr int loop = -1;
    // One, or a few where Qt sends the GET again over a new connection
    // because the old one closed before it had read an answer.
    static constexpr int retried = -2;

    static constexpr bool matches(int count, int expected)
    {
        switch (expected) {
        case loop:
            return count > 1 && count <= 64;
        case retried:
            return count >= 1 && count <= 4;
        default:
            return count == expected;
        }
    }
};
