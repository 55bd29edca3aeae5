// SPDX-License-Identifier: GPL-3.0-or-later
// The core's one way of saying that something failed: a read gives Result<T>, a write gives
// Status. Either holds the reason as a sentence for the user, so a failed read can never be
// mistaken for "no data" and every front end shows the same words.
#pragma once

#include <QString>
#include <type_traits>
#include <utility>
#include <variant>

namespace marqivo {

struct Failure
{
    QString message; // in the user's words
};

inline Failure fail(QString message)
{
    return Failure{std::move(message)};
}

template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    // A Result<bool> must say which it means: ok() or its value.
    explicit operator bool() const requires(!std::is_same_v<T, bool>) { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }
    // The reason; empty when the result holds a value.
    QString error() const { return ok() ? QString() : std::get<1>(m_state).message; }
    Failure failure() const { return Failure{error()}; }

private:
    std::variant<T, Failure> m_state;
};

class [[nodiscard]] Status
{
public:
    Status() = default; // success
    Status(Failure failure) : m_failed(true), m_error(std::move(failure.message)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }
    Failure failure() const { return Failure{m_error}; }

private:
    bool m_failed = false;
    QString m_error;
};

} // namespace marqivo
