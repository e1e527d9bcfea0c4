/*
 * Binds the two dictionary classes to the runtime and implements their lookups, edits, comparison
 * and archiving over one table, _hash. A lookup hashes the key, asks the table for an index and
 * reads that slot of entries(), a negative index meaning absent. Single insertions go through set
 * or setText, which refuse nil, overwrite the value of a known key in place and otherwise append
 * an entry that stores the key's hash. Whole-table copies go through copyInto instead.
 */
#include "Dictionary.h"

#include "Array.h"
#include "platform/core/runtime/Class.h"
#include "ComparisonDepth_p.h"
#include "platform/core/runtime/Exception.h"
#include "String.h"

namespace core {

CORE_DEFINE_CLASS(Dictionary, Object, "Dictionary")
{
    c.alias(QStringLiteral("NSDictionary"));
    c.method("count", [](Dictionary &d) -> long long { return d.count(); });
    // objectForKey is overloaded, so a lambda picks the Id version; allKeys has one form and can
    // be passed as a member pointer.
    c.method("objectForKey:", [](Dictionary &d, const Id &k) { return d.objectForKey(k); });
    c.method("allKeys", &Dictionary::allKeys);
    c.method("allValues", &Dictionary::allValues);
}

CORE_DEFINE_CLASS(MutableDictionary, Dictionary, "MutableDictionary")
{
    c.alias(QStringLiteral("NSMutableDictionary"));
    c.method("setObject:forKey:",
             [](MutableDictionary &d, const Id &v, const Id &k) { d.setObjectForKey(v, k); });
    c.method("removeObjectForKey:",
             [](MutableDictionary &d, const Id &k) { d.removeObjectForKey(k); });
}

Dictionary::Dictionary(std::initializer_list<std::pair<QString, Id>> entries)
{
    _hash.reserve(entries.size());
    // A repeated key keeps its first position and takes the last value: a=1, b=2, a=3 ends as a=3,
    // b=2.
    for (const auto &[k, v] : entries)
        setText(k, v);
}

Ref<Dictionary> Dictionary::withObjectsForKeys(std::span<const Id> objects,
                                               std::span<const Id> keys)
{
    // The loop is bounded by keys but indexes both spans with the same i, so their lengths must
    // match.
    CORE_ASSERT(objects.size() == keys.size());
    Ref<Dictionary> d(new Dictionary());
    d->_hash.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        d->set(keys[i], objects[i]);
    return d;
}

Id Dictionary::objectForKey(const Id &key) const
{
    // The key is dereferenced for its hash below, so nil has to be answered first.
    if (!key)
        return {};
    qsizetype i = _hash.find(key.get(), key->hash());
    return i < 0 ? Id() : _hash.entries()[size_t(i)].value;
}

Id Dictionary::objectForKey(QStringView key) const
{
    // String::hashOf must agree with hash() of a String of the same text, because set stores the
    // one and setText the other.
    qsizetype i = _hash.findText(key, String::hashOf(key));
    return i < 0 ? Id() : _hash.entries()[size_t(i)].value;
}

QString Dictionary::stringForKey(QStringView key) const
{
    Id v = objectForKey(key);
    // The cast gives null both for an absent entry and for an object that is not a String, so one
    // test covers both.
    auto *s = dynamic_cast<String *>(v.get());
    return s ? s->string() : QString();
}

Ref<Array> Dictionary::allKeys() const
{
    std::vector<Id> v;
    v.reserve(entries().size());
    for (const auto &e : entries())
        v.push_back(e.key);
    return Array::with(std::move(v));
}

// Walks the entries in the same order as allKeys, so position i in both arrays belongs to one
// entry as long as the dictionary is not changed between the calls.
Ref<Array> Dictionary::allValues() const
{
    std::vector<Id> v;
    v.reserve(entries().size());
    for (const auto &e : entries())
        v.push_back(e.value);
    return Array::with(std::move(v));
}

Ref<Array> Dictionary::allKeysForObject(const Id &value) const
{
    std::vector<Id> v;
    for (const auto &e : entries())
        if (core::isEqual(e.value, value))
            v.push_back(e.key);
    return Array::with(std::move(v));
}

bool Dictionary::isEqualToDictionary(const Dictionary *other) const
{
    // Keys are unique in each table, so equal counts plus every entry of this one being found in
    // the other prove equality. Insertion order plays no part.
    if (!other || other->count() != count())
        return false;
    // Stays alive until the function returns and so spans the nested isEqual calls on the values.
    detail::ComparisonDepth guard;
    for (const auto &e : entries()) {
        qsizetype i = other->_hash.find(e.key.get(), e.hash);
        if (i < 0 || !core::isEqual(e.value, other->_hash.entries()[size_t(i)].value))
            return false;
    }
    return true;
}

bool Dictionary::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    // A mutable and an immutable dictionary can be equal, since the cast accepts both; any other
    // object becomes null and is refused there.
    return isEqualToDictionary(dynamic_cast<const Dictionary *>(other));
}

