/*
 * Supplies the comparison operators that qualifiers name by selector. Each operator is a free
 * function that a small wrapper attaches to the root class, and performComparison reaches them
 * again through the receiver, by name. The four order tests and the inequality of ordered values
 * rest on the sign that compareObjects returns, and the two text tests share one substring search.
 */
#include "FBComparisonMethods.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Date.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace keelstone {

namespace {

const core::Selector &compareSelector()
{
    static const core::Selector s("compare:");
    return s;
}

// Matches the cases compareObjects can handle: the three value kinds it compares directly, or a
// "compare:" method. The last test dereferences the object, so callers must rule out nil first, as
// isNotEqualTo does.
bool hasOrdering(const core::Id &o)
{
    return dynamic_cast<const core::String *>(o.get()) ||
           dynamic_cast<const core::Number *>(o.get()) ||
           dynamic_cast<const core::Date *>(o.get()) || o->respondsToSelector(compareSelector());
}

bool contains(const core::Id &receiver, const core::Id &other, Qt::CaseSensitivity cs)
{
    auto *text = dynamic_cast<const core::String *>(receiver.get());
    auto *sought = dynamic_cast<const core::String *>(other.get());
    // The empty check is needed because QString::contains finds an empty string in every text,
    // which would turn an empty argument into a match.
    if (!text || !sought || sought->string().isEmpty())
        return false;
    return text->string().contains(sought->string(), cs);
}

core::Class *registerComparisons()
{
    core::Class *root = core::Object::staticClass();
    core::ClassBuilder<core::Object> c(root);
    using Fn = bool (*)(const core::Id &, const core::Id &);
    // The wrapper captures fn by value, since it runs long after this call has returned. It turns
    // the self reference back into an Id, the form in which the free functions take their
    // receiver.
    const auto add = [&c](const char *name, Fn fn) {
        c.method(name, [fn](core::Object &self, const core::Id &other) {
            return fn(core::Id(&self), other);
        });
    };
    add("isEqualTo:", &isEqualTo);
    add("isNotEqualTo:", &isNotEqualTo);
    add("isLessThan:", &isLessThan);
    add("isLessThanOrEqualTo:", &isLessThanOrEqualTo);
    add("isGreaterThan:", &isGreaterThan);
    add("isGreaterThanOrEqualTo:", &isGreaterThanOrEqualTo);
    add("doesContain:", &doesContain);
    add("isLike:", &isLike);
    add("isCaseInsensitiveLike:", &isCaseInsensitiveLike);
    return root;
}

// Constructed while the library's static objects are initialized, which triggers the registration
// without an explicit call.
const core::ClassRegistrar comparisonRegistrar{&registerComparisons};

} // namespace

bool isEqualTo(const core::Id &receiver, const core::Id &other)
{
    return receiver && receiver->isEqual(other.get());
}

bool isNotEqualTo(const core::Id &receiver, const core::Id &other)
{
    // With a nil receiver both this and isEqualTo answer false, so neither can be replaced by
    // negating the other.
    if (!receiver)
        return false;
    // Objects without an order (stored objects among them) are unequal when they are
    // different objects; asking them for an order would only raise.
    if (!hasOrdering(receiver))
        return !receiver->isEqual(other.get());
    // Ordered values are judged by their order and not by isEqual, so two values that compare as 0
    // are not unequal here.
    return compareObjects(receiver, other) != 0;
}

bool isLessThan(const core::Id &receiver, const core::Id &other)
{
    // The nil test must come first, because compareObjects may send "compare:" to the receiver.
    // For 3 against 5 the comparison gives -1, so the answer is true.
    return receiver && compareObjects(receiver, other) < 0;
}

bool isLessThanOrEqualTo(const core::Id &receiver, const core::Id &other)
{
    return receiver && compareObjects(receiver, other) <= 0;
}

bool isGreaterThan(const core::Id &receiver, const core::Id &other)
{
    return receiver && compareObjects(receiver, other) > 0;
}

bool isGreaterThanOrEqualTo(const core::Id &receiver, const core::Id &other)
{
    return receiver && compareObjects(receiver, other) >= 0;
}

bool doesContain(const core::Id &receiver, const core::Id &other)
{
    // The cast yields null for a nil receiver as well as for one that is not an array, so one test
    // covers both.
    auto *array = dynamic_cast<const core::Array *>(receiver.get());
    return array && array->containsObject(other);
}

bool isLike(const core::Id &receiver, const core::Id &other)
{
    return contains(receiver, other, Qt::CaseSensitive);
}

bool isCaseInsensitiveLike(const core::Id &receiver, const core::Id &other)
{
    return contains(receiver, other, Qt::CaseInsensitive);
}

bool performComparison(const core::Id &receiver, core::Selector comparison, const core::Id &other)
{
    // Three conditions share one exception: a nil receiver, a selector that does not take exactly
    // one argument, and a receiver without the method. Unlike the free functions, a nil receiver
    // raises here, so callers must deal with missing values beforehand.
    const bool methodIMP =
        receiver && comparison.argumentCount() == 1 && receiver->respondsToSelector(comparison);
    if (!methodIMP)
        core::raiseInvalidParameter("methodIMP != NULL");
    const core::Argument args[] = {core::Argument(other)};
    return receiver->perform(comparison, args).boolValue();
}

int compareObjects(const core::Id &a, const core::Id &b)
{
    // The direct paths need both sides to be of the same kind. A text against a number matches
    // none of the pairs and goes on to the "compare:" message below. The const_cast only serves to
    // wrap the pointer in the Ref that compare takes.
    auto *sa = dynamic_cast<const core::String *>(a.get());
    auto *sb = dynamic_cast<const core::String *>(b.get());
    if (sa && sb)
        return sa->compare(core::Ref<core::String>(const_cast<core::String *>(sb)));
    auto *na = dynamic_cast<const core::Number *>(a.get());
    auto *nb = dynamic_cast<const core::Number *>(b.get());
    if (na && nb)
        return na->compare(core::Ref<core::Number>(const_cast<core::Number *>(nb)));
    auto *da = dynamic_cast<const core::Date *>(a.get());
    auto *db = dynamic_cast<const core::Date *>(b.get());
    if (da && db)
        return da->compare(core::Ref<core::Date>(const_cast<core::Date *>(db)));
    // The receiver must not be nil at this point, though the argument may be.
    static const core::Selector compare("compare:");
    const core::Argument args[] = {core::Argument(b)};
    const long long r = a->perform(compare, args).longLongValue();
    // Reduces whatever a class's own "compare:" returns to its sign, so 7 becomes 1 and -3 becomes
    // -1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace keelstone
