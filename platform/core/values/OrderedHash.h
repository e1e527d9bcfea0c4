#pragma once

#include "platform/core/runtime/Object.h"
#include "String.h"

#include <cstdint>
#include <vector>

namespace core::detail {

// An insertion-ordered hash index of objects, shared by Dictionary and Set (their
// inline members need it, so it is public; nothing else uses it). Entries
// keep their order; removal compacts the entry list and rebuilds the buckets (rare).
template <class Entry> class OrderedHash
{
public:
    [[nodiscard]] qsizetype size() const { return qsizetype(_entries.size()); }
    [[nodiscard]] const std::vector<Entry> &entries() const { return _entries; }
    std::vector<Entry> &entries() { return _entries; }

    // Index of the entry whose key equals `key`, or -1.
    [[nodiscard]] qsizetype find(const Object *key, size_t h) const
    {
        if (_buckets.empty())
            return -1;
        size_t mask = _buckets.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            int32_t e = _buckets[i];
            if (e < 0)
                return -1;
            const Entry &en = _entries[size_t(e)];
            if (en.hash == h && (en.key.get() == key || en.key->isEqual(key)))
                return e;
        }
    }
    [[nodiscard]] qsizetype findText(QStringView key, size_t h) const
    {
        if (_buckets.empty())
            return -1;
        size_t mask = _buckets.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            int32_t e = _buckets[i];
            if (e < 0)
                return -1;
            const Entry &en = _entries[size_t(e)];
            if (en.hash == h) {
                auto *s = dynamic_cast<const String *>(en.key.get());
                if (s && s->isEqualToString(key))
                    return e;
            }
        }
    }
    // Appends a new entry (the caller checked it is absent).
    Entry &append(Entry e)
    {
        _entries.push_back(std::move(e));
        if ((_entries.size() + 1) * 2 > _buckets.size())
            rehash(_buckets.empty() ? 8 : _buckets.size() * 2);
        else
            place(_entries.size() - 1);
        return _entries.back();
    }
    void removeAt(qsizetype i)
    {
        _entries.erase(_entries.begin() + i);
        rehash(_buckets.size());
    }
    void clear()
    {
        _entries.clear();
        _buckets.clear();
    }
    void reserve(size_t n)
    {
        _entries.reserve(n);
        size_t b = 8;
        while ((n + 1) * 2 > b)
            b *= 2;
        if (b > _buckets.size())
            rehash(b);
    }

private:
    void place(size_t index)
    {
        size_t mask = _buckets.size() - 1;
        for (size_t i = _entries[index].hash & mask;; i = (i + 1) & mask) {
            if (_buckets[i] < 0) {
                _buckets[i] = int32_t(index);
                return;
            }
        }
    }
    void rehash(size_t n)
    {
        if (n < 8)
            n = 8;
        _buckets.assign(n, -1);
        for (size_t i = 0; i < _entries.size(); ++i)
            place(i);
    }

    std::vector<Entry> _entries;
    std::vector<int32_t> _buckets;
};

} // namespace core::detail
