#include "FBSortOrdering.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/qualifiers/FBComparisonMethods.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Date.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <vector>

namespace keelstone {

CORE_DEFINE_CLASS(FBSortOrdering, core::Object, "FBSortOrdering")
{
    c.method("key", &FBSortOrdering::key);
    c.method("ascending", &FBSortOrdering::ascending);
}

FBSortOrdering::FBSortOrdering(const QString &key, bool ascending)
    : _ascending(ascending), _key(key)
{
}

core::Ref<FBSortOrdering> FBSortOrdering::sortOrderingWithKey(const QString &key, bool ascending)
{
    return core::make<FBSortOrdering>(key, ascending);
}

QString FBSortOrdering::description() const
{
    return QStringLiteral("(%1, %2)")
        .arg(_key, _ascending ? QStringLiteral("ascending") : QStringLiteral("descending"));
}

namespace {

using Orderings = std::vector<const FBSortOrdering *>;

// The element's value for the key; `readable` is false when the element has no such key.
core::Id readSortKey(const core::Id &e, const QString &key, bool *readable)
{
    *readable = true;
    try {
        return e->valueForKeyPath(key);
    } catch (const core::Exception &ex) {
        if (ex.name() != core::UnknownKeyException)
            throw;
        *readable = false;
        return {};
    }
}

// What a missing value counts as beside a present one; nil when the present value's class
// has no stand-in.
core::Id standInFor(const core::Id &present)
{
    if (dynamic_cast<const core::String *>(present.get()))
        return core::str(QString());
    if (dynamic_cast<const core::Number *>(present.get()))
        return core::num(0);
    if (dynamic_cast<const core::Date *>(present.get()))
        return core::Date::distantFuture();
    return {};
}

// Whether a must come after b under orderings[from...].
bool mustComeAfter(const core::Id &a, const core::Id &b, const Orderings &orderings, size_t from)
{
    for (size_t k = from; k < orderings.size(); ++k) {
        const FBSortOrdering *o = orderings[k];
        bool readableA = false;
        bool readableB = false;
        core::Id va = readSortKey(a, o->key(), &readableA);
        if (!readableA)
            return false;
        core::Id vb = readSortKey(b, o->key(), &readableB);
        if (!readableB)
            return false;
        if (!va && !vb)
            return false;
        if (!va || !vb) {
            core::Id standIn = standInFor(va ? va : vb);
            if (!standIn)
                return false;
            if (va)
                vb = standIn;
            else
                va = standIn;
        }
        const int r = compareObjects(va, vb);
        if (r != 0)
            return o->ascending() ? r > 0 : r < 0;
    }
    return false;
}

Orderings orderingsOf(const core::Ref<core::Array> &orderings)
{
    Orderings out;
    out.reserve(size_t(orderings->count()));
    for (const core::Id &o : *orderings) {
        auto *ordering = dynamic_cast<const FBSortOrdering *>(o.get());
        if (!ordering)
            core::Exception::raise(
                core::InvalidArgumentException,
                QStringLiteral("%1 is not a sort ordering").arg(o->description()));
        out.push_back(ordering);
    }
    return out;
}

} // namespace

bool exchangeAndKeyOrderArray(const core::Id &a, const core::Id &b,
                              const core::Ref<core::Array> &orderings)
{
    CORE_ASSERT(orderings && orderings->count() > 0);
    return mustComeAfter(a, b, orderingsOf(orderings), 0);
}

core::Ref<core::Array> sortedArrayUsingSortOrderings(const core::Ref<core::Array> &array,
                                                     const core::Ref<core::Array> &orderings)
{
    if (!orderings)
        return array;
    auto sorted = core::MutableArray::with(array->items());
    // An empty list of orderings gives no order: the copy as it stands.
    if (orderings->isEmpty())
        return sorted;
    const Orderings ord = orderingsOf(orderings);
    std::vector<core::Id> &m = sorted->mutableItems();
    const auto after = [&](const core::Id &x, const core::Id &y) {
        return mustComeAfter(x, y, ord, 0);
    };
    const qsizetype n = qsizetype(m.size());
    for (qsizetype i = 0; i + 1 < n; ++i) {
        core::Id b = m[size_t(i + 1)];
        if (!after(m[size_t(i)], b))
            continue; // already in place: a sorted input costs n-1 comparisons
        // The first element of the sorted prefix m[0..i] that must come after b; m[i] is
        // one, so hi always names one and the search stays inside the prefix.
        qsizetype lo = 0;
        qsizetype hi = i;
        while (true) {
            const qsizetype mid = lo + (hi - lo + 1) / 2;
            if (mid == hi)
                break;
            if (after(m[size_t(mid)], b))
                hi = mid;
            else
                lo = mid + 1;
        }
        qsizetype p = hi;
        if (lo < hi && after(m[size_t(lo)], b))
            p = lo;
        m.erase(m.begin() + i + 1);
        m.insert(m.begin() + p, std::move(b));
    }
    return sorted;
}

// An entity checks orderings here, where sort orderings are known.
bool FBEntity::checkSortOrderings(const core::Ref<core::Array> &orderings) const
{
    if (!orderings)
        return true;
    for (const core::Id &o : *orderings) {
        auto ordering = core::cast<FBSortOrdering>(o);
        if (!ordering || !findAttributeNamed(ordering->key(), true))
            return false;
    }
    return true;
}

} // namespace keelstone
