// The outline moves of a section: appending, raising, lowering and renumbering subsections.
#include "Section.h"

#include "SortIndex_p.h"

#include <platform/core/values/Number.h>

namespace tessaline {

namespace {
const QString Subsections = QStringLiteral("subsections");
} // namespace

void Section::appendSubsections(const core::Ref<core::Array> &sections)
{
    if (!sections)
        return;
    long long next = 2;
    if (const core::Ref<core::Array> current = sortedSubsections(); !current->isEmpty())
        next = sortIndexOf(current->lastObject()) + 2;
    for (const core::Id &member : *sections) {
        const auto section = core::cast<Section>(member);
        if (!section)
            continue;
        addObjectToBothSidesOfRelationshipWithKey(section, Subsections);
        setSortIndexOf(*section, next);
        next += 2;
    }
}

void Section::makeRoomForNumberOfToBeInsertedItemsAfterItemWithSortIndex(qsizetype count,
                                                                         const core::Id &sortIndex)
{
    const auto anchorNumber = core::cast<core::Number>(sortIndex);
    const long long anchor = anchorNumber ? anchorNumber->longLongValue() : 0;
    long long next = anchor + 2 * count + 2;
    const auto siblings = sortedSubsections();
    for (const core::Id &member : *siblings) {
        if (anchorNumber && sortIndexOf(member) <= anchor)
            continue;
        setSortIndexOf(*core::cast<FBObject>(member), next);
        next += 2;
    }
}

void Section::refreshSortIndexes()
{
    long long next = 2;
    const auto siblings = sortedSubsections();
    for (const core::Id &member : *siblings) {
        setSortIndexOf(*core::cast<FBObject>(member), next);
        next += 2;
    }
}

core::Ref<Section> Section::predecessor()
{
    const core::Ref<Section> parent = parentSection();
    if (!parent)
        return {};
    const long long own = sortIndexOf(core::Id(this));
    core::Ref<Section> found;
    const auto siblings = parent->sortedSubsections();
    for (const core::Id &member : *siblings)
        if (sortIndexOf(member) < own)
            found = core::cast<Section>(member);
    return found;
}

bool Section::raise()
{
    const core::Ref<Section> parent = parentSection();
    const core::Ref<Section> grandparent = parent ? parent->parentSection() : nullptr;
    if (!grandparent)
        return false;
    const long long own = sortIndexOf(core::Id(this));
    auto later = core::MutableArray::with();
    const auto siblings = parent->sortedSubsections();
    for (const core::Id &member : *siblings)
        if (sortIndexOf(member) > own)
            later->addObject(member);

    const core::Ref<Section> self(this); // the parent's relationship may hold the last reference
    parent->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(self, Subsections, true);
    parent->removeObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(later, Subsections,
                                                                           true);
    appendSubsections(later);

    const long long parentIndex = sortIndexOf(core::Id(parent));
    grandparent->makeRoomForNumberOfToBeInsertedItemsAfterItemWithSortIndex(
        1, core::Number::withLongLong(parentIndex));
    grandparent->addObjectToBothSidesOfRelationshipWithKey(self, Subsections);
    setSortIndexOf(*this, parentIndex + 2);
    return true;
}

bool Section::lower()
{
    const core::Ref<Section> parent = parentSection();
    const core::Ref<Section> previous = predecessor();
    if (!parent || !previous)
        return false;
    const core::Ref<Section> self(this);
    parent->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(self, Subsections, true);
    previous->addObjectToBothSidesOfRelationshipWithKey(self, Subsections);
    // Sorts last, whatever the predecessor's indexes are, until the renumbering.
    setSortIndexOf(*this, 999999);
    parent->refreshSortIndexes();
    previous->refreshSortIndexes();
    return true;
}

} // namespace tessaline
