#pragma once

#include "platform/core/CoreExport.h"

#include <QString>

#include <cstring>
#include <optional>
#include <utility>
#include <variant>

namespace core {

// The outcome of an outside operation inside the platform layers (files, processes,
// libpq): a value, or the text of what failed with the system's error number (errno;
// 0 when the failure is not the system's). Public operations turn it into one of the
// system's error channels. Compare codes, not texts: the texts follow the locale.
struct CORE_EXPORT Error
{
    QString message;
    int code = 0;
};

template <class T> class [[nodiscard]] Result
{
public:
    Result(T value) : _v(std::move(value)) {}
    Result(Error e) : _v(std::move(e)) {}

    [[nodiscard]] bool ok() const { return _v.index() == 0; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] T &value() & { return std::get<0>(_v); }
    [[nodiscard]] const T &value() const & { return std::get<0>(_v); }
    [[nodiscard]] T &&value() && { return std::get<0>(std::move(_v)); }
    [[nodiscard]] const QString &error() const { return std::get<1>(_v).message; }
    [[nodiscard]] int errorCode() const { return std::get<1>(_v).code; }
    [[nodiscard]] const Error &failure() const { return std::get<1>(_v); }
    T *operator->() { return &value(); }
    T &operator*() { return value(); }

private:
    std::variant<T, Error> _v;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error e) : _e(std::move(e)) {}
    [[nodiscard]] bool ok() const { return !_e; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] QString error() const { return _e ? _e->message : QString(); }
    [[nodiscard]] int errorCode() const { return _e ? _e->code : 0; }
    [[nodiscard]] Error failure() const { return _e.value_or(Error{}); }

private:
    std::optional<Error> _e;
};

inline Error fail(QString message)
{
    return Error{std::move(message)};
}

// The system's text for an error number, in the user's language.
inline QString systemErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// "<what>: <the system's text>", keeping the error number.
inline Error systemError(const QString &what, int err)
{
    return Error{what + QStringLiteral(": ") + systemErrorText(err), err};
}

} // namespace core
