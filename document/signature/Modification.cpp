/*
 * Stores who made a change and when, and converts that to and from a property list in which both
 * values are texts. Reading takes each value by itself, so a bad date does not cost the author id.
 * Comparison looks at the id alone, which lets a search by equality find an author's entry
 * whatever its date.
 */
#include "Modification.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(Modification, core::Object, "Modification") {}

namespace {
const QString AuthorIdKey = QStringLiteral("authorId");
const QString DateKey = QStringLiteral("date");
} // namespace

core::Ref<Modification>
Modification::modificationWithAuthorIdDate(int authorId, const core::Ref<core::CalendarDate> &date)
{
    auto modification = core::make<Modification>();
    modification->_authorId = authorId;
    modification->_date = date;
    return modification;
}

core::Ref<Modification> Modification::initWithPropertyList(const core::Ref<core::Dictionary> &plist)
{
    auto modification = core::make<Modification>();
    if (!plist)
        return modification;
    // Only a text is accepted: "3" gives 3, while a number object or a missing key leaves the id
    // at 0.
    if (const auto id = core::cast<core::String>(plist->objectForKey(AuthorIdKey)))
        modification->_authorId = id->intValue();
    if (const auto date = core::cast<core::String>(plist->objectForKey(DateKey)))
        modification->_date = core::CalendarDate::dateWithString(date->string());
    return modification;
}

core::Ref<core::Dictionary> Modification::propertyList() const
{
    // The id is written as decimal text because the reader takes nothing else.
    auto plist =
        core::MutableDictionary::with({{AuthorIdKey, core::str(QString::number(_authorId))}});
    // The default format, whatever format the date was made with, so that dateWithString
    // reads it back.
    if (_date)
        plist->setObjectForKey(core::str(_date->descriptionWithCalendarFormat(
                                   core::CalendarDate::DefaultCalendarFormat)),
                               DateKey);
    return plist;
}

bool Modification::isEqual(const core::Object *other) const
{
    const auto *modification = dynamic_cast<const Modification *>(other);
    // Agrees with hash, which is the id too; setAuthorId therefore changes both.
    return modification && modification->_authorId == _authorId;
}

} // namespace tessaline
