#include "AssociationFixture.h"

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/associations/FBControlAssociation.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Input.h>

#include <platform/dbclient/client/FBNull.h>

#include <platform/core/values/Dictionary.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using namespace associationtest;
using panelore::FBControlAssociation;

namespace {

Ref<FBControlAssociation> associationOf(const ui::Control &control)
{
    return Ref<FBControlAssociation>(dynamic_cast<FBControlAssociation *>(control.delegate()));
}

} // namespace

// The value at the key path of the selected object (a dotted path through the object it
// leads to), the null marker as the empty text; disabled without a selected object.
// "enabled" enables for any value but nil and the null marker, a number 0 included.
TEST(FBControlAssociation, ShowsTheValueAndEnabledState)
{
    People people;
    const Id null = dbclient::FBNull::null();
    auto row = [&](const Id &value, const Id &flag) {
        auto dictionary = core::MutableDictionary::with({{"value", value}});
        if (flag)
            dictionary->setObjectForKey(flag, QStringLiteral("flag"));
        return Id(dictionary);
    };
    struct Case
    {
        const char *name;
        Id object; // nil: nothing selected
        QString key;
        bool bindEnabled;
        QString shown;
        bool enabled;
    } cases[] = {
        {"a name", people.ada, "name", false, "Ada", true},
        {"a dotted path", people.ada, "team.name", false, "Red", true},
        {"a path through nothing", people.cy, "team.name", false, "", true},
        {"nothing selected", nullptr, "name", false, "", false},
        {"the null marker", row(null, core::num(1)), "value", false, "", true},
        {"enabled by 0", row(core::str("x"), core::num(0)), "value", true, "x", true},
        {"disabled by nil", row(core::str("x"), nullptr), "value", true, "x", false},
        {"disabled by null", row(core::str("x"), null), "value", true, "x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto group = core::make<FBDisplayGroup>();
        group->setAutoSelect(false);
        group->setObjectArray(c.object ? core::Array::with({c.object}) : core::Array::with({}));
        if (c.object) {
            ASSERT_TRUE(group->selectObjectAtIndex(0));
        }
        auto field = core::make<ui::TextField>();
        field->setStringValue("old");
        auto association = core::make<FBControlAssociation>(field);
        association->bindAspectDisplayGroupKey("value", group, c.key);
        if (c.bindEnabled)
            association->bindAspectDisplayGroupKey("enabled", group, "flag");
        association->establishConnection();
        association->subjectChanged();
        EXPECT_EQ(field->stringValue(), c.shown);
        EXPECT_EQ(field->isEnabled(), c.enabled);
        association->breakConnection();
    }
    endOfEvent();
}

// Typing and Tab write the text into the selected object, and the stored value comes back
// as a refresh. A selection change asked while the field is edited ends the edit, which is
// written first (logged "shouldDisplayGroupChangeSelection").
TEST(FBControlAssociation, EditsAreWritten)
{
    People people;
    auto group = memoryGroup({people.ada, people.bob});
    ASSERT_TRUE(group->selectObjectAtIndex(0));
    auto field = core::make<ui::TextField>(core::Rect(10, 10, 160, 24));
    auto other = core::make<ui::TextField>(core::Rect(10, 50, 160, 24));
    auto window = windowWith(field);
    window->contentView()->addSubview(other);
    panelore::bindToDisplayGroupKey(*field, group, "name");
    const Ref<FBControlAssociation> association = associationOf(*field);
    ASSERT_TRUE(association);
    association->subjectChanged();
    ASSERT_EQ(field->stringValue(), "Ada");

    window->makeFirstResponder(field.get());
    ui::testing::typeKey(window.get(), Qt::Key_End);
    ui::testing::typeText(window.get(), "h");
    EXPECT_TRUE(association->isEditing());
    ui::testing::typeKey(window.get(), Qt::Key_Tab, 0, "\t");
    EXPECT_EQ(core::textOf(people.ada->valueForKey("name")), "Adah");
    EXPECT_FALSE(association->isEditing());
    endOfEvent();
    EXPECT_EQ(field->stringValue(), "Adah");

    window->makeFirstResponder(field.get());
    ui::testing::typeText(window.get(), "Eve");
    LogCapture log;
    ASSERT_TRUE(group->selectObjectAtIndex(1));
    EXPECT_EQ(log.lines(), QStringList{"shouldDisplayGroupChangeSelection"});
    EXPECT_TRUE(core::textOf(people.ada->valueForKey("name")).endsWith("Eve"));
    endOfEvent();
    EXPECT_EQ(field->stringValue(), "Bob");
    association->breakConnection();
    window->close();
    endOfEvent();
}
