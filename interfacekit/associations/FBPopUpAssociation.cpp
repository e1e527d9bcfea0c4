/*
 * Keeps a pop-up button and the display groups bound to it in step, in both directions. On a group
 * change subjectChanged rebuilds the items if needed and then sets the shown item. On a click
 * popUpClicked selects the row in the titles group, writes the title or the object to the other
 * group, and then tells the outside world. Each item carries its object, which ties index, title
 * and object together. The button's target is this association from establishConnection until
 * breakConnection.
 */
#include "FBPopUpAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/app/MenuItem.h>
#include <platform/ui/controls/PopUpButton.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBPopUpAssociation, FBAssociation, "FBPopUpAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBPopUpAssociation::aspects()); });
    c.method("popUpClicked:", &FBPopUpAssociation::popUpClicked);
    c.method("notifyControlCarrier", &FBPopUpAssociation::notifyControlCarrier);
}

using keelstone::FBDisplayGroup;

FBPopUpAssociation::~FBPopUpAssociation() = default;

core::Ref<core::Array> FBPopUpAssociation::aspects()
{
    static const core::Ref<core::Array> list =
        core::Array::with({core::str(detail::TitlesAspect), core::str(detail::SelectedTitleAspect),
                           core::str(detail::SelectedObjectAspect)});
    return list;
}

core::Ref<core::Array> FBPopUpAssociation::classAspects() const
{
    return aspects();
}

ui::PopUpButton *FBPopUpAssociation::popUp() const
{
    // Null when the displayed object is no pop-up button; the methods that use the button test for
    // this.
    return dynamic_cast<ui::PopUpButton *>(_displayObject.get());
}

void FBPopUpAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (ui::PopUpButton *button = popUp()) {
        button->setTarget(this);
        button->setAction(core::Selector("popUpClicked:"));
    }
}

void FBPopUpAssociation::breakConnection()
{
    keepUntilEndOfEvent();
    if (ui::PopUpButton *button = popUp()) {
        button->setTarget(nullptr);
        // subjectChanged may have disabled the button for want of a selected object; once released
        // it must be usable again.
        button->setEnabled(true);
    }
    FBAssociation::breakConnection();
}

void FBPopUpAssociation::subjectChanged()
{
    ui::PopUpButton *button = popUp();
    if (!button || !isConnected())
        return;
    // With either selection binding present, that binding decides the shown item; without one, the
    // selection of the titles group itself does.
    const bool bySelection = displayGroupForAspect(detail::SelectedTitleAspect) != nullptr ||
                             displayGroupForAspect(detail::SelectedObjectAspect) != nullptr;
    if (const core::Ref<FBDisplayGroup> titles = displayGroupForAspect(detail::TitlesAspect)) {
        const QString key = displayGroupKeyForAspect(detail::TitlesAspect);
        // A mere selection change keeps the items. A rebuild drops the selected item, which is why
        // the selection steps below run on every call.
        if (refreshMaskForGroup(titles.get()) &
            (keelstone::DisplayGroupObjectChange | keelstone::DisplayGroupObjectArrayChange)) {
            button->removeAllItems();
            for (const core::Id &object : titles->displayedObjects()->items()) {
                const core::Id value = object->valueForKey(key);
                QString title = detail::displayTextOfValue(value);
                // Titles must stay distinct because selectItemWithTitle finds an item by its title
                // alone. Of two objects titled "Paris" the first gets "Paris" and the second its
                // own description.
                if (!value || button->itemWithTitle(title))
                    title = object->description();
                button->addItemWithTitle(title);
                // Lets the button find an item by its object and lets popUpClicked get the object
                // back, whatever title was used.
                button->lastItem()->setRepresentedObject(object);
            }
        }
        if (!bySelection) {
            const core::Id selected = titles->selectedObject();
            // The index -1 leaves the button without a selected item.
            button->selectItemAtIndex(selected ? button->indexOfItemWithRepresentedObject(selected)
                                               : -1);
        }
    }
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SelectedTitleAspect);
        group && !displayGroupKeyForAspect(detail::SelectedTitleAspect).isNull()) {
        // Without a selected object there is nothing a choice could be written to, so the button
        // is cleared and disabled.
        if (const core::Id selected = group->selectedObject()) {
            button->selectItemWithTitle(detail::displayTextOfValue(
                selected->valueForKey(displayGroupKeyForAspect(detail::SelectedTitleAspect))));
            notifyControlCarrier();
            button->setEnabled(true);
        } else {
            button->selectItemAtIndex(-1);
            button->setEnabled(false);
        }
    }
    // Runs after the title binding, so with both bound this one has the last word on the shown
    // item and on whether the button is enabled.
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SelectedObjectAspect);
        group && !displayGroupKeyForAspect(detail::SelectedObjectAspect).isNull()) {
        if (const core::Id selected = group->selectedObject()) {
            button->selectItemAtIndex(button->indexOfItemWithRepresentedObject(
                selected->valueForKey(displayGroupKeyForAspect(detail::SelectedObjectAspect))));
            notifyControlCarrier();
            button->setEnabled(true);
        } else {
            button->selectItemAtIndex(-1);
            button->setEnabled(false);
        }
    }
}

void FBPopUpAssociation::popUpClicked(const core::Id &)
{
    ui::PopUpButton *button = popUp();
    if (!button)
        return;
    // Holds the association until the method returns, even if one of the writes leads to its
    // release.
    const core::Ref<FBPopUpAssociation> keep(this);
    // Items were added in the order of the displayed objects, so item 2 stands for displayed
    // object 2 and the index needs no conversion.
    const long chosen = button->indexOfSelectedItem();
    if (const core::Ref<FBDisplayGroup> titles = displayGroupForAspect(detail::TitlesAspect))
        writeSilencedFor(titles.get(), [&] { titles->selectObjectAtIndex(chosen); });
    // One of the two bindings is written, not both: selectedTitle goes first and selectedObject is
    // used when that one has no group or key.
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SelectedTitleAspect);
        group && !displayGroupKeyForAspect(detail::SelectedTitleAspect).isNull()) {
        writeSilencedFor(group.get(), [&] {
            group->setSelectedObjectValueForKey(
                core::str(button->titleOfSelectedItem()),
                displayGroupKeyForAspect(detail::SelectedTitleAspect));
        });
    } else if (const core::Ref<FBDisplayGroup> owner =
                   displayGroupForAspect(detail::SelectedObjectAspect);
               owner && !displayGroupKeyForAspect(detail::SelectedObjectAspect).isNull()) {
        const ui::MenuItem *item = button->selectedItem();
        // With no selected item a nil object is written.
        const core::Id object = item ? item->representedObject() : core::Id();
        writeSilencedFor(owner.get(), [&] {
            owner->setSelectedObjectValueForKey(
                object, displayGroupKeyForAspect(detail::SelectedObjectAspect));
        });
    }
    // Posted after the writes, so that receivers find the new values in the groups.
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBPopUpClickedNotification, core::Id(button));
    notifyControlCarrier();
}

void FBPopUpAssociation::notifyControlCarrier()
{
    notifyControlCarrierOf(popUp());
}

} // namespace panelore
