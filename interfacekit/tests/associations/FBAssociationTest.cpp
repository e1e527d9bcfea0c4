/*
 * Checks how an association is bound to display groups and what breaking its connection does to
 * the control. Both tests make People in memory, bind an association to a group through aspect and
 * key, connect it, change the selection and call endOfEvent() so that the deferred refresh reaches
 * the control. The second runs the same steps over a table of control kinds; its Tracked subclass
 * sets a shared flag on destruction, which shows when the association is really released.
 */
#include "AssociationFixture.h"

#include <interfacekit/associations/FBControlAssociation.h>
#include <interfacekit/associations/FBImageAssociation.h>
#include <interfacekit/associations/FBPickTextAssociation.h>
#include <interfacekit/associations/FBPopUpAssociation.h>
#include <interfacekit/associations/FBRadioMatrixAssociation.h>
#include <interfacekit/associations/FBSwitchMatrixAssociation.h>
#include <interfacekit/associations/FBTextViewAssociation.h>

#include <persistence/observation/FBObserverCenter.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/ImageView.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/text/TextView.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <functional>
#include <memory>

using namespace associationtest;
using panelore::FBAssociation;

namespace {

// Tells when it is released.
template <class Association> class Tracked : public Association
{
public:
    // The flag is shared because the test reads it after the association, and the member with it,
    // is gone.
    Tracked(const Id &control, std::shared_ptr<bool> gone)
        : Association(control), _gone(std::move(gone))
    {
    }
    ~Tracked() override { *_gone = true; }

private:
    std::shared_ptr<bool> _gone;
};

} // namespace

