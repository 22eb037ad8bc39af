#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace pellucor {

// Why an operation has no value to give; what it returns where a Result is
// expected: return Failure{u"..."_s}.
template <class Why = QString> struct Failure
{
    Why why;
};
// Spelled out for compilers that deduce no aggregate's arguments (clang before 17).
template <class Why> Failure(Why) -> Failure<Why>;

// What an operation gives back: its value, or why there is none. It has
// succeeded exactly when it holds no reason, so that it can never say both.
template <class T = void, class Why = QString> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(Failure<Why> failure)
        : m_why(std::move(failure.why))
    {
    }

    bool ok() const { return !m_why.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return m_value; } // T's empty value when it failed
    // Why it failed; empty when it did not.
    const Why& why() const
    {
        static const Why none{};
        return m_why ? *m_why : none;
    }

private:
    T m_value{};
    std::optional<Why> m_why;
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

    bool ok() const { return !m_why.has_value(); }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty when it did not.
    const Why& why() const
    {
        static const Why none{};
        return m_why ? *m_why : none;
    }

private:
    std::optional<Why> m_why;
};

} // namespace pellucor
