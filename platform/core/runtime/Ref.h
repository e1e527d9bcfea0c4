/*
 * Provides the owning smart pointer that keeps objects alive by calling retain and release on the
 * count stored in the object itself. Copies add a count, moves hand one over, and the checked
 * casts return a new owner or nil.
 */
#pragma once

#include "platform/core/CoreExport.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace core {

[[noreturn]] CORE_EXPORT void throwNilReference();

// Owning pointer to an object with an intrusive reference count. A null Ref is nil;
// calling through it throws instead of crashing.
template <class T> class Ref
{
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Because the count lives in the object, separate Refs made from the same raw pointer share
    // ownership correctly.
    Ref(T *p) noexcept : _p(p) { retain(); }
    Ref(const Ref &o) noexcept : _p(o._p) { retain(); }
    Ref(Ref &&o) noexcept : _p(std::exchange(o._p, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    Ref(const Ref<U> &o) noexcept : _p(o.get())
    {
        retain();
    }
    // Takes over the source's count, leaving it nil, so the total does not change.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    Ref(Ref<U> &&o) noexcept : _p(o.leak())
    {
    }
    ~Ref() { release(); }

    Ref &operator=(const Ref &o) noexcept
    {
        // The temporary retains the new object before the old one is released, so self-assignment
        // is harmless: a count of 1 goes to 2 and back to 1. The old object is released by the
        // temporary's destructor, after this Ref already holds its new value.
        Ref(o).swap(*this);
        return *this;
    }
    Ref &operator=(Ref &&o) noexcept
    {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    Ref &operator=(std::nullptr_t) noexcept
    {
        Ref().swap(*this);
        return *this;
    }

    [[nodiscard]] T *get() const noexcept { return _p; }
    T *operator->() const
    {
        if (!_p)
            throwNilReference();
        return _p;
    }
    T &operator*() const
    {
        if (!_p)
            throwNilReference();
        return *_p;
    }
    explicit operator bool() const noexcept { return _p != nullptr; }
    [[nodiscard]] bool isNil() const noexcept { return _p == nullptr; }

    void swap(Ref &o) noexcept { std::swap(_p, o._p); }
    // Gives up ownership without releasing; used by the converting move.
    T *leak() noexcept { return std::exchange(_p, nullptr); }

    template <class U> bool operator==(const Ref<U> &o) const noexcept
    {
        return static_cast<const void *>(_p) == static_cast<const void *>(o.get());
    }
    bool operator==(std::nullptr_t) const noexcept { return _p == nullptr; }
    bool operator==(const T *p) const noexcept { return _p == p; }

private:
    void retain() const noexcept
    {
        if (_p)
            _p->retain();
    }
    // Dropping the last count deletes the object, so raw pointers from get() are valid just while
    // some Ref still owns it.
    void release() const noexcept
    {
        if (_p)
            _p->release();
    }
    T *_p = nullptr;
};

// The new object starts at count 0 and the returned Ref raises it to 1.
template <class T, class... A> Ref<T> make(A &&...args)
{
    return Ref<T>(new T(std::forward<A>(args)...));
}

// Checked down-cast: nil when the object is not a T.
template <class T, class U> Ref<T> cast(const Ref<U> &o) noexcept
{
    return Ref<T>(dynamic_cast<T *>(o.get()));
}

// The result is a further owner, so a raw pointer to an object with no owner yet becomes owned by
// it; a null pointer gives nil.
template <class T, class U> Ref<T> cast(U *o) noexcept
{
    return Ref<T>(dynamic_cast<T *>(o));
}

} // namespace core

// Hashes the address, in step with Ref's operator==. Two distinct objects that isEqual() calls
// equal are therefore separate keys in a std::unordered_map keyed by Ref with the default
// comparison.
template <class T> struct std::hash<core::Ref<T>>
{
    size_t operator()(const core::Ref<T> &r) const noexcept
    {
        return std::hash<const void *>()(r.get());
    }
};