// A nil aspect or group fails the assertion; an aspect the class does not list is logged
// and left out; a second binding of an aspect replaces the first, and the association
// observes only the group bound last. Writing through an aspect that is not bound writes
// nothing and answers nil.
TEST(FBAssociation, BindingRules)
{
    People people;
    auto first = memoryGroup({people.ada, people.bob});
    // The groups hold the same persons in opposite order, so index 0 is Ada in the first and Bob
    // in the second.
    auto second = memoryGroup({people.bob, people.ada});
    auto matrix = radioMatrix({"None", "One", "Two"});
    auto association = core::make<panelore::FBRadioMatrixAssociation>(matrix);

    EXPECT_EQ(FBAssociation::aspects(), nullptr);
    EXPECT_EQ(raised([&] { association->bindAspectDisplayGroupKey(QString(), first, "kind"); }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: "
              "aspectName != nil");
    EXPECT_EQ(raised([&] { association->bindAspectDisplayGroupKey("selectedTag", {}, "kind"); }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: "
              "displayGroup != nil");
    {
        LogCapture log;
        association->bindAspectDisplayGroupKey("titles", first, "name");
        EXPECT_EQ(log.lines(), QStringList{"FBRadioMatrixAssociation does not support titles!"});
    }
    EXPECT_EQ(association->displayGroupForAspect("titles"), nullptr);

    association->bindAspectDisplayGroupKey("selectedTag", first, "age");
    // The second binding replaces the group and the key together: neither first nor "age" may have
    // an effect from here on.
    association->bindAspectDisplayGroupKey("selectedTag", second, "kind");
    EXPECT_EQ(association->displayGroupForAspect("selectedTag"), second);
    EXPECT_EQ(association->displayGroupKeyForAspect("selectedTag"), "kind");
    EXPECT_TRUE(association->displayGroupKeyForAspect("selectedTitle").isNull());
    association->establishConnection();
    EXPECT_EQ(FBObserverCenter::observersForObject(first.get()), nullptr);
    // Bob's kind 2 picks the cell with tag 2, which is row 2, "Two". The refresh is deferred, so
    // the row is read only after endOfEvent().
    ASSERT_TRUE(second->selectObjectAtIndex(0)); // Bob, kind 2
    endOfEvent();
    EXPECT_EQ(matrix->selectedRow(), 2);

    EXPECT_EQ(association->setValueForAspect(core::num(1), "selectedTitle"), nullptr);
    EXPECT_EQ(association->valueForAspect("selectedTitle"), nullptr);
    // The write goes to the selected object of the bound group, so Bob's kind changes from 2 to 1.
    EXPECT_EQ(core::cast<core::Number>(association->setValueForAspect(core::num(1), "selectedTag"))
                  ->boolValue(),
              true);
    EXPECT_EQ(core::textOf(people.bob->valueForKey("kind")), "1");
    association->breakConnection();
    // Lets work still due run while the people and the matrix exist.
    endOfEvent();
}

// Disconnecting detaches each control and leaves it in its reset state, also when a
// refresh was due; the association goes at the end of the event, however the observer
// center held it.
TEST(FBAssociation, BreakConnectionResetsTheControl)
{
    People people;
    // One row of the table: a maker for the control, a function that binds and connects a tracked
    // association to it, and the checks of its reset state. The checks use static_cast on the
    // view, so they must name the class that the same row's maker creates.
    struct Case
    {
        const char *name;
        std::function<Ref<ui::View>()> control;
        std::function<Ref<FBAssociation>(const Ref<ui::View> &, std::shared_ptr<bool>)> bind;
        std::function<void(ui::View &)> expectReset;
    };
    auto group = memoryGroup({people.ada, people.bob});
    // Takes the Ref of a tracked class and returns it as the base class, so the rows can share one
    // signature. It captures the group by reference, so the group has to outlive the cases.
    const auto bound = [&](auto association, const char *aspect, const char *key) {
        association->bindAspectDisplayGroupKey(aspect, group, key);
        association->establishConnection();
        return Ref<FBAssociation>(association);
    };
    const Case cases[] = {
        {"pop-up", [] { return Ref<ui::View>(core::make<ui::PopUpButton>()); },
         [&](const Ref<ui::View> &v, std::shared_ptr<bool> gone) {
             return bound(core::make<Tracked<panelore::FBPopUpAssociation>>(v, gone),
                          "selectedTitle", "name");
         },
         [](ui::View &v) {
             auto &popUp = static_cast<ui::PopUpButton &>(v);
             EXPECT_EQ(popUp.target(), nullptr);
             EXPECT_TRUE(popUp.isEnabled());
         }},
        {"radio matrix",
         [] {
             return Ref<ui::View>(radioMatrix({"A", "B", "C"}));
         },
         [&](const Ref<ui::View> &v, std::shared_ptr<bool> gone) {
             return bound(core::make<Tracked<panelore::FBRadioMatrixAssociation>>(v, gone),
                          "selectedTag", "kind");
         },
         [](ui::View &v) {
             auto &matrix = static_cast<ui::Matrix &>(v);
             EXPECT_EQ(matrix.target(), nullptr);
             // Row -1 means that no cell is selected.
             EXPECT_EQ(matrix.selectedRow(), -1);
             for (long tag = 0; tag < 3; ++tag)
                 EXPECT_TRUE(matrix.cellWithTag(tag)->isEnabled()) << tag;
         }},
        {"switch matrix", [] { return Ref<ui::View>(switchMatrix(3)); },
         [&](const Ref<ui::View> &v, std::shared_ptr<bool> gone) {
             // Ada's flags 5 is binary 101, so showing her gives the switches states to clear.
             return bound(core::make<Tracked<panelore::FBSwitchMatrixAssociation>>(v, gone),
                          "value", "flags");
         },
         [](ui::View &v) {
             auto &matrix = static_cast<ui::Matrix &>(v);
             EXPECT_EQ(matrix.target(), nullptr);
             for (long tag = 0; tag < 3; ++tag) {
                 EXPECT_EQ(matrix.cellWithTag(tag)->state(), 0) << tag;
                 EXPECT_TRUE(matrix.cellWithTag(tag)->isEnabled()) << tag;
             }
         }},
        {"text view",
         [] { return Ref<ui::View>(core::make<ui::TextView>(core::Rect(0, 0, 200, 80))); },
         [&](const Ref<ui::View> &v, std::shared_ptr<bool> gone) {
             return bound(core::make<Tracked<panelore::FBTextViewAssociation>>(v, gone), "value",
                          "name");
         },
         [](ui::View &v) {
             auto &text = static_cast<ui::TextView &>(v);
             EXPECT_EQ(text.delegate(), nullptr);
             EXPECT_EQ(text.string(), "");
         }},
        {"text field", [] { return Ref<ui::View>(core::make<ui::TextField>()); },
         [&](const Ref<ui::View> &v, std::shared_ptr<bool> gone) {
             return bound(core::make<Tracked<panelore::FBControlAssociation>>(v, gone), "value",
                          "name");
         },
         [](ui::View &v) {
             auto &field = static_cast<ui::TextField &>(v);
             EXPECT_EQ(field.delegate(), nullptr);
             EXPECT_EQ(field.stringValue(), "");
             EXPECT_TRUE(field.isEnabled());
         }},
        {"image view", [] { return Ref<ui::View>(core::make<ui::ImageView>()); },
         [&](const Ref<ui::View> &v, std::shared_ptr<bool> gone) {
             return bound(core::make<Tracked<panelore::FBImageAssociation>>(v, gone), "value",
                          "photo");
         },
         [](ui::View &v) {
             auto &image = static_cast<ui::ImageView &>(v);
             EXPECT_EQ(image.target(), nullptr);
             EXPECT_EQ(image.image(), nullptr);
             EXPECT_TRUE(image.isEditable());
         }},
        {"search field", [] { return Ref<ui::View>(core::make<ui::TextField>()); },
         [&](const Ref<ui::View> &v, std::shared_ptr<bool> gone) {
             return bound(core::make<Tracked<panelore::FBPickTextAssociation>>(v, gone),
                          "matchKey1", "name");
         },
         [](ui::View &v) {
             auto &field = static_cast<ui::TextField &>(v);
             EXPECT_EQ(field.delegate(), nullptr);
             EXPECT_EQ(field.stringValue(), "");
             EXPECT_TRUE(field.isEnabled());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The group is shared, and the case before left index 1 selected; clearing it lets each
        // control connect to a group without selection.
        group->clearSelection();
        // Held outside the inner block, so the control can still be examined once the association
        // is gone.
        const Ref<ui::View> control = c.control();
        auto gone = std::make_shared<bool>(false);
        {
            // The test's own reference ends with the block, so what keeps the association alive
            // afterwards is held elsewhere.
            const Ref<FBAssociation> association = c.bind(control, gone);
            ASSERT_TRUE(group->selectObjectAtIndex(0));
            endOfEvent();
            // Only the two text field rows pass this cast. The typed text differs from the stored
            // name, so an empty field afterwards shows that the reset cleared it.
            if (auto field = core::cast<ui::TextField>(control))
                field->setStringValue("typed");
            // No endOfEvent() follows before the break: Bob's refresh is still waiting when the
            // connection goes, and it must not reach the control later.
            ASSERT_TRUE(group->selectObjectAtIndex(1)); // a refresh is due
            association->breakConnection();
        }
        // The reset is immediate, while the release waits: the association still exists here
        // although the test no longer holds it.
        EXPECT_FALSE(*gone);
        c.expectReset(*control);
        endOfEvent();
        EXPECT_TRUE(*gone);
        // Checked again because the waiting refresh has now had its turn; had it written to the
        // control, the text field would read "Bob" instead of being empty.
        c.expectReset(*control);
    }
}
