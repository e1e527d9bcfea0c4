#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Dictionary.h>

namespace tessaline {

// One entry of a signature's history: which author (the position in the signature's author
// list) changed the owner, and when. Two modifications are equal when they name the same
// author; the dates do not count. The date is nil only when a stored entry held none that
// could be read.
class TESSALINE_EXPORT Modification : public core::Object
{
    CORE_OBJECT(Modification)
public:
    Modification() = default;
    static core::Ref<Modification>
    modificationWithAuthorIdDate(int authorId, const core::Ref<core::CalendarDate> &date);
    // "authorId" as decimal text, "date" in the calendar date's default format.
    static core::Ref<Modification> initWithPropertyList(const core::Ref<core::Dictionary> &plist);

    [[nodiscard]] int authorId() const { return _authorId; }
    void setAuthorId(int authorId) { _authorId = authorId; }
    [[nodiscard]] const core::Ref<core::CalendarDate> &date() const { return _date; }

    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;

    bool isEqual(const core::Object *other) const override;
    size_t hash() const override { return size_t(_authorId); }

private:
    int _authorId = 0;
    core::Ref<core::CalendarDate> _date;
};

} // namespace tessaline
