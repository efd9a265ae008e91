#pragma once

#include "model/TextStore.h"

#include <string_view>
#include <vector>

// Stores each of the many equal short texts of a feed (section names,
// states, badges) once in its TextStore, so a large feed holds each only
// once and equal pooled texts have equal spans.
class TextPool
{
public:
    explicit TextPool(TextStore &store)
        : m_store(store)
    {
    }

    // The span of `text` in the store, appending it the first time it is seen.
    // Long texts, rarely repeated, are appended every time.
    TextSpan intern(std::string_view text);

private:
    struct Slot
    {
        TextSpan span;
        bool used = false;
    };

    Slot *find(std::string_view text, size_t hash);
    void insert(TextSpan span, size_t hash);
    void grow();

    TextStore &m_store;
    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
