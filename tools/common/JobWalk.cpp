/*
 * Walks stored objects for a callback that writes them. The chapter walk collects global IDs in
 * index order first, then fetches, hands over and invalidates one section at a time. The worklist
 * walk follows a set that the callback itself may extend, until each ID is done or the callback
 * ends it.
 */
#include "JobWalk.h"

#include <document/model/Section.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>

#include <algorithm>

namespace jobtool {

std::vector<core::Ref<keelstone::FBObject>> sortedByIndex(keelstone::FBObject &owner,
                                                          const QString &key)
{
    // The index is read once per object and kept beside it, so sorting asks the objects nothing.
    // Indexes 2, none, 1 come out as none (0), 1, 2.
    std::vector<std::pair<long long, core::Ref<keelstone::FBObject>>> rows;
    if (const auto held = core::cast<core::Array>(owner.valueForKey(key)))
        for (const core::Id &each : *held)
            if (auto object = core::cast<keelstone::FBObject>(each)) {
                const auto n =
                    core::cast<core::Number>(object->valueForKey(QStringLiteral("sortIndex")));
                rows.emplace_back(n ? n->longLongValue() : 0LL, std::move(object));
            }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<core::Ref<keelstone::FBObject>> out;
    out.reserve(rows.size());
    for (auto &row : rows)
        out.push_back(std::move(row.second));
    return out;
}

void forEachChapterSection(keelstone::FBEditingContext &context, keelstone::FBObject &chapter,
                           const std::function<void(tessaline::Section &)> &write)
{
    // Global IDs only: holding the sections themselves would keep every one's objects alive.
    std::vector<core::Ref<keelstone::FBGlobalID>> ids;
    // A row whose "section" is absent or of another class is left out; a section named by two rows
    // is written twice.
    for (const auto &row : sortedByIndex(chapter, QStringLiteral("chapter_sections")))
        if (auto section =
                core::cast<tessaline::Section>(row->valueForKey(QStringLiteral("section"))))
            ids.push_back(section->globalID());
    for (const auto &id : ids) {
        {
            // The inner block drops this reference before the collection below, so the walk no
            // longer holds the section by then.
            auto section = core::cast<tessaline::Section>(context.objectForGlobalID(id));
            if (!section)
                continue;
            write(*section);
            section->invalidate();
        }
        context.collectGarbageAndInvalidate(false);
    }
}

void writeReferencedObjects(keelstone::FBEditingContext &context, core::MutableSet &referenced,
                            core::MutableSet &done,
                            const std::function<bool(keelstone::FBObject &)> &write)
{
    // Neither set loses members, so every ID before the cursor is done for good: each
    // reference is looked at once however many objects are appended.
    size_t cursor = 0;
    for (;;) {
        core::Ref<keelstone::FBGlobalID> next;
        // entries() is asked anew on each turn because write may add to the set. With A and B
        // referenced and A done, the cursor stops at B; if writing B adds C, the next pass steps
        // over B and stops at C.
        for (; cursor < referenced.entries().size(); ++cursor) {
            const core::Id &each = referenced.entries()[cursor].key;
            if (!done.containsObject(each)) {
                next = core::cast<keelstone::FBGlobalID>(each);
                break;
            }
        }
        if (!next)
            return;
        auto object = context.objectForGlobalID(next);
        const bool goOn = !object || write(*object);
        // Marked before goOn is tested, so the object that ends the list counts as done too.
        // Without the mark the cursor would stop at the same ID again.
        done.addObject(core::Id(next));
        if (!goOn)
            return;
    }
}

} // namespace jobtool