QString Dictionary::description() const
{
    QString out = QStringLiteral("{");
    // Each entry brings its own trailing separator, so a single entry reads "{k = v; }" and an
    // empty dictionary "{}".
    for (const auto &e : entries())
        out += describe(e.key) + QStringLiteral(" = ") + describe(e.value) + QStringLiteral("; ");
    out += u'}';
    return out;
}

Id Dictionary::copy() const
{
    // Hands out this same object instead of duplicating it. MutableDictionary has to override
    // this, as its entries can still change.
    return Id(const_cast<Dictionary *>(this));
}

Id Dictionary::mutableCopy() const
{
    return copyInto(new MutableDictionary(), *this);
}

Id Dictionary::valueForKey(const QString &key)
{
    return objectForKey(QStringView(key));
}

void Dictionary::set(const Id &key, const Id &value)
{
    // A nil key is reported before a nil value, because the message can describe the key only when
    // there is one.
    if (!key || !value)
        Exception::raise(
            InvalidArgumentException,
            key ? QStringLiteral("attempt to insert nil value (key: %1)").arg(describe(key))
                : QStringLiteral("attempt to insert nil key"));
    size_t h = key->hash();
    qsizetype i = _hash.find(key.get(), h);
    if (i >= 0) {
        // Only the value changes; the key object stored first and its place in the order stay.
        _hash.entries()[size_t(i)].value = value;
        return;
    }
    _hash.append(Entry{key->copy(), value, h});
}

void Dictionary::setText(const QString &key, const Id &value)
{
    if (!value)
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("attempt to insert nil value (key: %1)").arg(key));
    size_t h = String::hashOf(key);
    qsizetype i = _hash.findText(key, h);
    if (i >= 0) {
        _hash.entries()[size_t(i)].value = value;
        return;
    }
    // The String is created here and nobody else holds it, so the key needs no copy() as in set.
    _hash.append(Entry{Id(new String(key)), value, h});
}

void MutableDictionary::removeObjectForKey(const Id &key)
{
    if (!key)
        return;
    qsizetype i = _hash.find(key.get(), key->hash());
    if (i >= 0)
        _hash.removeAt(i);
}

void MutableDictionary::removeObjectForKey(QStringView key)
{
    qsizetype i = _hash.findText(key, String::hashOf(key));
    if (i >= 0)
        _hash.removeAt(i);
}

void MutableDictionary::addEntriesFromDictionary(const Ref<Dictionary> &other)
{
    if (!other || other.get() == this)
        return;
    for (const auto &e : other->entries())
        set(e.key, e.value);
}

void MutableDictionary::setDictionary(const Ref<Dictionary> &other)
{
    // Clearing first would empty the source as well when both are the same object.
    if (other.get() == this)
        return;
    // The parameter is only a reference to the caller's Ref. If the source is owned through a
    // value of this dictionary, clear() could release it, so a reference of our own is taken
    // first. A nil source leaves the dictionary empty.
    Ref<Dictionary> keep = other;
    _hash.clear();
    addEntriesFromDictionary(keep);
}

Id MutableDictionary::copy() const
{
    return copyInto(new Dictionary(), *this);
}

void MutableDictionary::takeValueForKey(const Id &value, const QString &key)
{
    if (value)
        setText(key, value);
    else
        removeObjectForKey(QStringView(key));
}

void Dictionary::encodeWithCoder(Coder &coder) const
{
    // The count comes first, then key and value alternately; initWithCoder reads in exactly this
    // order, so the two must change together.
    coder.encodeUnsigned(unsigned(count()));
    for (const auto &e : entries()) {
        coder.encodeObject(e.key);
        coder.encodeObject(e.value);
    }
}

void Dictionary::initWithCoder(Coder &coder)
{
    unsigned n = coder.decodeUnsigned();
    _hash.clear();
    for (unsigned i = 0; i < n; ++i) {
        Id key = coder.decodeObject();
        Id value = coder.decodeObject();
        // Checked before set, so that a bad archive raises ArchiverException and not the
        // InvalidArgumentException of an ordinary insertion.
        if (!key || !value)
            Exception::raise(ArchiverException,
                             QStringLiteral("nil key or value in an archived dictionary"));
        set(key, value);
    }
}

} // namespace core
