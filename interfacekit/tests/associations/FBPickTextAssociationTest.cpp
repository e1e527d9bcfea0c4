#include "AssociationFixture.h"

#include <interfacekit/associations/FBPickTextAssociation.h>

#include <persistence/qualifiers/FBQualifier.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Input.h>

#include <tests/support/Printers.h>

using namespace associationtest;
using panelore::FBPickTextAssociation;

// Each keystroke filters the group of "matchKey1" by every bound key (the groups of the
// other aspects are not used), case ignored, as an in-memory qualifier; text with the
// an apostrophe narrows as typed; emptying the field shows all again.
TEST(FBPickTextAssociation, TypingFilters)
{
    People people;
    people.bob->takeValueForKey(core::str("Works with ADA"), "notes");
    auto dee = people.person("Dee", {{"title", core::str("Dr. Ada's student")}});
    auto group = memoryGroup({people.ada, people.bob, people.cy, dee});
    auto elsewhere = memoryGroup({});
    auto field = core::make<ui::TextField>(core::Rect(10, 10, 160, 24));
    auto window = windowWith(field);
    auto association = core::make<FBPickTextAssociation>(field);
    association->bindAspectDisplayGroupKey("matchKey1", group, "name");
    association->bindAspectDisplayGroupKey("matchKey2", elsewhere, "notes");
    association->bindAspectDisplayGroupKey("matchKey3", elsewhere, "title");
    association->establishConnection();

    window->makeFirstResponder(field.get());
    const struct
    {
        QString typed;
        QStringList shown;
    } steps[] = {
        {"a", {"Ada", "Bob", "Dee"}},
        {"d", {"Ada", "Bob", "Dee"}},
        {"a's", {"Dee"}},
    };
    for (const auto &step : steps) {
        ui::testing::typeText(window.get(), step.typed);
        EXPECT_EQ(textsOf(group->displayedObjects(), "name"), step.shown)
            << step.typed.toStdString();
    }
    EXPECT_EQ(elsewhere->qualifier(), nullptr);
    for (int i = 0; i < 5; ++i)
        ui::testing::typeKey(window.get(), Qt::Key_Backspace);
    EXPECT_EQ(field->stringValue(), "");
    EXPECT_EQ(group->qualifier(), nullptr);
    EXPECT_EQ(textsOf(group->displayedObjects(), "name"), QStringList({"Ada", "Bob", "Cy", "Dee"}));
    association->breakConnection();
    window->close();
    endOfEvent();
}
