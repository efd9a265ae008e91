#pragma once

#include <type_traits>
#include <utility>
#include <variant>

// A value or the reason there is none. Failures travel as values so that a
// coroutine nobody awaits can never drop them on the floor.
template<typename T, typename E>
class Expected
{
public:
    // A default value, so that Expected can be a result slot waited on.
    Expected() requires std::is_default_constructible_v<T> : m_state(std::in_place_index<0>) { }
    Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Expected(E error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }
    // One kind of failure among several: an APIClientError where E is a variant of failures.
    template<typename U>
    requires(
        std::is_constructible_v<
            E,
            U &&> && !std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, E> && !std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, Expected>)
        Expected(U &&error)
        : m_state(std::in_place_index<1>, std::forward<U>(error))
    {
    }

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T &value() & { return std::get<0>(m_state); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }

    const E &error() const & { return std::get<1>(m_state); }
    E &&error() && { return std::get<1>(std::move(m_state)); }

private:
    std::variant<T, E> m_state;
};
