/*
 * Stands for one stored object in an outline and passes its title through to that object, so the
 * title is read afresh on each call and never copied here. Object, key and editable flag are fixed
 * at construction; only the cached children change, and whoever builds the outline sets and
 * invalidates them.
 */
#include "FBOutlineItem.h"

#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>

namespace panelore {

CORE_DEFINE_CLASS(FBOutlineItem, core::Object, "FBOutlineItem")
{
    c.method("object", [](FBOutlineItem &i) { return core::Id(i.object()); });
    c.method("objectValue", &FBOutlineItem::objectValue);
    c.method("editable", &FBOutlineItem::editable);
    c.method("children", [](FBOutlineItem &i) { return core::Id(i.children()); });
}

FBOutlineItem::FBOutlineItem(const core::Ref<keelstone::FBObject> &object, const QString &key,
                             bool editable)
    : _object(object), _key(key), _editable(editable)
{
}

FBOutlineItem::~FBOutlineItem() = default;

core::Id FBOutlineItem::objectValue() const
{
    return _object && !_key.isEmpty() ? _object->valueForKey(_key) : core::Id();
}

void FBOutlineItem::setObjectValue(const core::Id &value)
{
    // Without an object or key, or with attributed text, the call is dropped silently. A nil value
    // is not stopped here and is passed on to the object.
    if (!_object || _key.isEmpty() || core::cast<core::AttributedString>(value))
        return;
    _object->takeValueForKey(value, _key);
}

QString FBOutlineItem::description() const
{
    return core::format(QStringLiteral("%@ %@"), core::Object::description(),
                        _object ? _object->description() : QStringLiteral("(null)"));
}

core::Id FBOutlineItem::valueForKey(const QString &key)
{
    // Only the first dot splits: object.address.city looks up object here and hands address.city
    // to the stored object. An unknown first part gives nil, and the rest is not followed.
    const qsizetype dot = key.indexOf(u'.');
    if (dot >= 0) {
        const core::Id first = valueForKey(key.left(dot));
        return first ? first->valueForKeyPath(key.mid(dot + 1)) : core::Id();
    }
    if (key == u"object")
        return _object;
    if (key == u"objectValue")
        return objectValue();
    if (key == u"editable")
        return core::num(_editable ? 1 : 0);
    if (key == u"children")
        return _children;
    return {};
}

} // namespace panelore
