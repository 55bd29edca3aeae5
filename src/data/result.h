// SPDX-License-Identifier: GPL-3.0-or-later
// The core's one way of saying that something failed: a read gives Result<T>, a write gives
// Status. Either holds the reason as a sentence for the user, so a failed read can never be
// mistaken for "no data" and every front end shows the same words, and the kind of failure, so a
// caller that acts on a particular failure (asks for a password, says a print was cancelled)
// never has to read the sentence.
#pragma once

#include <QString>
#include <type_traits>
#include <utility>
#include <variant>

namespace marqivo {

enum class FailureKind {
    General,        // anything the caller only shows
    WrongPassword,  // a password was given and refused
    PasswordNeeded, // a server wants a password (none given, or the one given is refused)
    ExistsAlready,  // what was to be made is there already and is kept
    Busy,           // another program holds the database or the file
    Damaged,        // the file or grade is not (or no longer) a sound grade database
    GuestRefused,   // a change asked for without an administrator's login
    Cancelled,      // the user stopped the work
};

struct Failure
{
    QString message; // in the user's words
    FailureKind kind = FailureKind::General;
};

inline Failure fail(QString message)
{
    return Failure{std::move(message), FailureKind::General};
}

inline Failure fail(FailureKind kind, QString message)
{
    return Failure{std::move(message), kind};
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
    // The failure's kind; General when the result holds a value (ask failed() first).
    FailureKind kind() const { return ok() ? FailureKind::General : std::get<1>(m_state).kind; }
    // True only for a failure of that kind.
    bool failed(FailureKind k) const { return !ok() && std::get<1>(m_state).kind == k; }
    Failure failure() const { return ok() ? Failure{} : std::get<1>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

class [[nodiscard]] Status
{
public:
    Status() = default; // success
    Status(Failure failure) : m_failed(true), m_failure(std::move(failure)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_failure.message; }
    // The failure's kind; General on success (ask failed() first).
    FailureKind kind() const { return m_failure.kind; }
    // True only for a failure of that kind.
    bool failed(FailureKind k) const { return m_failed && m_failure.kind == k; }
    Failure failure() const { return m_failure; }

private:
    bool m_failed = false;
    Failure m_failure;
};

} // namespace marqivo
