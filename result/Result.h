#pragma once

#include <QString>

#include <cstdlib>
#include <optional>
#include <utility>
#include <variant>

namespace pellucor {

// Why an operation has no value to give; what it returns where a Result is
// expected: return Failure{u"..."_s}. (std::unexpected, in C++23's words.)
template <class Why = QString> struct Failure
{
    Why why;
};
// Spelled out for compilers that deduce no aggregate's arguments (clang before 17).
template <class Why> Failure(Why) -> Failure<Why>;

namespace detail {
// Reading the value of a failed Result is a fault of the reader: it ends the
// program in every build rather than hand out an empty value.
[[noreturn]] inline void noValue()
{
    std::abort();
}
} // namespace detail

// What an operation gives back: its value, or why there is none; never both.
// Spoken as std::expected is (has_value, value, error), so that moving to it
// is a rename.
template <class T = void, class Why = QString> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_held(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure<Why> failure)
        : m_held(std::in_place_index<1>, std::move(failure.why))
    {
    }

    bool has_value() const { return m_held.index() == 0; }
    explicit operator bool() const { return has_value(); }

    const T& value() const&
    {
        if (!has_value())
            detail::noValue();
        return std::get<0>(m_held);
    }
    T&& value() &&
    {
        if (!has_value())
            detail::noValue();
        return std::get<0>(std::move(m_held));
    }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    // Why it failed; only after a failure.
    const Why& error() const
    {
        if (has_value())
            detail::noValue();
        return std::get<1>(m_held);
    }

private:
    std::variant<T, Why> m_held;
};

// An operation that gives nothing back but may fail.
template <class Why> class [[nodiscard]] Result<void, Why>
{
public:
    Result() = default;
    Result(Failure<Why> failure)
        : m_why(std::move(failure.why))
    {
    }

    bool has_value() const { return !m_why.has_value(); }
    explicit operator bool() const { return has_value(); }

    // Why it failed; only after a failure.
    const Why& error() const
    {
        if (!m_why)
            detail::noValue();
        return *m_why;
    }

private:
    std::optional<Why> m_why;
};

} // namespace pellucor
