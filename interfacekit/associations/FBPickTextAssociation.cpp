/*
 * Turns every text change of a search field into an in-memory filter on a display group. While
 * connected the association receives the field's text notices; each one reads the whole text
 * afresh, builds a condition for each bound key, joins them with or, and has the group refilter.
 * Data flows one way, from the field to the group.
 */
#include "FBPickTextAssociation.h"

#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/qualifiers/FBOrQualifier.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/controls/Control.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <vector>

namespace panelore {

CORE_DEFINE_CLASS(FBPickTextAssociation, FBAssociation, "FBPickTextAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBPickTextAssociation::aspects()); });
    c.method("controlTextDidChange:", &FBPickTextAssociation::controlTextDidChange);
}

namespace {

const QString MatchKeys[] = {QStringLiteral("matchKey1"), QStringLiteral("matchKey2"),
                             QStringLiteral("matchKey3")};

} // namespace

FBPickTextAssociation::~FBPickTextAssociation() = default;

core::Ref<core::Array> FBPickTextAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with(
        {core::str(MatchKeys[0]), core::str(MatchKeys[1]), core::str(MatchKeys[2])});
    return list;
}

core::Ref<core::Array> FBPickTextAssociation::classAspects() const
{
    return aspects();
}

ui::Control *FBPickTextAssociation::control() const
{
    return displayedControl();
}

void FBPickTextAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    attachAsTextDelegate();
}

void FBPickTextAssociation::breakConnection()
{
    // The text delegate link goes before the base connection, the reverse of the order in
    // establishConnection.
    keepUntilEndOfEvent();
    detachAsTextDelegate();
    FBAssociation::breakConnection();
}

void FBPickTextAssociation::subjectChanged() {}

void FBPickTextAssociation::controlTextDidChange(const core::Id &)
{
    // The filter goes to the group of the first key alone; if that key is unbound nothing is
    // filtered, even with the other two bound.
    const core::Ref<keelstone::FBDisplayGroup> group = displayGroupForAspect(MatchKeys[0]);
    ui::Control *c = control();
    if (!group || !c)
        return;
    const QString text = c->stringValue();
    // In memory a like condition finds its value anywhere in the text, "*" taken as it
    // stands: the text itself is the pattern that "*text*" means in SQL.
    std::vector<core::Ref<keelstone::FBQualifier>> likes;
    if (!text.isEmpty())
        for (const QString &aspect : MatchKeys) {
            // Unbound keys add no condition: "ab" with the first and third key bound gives two
            // conditions.
            if (!displayGroupForAspect(aspect))
                continue;
            likes.push_back(
                keelstone::FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueCasesensitive(
                    displayGroupKeyForAspect(aspect), core::Selector("isLike:"), core::str(text),
                    false));
        }
    // An empty text comes here with no conditions, so the earlier filter is still replaced.
    group->setQualifier(keelstone::FBOrQualifier::qualifierWithQualifierArray(likes));
    group->updateDisplayedObjects();
}

} // namespace panelore
