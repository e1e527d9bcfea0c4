#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"
#include "OrderedHash.h"

#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace core {

// A map from keys to objects that enumerates in insertion order. Keys are copied when
// set (a mutable text used as a key cannot change under the map); nil keys and values
// are refused.
class CORE_EXPORT Dictionary : public Object, public Coding
{
    CORE_OBJECT(Dictionary)
public:
    struct Entry
    {
        Id key;
        Id value;
        size_t hash = 0;
    };

    Dictionary() = default;
    // Pairs of text keys and values, in order.
    Dictionary(std::initializer_list<std::pair<QString, Id>> entries);
    static Ref<Dictionary> with(std::initializer_list<std::pair<QString, Id>> entries)
    {
        return Ref<Dictionary>(new Dictionary(entries));
    }
    // The objects under the keys, in order; of equal keys the later object wins.
    static Ref<Dictionary> withObjectsForKeys(std::span<const Id> objects,
                                              std::span<const Id> keys);

    [[nodiscard]] qsizetype count() const { return _hash.size(); }
    [[nodiscard]] bool isEmpty() const { return _hash.size() == 0; }
    [[nodiscard]] Id objectForKey(const Id &key) const;
    [[nodiscard]] Id objectForKey(QStringView key) const;
    [[nodiscard]] Id objectForKey(const char *key) const
    {
        return objectForKey(QString::fromUtf8(key));
    }
    [[nodiscard]] Id objectForKey(const QString &key) const
    {
        return objectForKey(QStringView(key));
    }
    // The text stored under the key, or a null QString when absent or not a text.
    [[nodiscard]] QString stringForKey(QStringView key) const;
    [[nodiscard]] Ref<Array> allKeys() const;
    [[nodiscard]] Ref<Array> allValues() const;
    [[nodiscard]] Ref<Array> allKeysForObject(const Id &value) const;
    [[nodiscard]] bool isEqualToDictionary(const Dictionary *other) const;

    [[nodiscard]] const std::vector<Entry> &entries() const { return _hash.entries(); }
    auto begin() const { return entries().begin(); }
    auto end() const { return entries().end(); }

    bool isEqual(const Object *other) const override;
    size_t hash() const override { return size_t(count()); }
    QString description() const override;
    Id copy() const override;
    Id mutableCopy() const override;
    // The object stored under the key: a dictionary's keys are its keys.
    Id valueForKey(const QString &key) override;
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

protected:
    static Id copyInto(Dictionary *target, const Dictionary &source)
    {
        target->_hash = source._hash;
        return Id(target);
    }
    void set(const Id &key, const Id &value);
    void setText(const QString &key, const Id &value);
    detail::OrderedHash<Entry> _hash;
};

class CORE_EXPORT MutableDictionary : public Dictionary
{
    CORE_OBJECT(MutableDictionary)
public:
    MutableDictionary() = default;
    MutableDictionary(std::initializer_list<std::pair<QString, Id>> entries) : Dictionary(entries)
    {
    }
    static Ref<MutableDictionary> with(std::initializer_list<std::pair<QString, Id>> entries = {})
    {
        return Ref<MutableDictionary>(new MutableDictionary(entries));
    }

    void setObjectForKey(const Id &value, const Id &key) { set(key, value); }
    void setObjectForKey(const Id &value, const QString &key) { setText(key, value); }
    void removeObjectForKey(const Id &key);
    void removeObjectForKey(QStringView key);
    void removeAllObjects() { _hash.clear(); }
    void addEntriesFromDictionary(const Ref<Dictionary> &other);
    void setDictionary(const Ref<Dictionary> &other);
    void reserve(size_t n) { _hash.reserve(n); }

    Id copy() const override;
    // Sets or (for nil) removes the entry.
    void takeValueForKey(const Id &value, const QString &key) override;
};

} // namespace core
