/*
 * Fills a combo box from the displayed objects of a "titles" group and keeps its choice in step
 * with the data. As data source it answers the row count and the row values; as observer it
 * reloads the list and selects the row that matches the model. A choice travels the other way:
 * closing the list schedules a write, which moves the titles selection and then stores either the
 * chosen title or the chosen object in another group. Those writes are silenced, so the box is not
 * refreshed by its own change. Rows are matched by position in the displayed objects, which both
 * directions must share.
 */
#include "FBComboAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/controls/ComboBox.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBComboAssociation, FBAssociation, "FBComboAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBComboAssociation::aspects()); });
    c.method("numberOfItemsInComboBox:", [](FBComboAssociation &a, const core::Id &box) {
        return (long long)a.numberOfItemsInComboBox(box);
    });
    c.method("comboBox:objectValueForItemAtIndex:",
             [](FBComboAssociation &a, const core::Id &box, long long index) {
                 return a.comboBoxObjectValueForItemAtIndex(box, long(index));
             });
    c.method("comboBoxWillDismiss:", &FBComboAssociation::comboBoxWillDismiss);
    c.method("mouseDownWithCommandAndControl", &FBComboAssociation::mouseDownWithCommandAndControl);
    c.method("notifyControlCarrier", &FBComboAssociation::notifyControlCarrier);
}

using keelstone::FBDisplayGroup;

namespace {

// The position of the object among the group's displayed objects; -1 when it is not there.
long indexOfDisplayed(const FBDisplayGroup *group, const core::Id &object)
{
    // The search goes by identity, so an equal but separate object is not found. The answer -1 is
    // what the callers pass on to leave the box without a selected item.
    return group && object ? long(group->displayedObjects()->indexOfObjectIdenticalTo(object)) : -1;
}

} // namespace

FBComboAssociation::~FBComboAssociation() = default;

core::Ref<core::Array> FBComboAssociation::aspects()
{
    static const core::Ref<core::Array> list =
        core::Array::with({core::str(detail::TitlesAspect), core::str(detail::SelectedTitleAspect),
                           core::str(detail::SelectedObjectAspect)});
    return list;
}

core::Ref<core::Array> FBComboAssociation::classAspects() const
{
    return aspects();
}

ui::ComboBox *FBComboAssociation::comboBox() const
{
    return dynamic_cast<ui::ComboBox *>(_displayObject.get());
}

void FBComboAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    attachAsTextDelegate();
    ui::ComboBox *box = comboBox();
    // Only a bound "titles" aspect supplies rows. Without it the box keeps its own item list and
    // the association merely follows the selection.
    if (box && displayGroupForAspect(detail::TitlesAspect)) {
        box->setUsesDataSource(true);
        box->setDataSource(this);
    }
}

void FBComboAssociation::breakConnection()
{
    // Asked for first, because the base call at the end may release the observer center's
    // reference, the last one, while this method is still running.
    keepUntilEndOfEvent();
    if (ui::ComboBox *box = comboBox()) {
        box->setDataSource(nullptr);
        box->setUsesDataSource(false);
        box->setDelegate(nullptr);
        box->setEnabled(true);
        box->setStringValue(QString());
    }
    FBAssociation::breakConnection();
}

long FBComboAssociation::numberOfItemsInComboBox(const core::Id &)
{
    const core::Ref<FBDisplayGroup> titles = displayGroupForAspect(detail::TitlesAspect);
    return titles ? long(titles->numberOfDisplayedObjects()) : 0;
}

core::Id FBComboAssociation::comboBoxObjectValueForItemAtIndex(const core::Id &, long index)
{
    const core::Ref<FBDisplayGroup> titles = displayGroupForAspect(detail::TitlesAspect);
    // The box may ask for a row of a list that has since become shorter. With three displayed
    // objects, index 3 answers nil instead of reading past the end.
    if (!titles || index < 0 || index >= titles->numberOfDisplayedObjects())
        return {};
    return titles->displayedObjects()->objectAtIndex(index)->valueForKey(
        displayGroupKeyForAspect(detail::TitlesAspect));
}

// Works in up to three steps: the titles group refills the list, then a bound selected title, then
// a bound selected object sets the item shown. If neither of the last two is bound, the titles
// group's own selection decides the item.
void FBComboAssociation::subjectChanged()
{
    ui::ComboBox *box = comboBox();
    if (!box || !isConnected())
        return;
    const core::Ref<FBDisplayGroup> titles = displayGroupForAspect(detail::TitlesAspect);
    const bool bySelection = displayGroupForAspect(detail::SelectedTitleAspect) != nullptr ||
                             displayGroupForAspect(detail::SelectedObjectAspect) != nullptr;
    if (titles) {
        // Reloading is needed only when the objects or their array changed. A change of selection
        // alone skips it and just moves the selected item below.
        if (refreshMaskForGroup(titles.get()) &
            (keelstone::DisplayGroupObjectChange | keelstone::DisplayGroupObjectArrayChange)) {
            box->reloadData();
            if (!bySelection) {
                box->setEnabled(true);
                if (const core::Id selected = titles->selectedObject()) {
                    box->selectItemAtIndex(indexOfDisplayed(titles.get(), selected));
                    notifyControlCarrier();
                }
            }
        }
        // Runs whatever the mask says, so a pure selection change is shown too. With A, B and C
        // displayed, a selected B gives row 1, and no selection gives -1, which clears the box.
        if (!bySelection)
            box->selectItemAtIndex(indexOfDisplayed(titles.get(), titles->selectedObject()));
    }
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SelectedTitleAspect);
        group && !displayGroupKeyForAspect(detail::SelectedTitleAspect).isNull()) {
        // The selected object's value is turned into text before the search, with the null marker
        // as the empty text.
        if (const core::Id selected = group->selectedObject()) {
            box->selectItemWithObjectValue(core::str(detail::displayTextOfValue(
                selected->valueForKey(displayGroupKeyForAspect(detail::SelectedTitleAspect)))));
            notifyControlCarrier();
            box->setEnabled(true);
        } else {
            // Without a selected object there is nothing a choice could be written to, so the box
            // is cleared and disabled until one is selected.
            box->selectItemAtIndex(-1);
            box->setEnabled(false);
        }
    }
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SelectedObjectAspect);
        group && !displayGroupKeyForAspect(detail::SelectedObjectAspect).isNull()) {
        if (const core::Id selected = group->selectedObject()) {
            // Here the key leads to an object and not to a title, so it is looked up among the
            // displayed titles objects. If it is the third of them, row 2 is selected; a nil value
            // or an unbound titles group gives -1.
            box->selectItemAtIndex(indexOfDisplayed(
                titles.get(),
                selected->valueForKey(displayGroupKeyForAspect(detail::SelectedObjectAspect))));
            notifyControlCarrier();
            box->setEnabled(true);
        } else {
            box->selectItemAtIndex(-1);
            box->setEnabled(false);
        }
    }
}

// The delayed block can use the plain pointer because the pending perform holds the association.
// The connection may still be broken in the meantime, which writeChoice checks for itself.
void FBComboAssociation::comboBoxWillDismiss(const core::Id &)
{
    // The list closes before the combo box takes the item chosen in it.
    core::RunLoop::currentRunLoop()->performAfterDelay(core::Id(this), 0.0,
                                                       [this] { writeChoice(); });
}

void FBComboAssociation::writeChoice()
{
    ui::ComboBox *box = comboBox();
    if (!box || !isConnected())
        return;
    // Read once before the first write, so the titles selection and the stored object come from
    // the same row even if a write stirs other observers.
    const long chosen = box->indexOfSelectedItem();
    const core::Ref<FBDisplayGroup> titles = displayGroupForAspect(detail::TitlesAspect);
    if (titles)
        writeSilencedFor(titles.get(), [&] { titles->selectObjectAtIndex(chosen); });
    // A selected title with a key takes precedence, and the selected object is written only when
    // that is not bound. The title branch stores the value shown in the box.
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SelectedTitleAspect);
        group && !displayGroupKeyForAspect(detail::SelectedTitleAspect).isNull()) {
        writeSilencedFor(group.get(), [&] {
            group->setSelectedObjectValueForKey(
                box->objectValueOfSelectedItem(),
                displayGroupKeyForAspect(detail::SelectedTitleAspect));
        });
    } else if (const core::Ref<FBDisplayGroup> owner =
                   displayGroupForAspect(detail::SelectedObjectAspect);
               owner && !displayGroupKeyForAspect(detail::SelectedObjectAspect).isNull() &&
               titles && chosen >= 0 && chosen < titles->numberOfDisplayedObjects()) {
        // The row is turned back into the object behind it, so the owner receives a reference to
        // that object and not its title.
        const core::Id object = titles->displayedObjects()->objectAtIndex(chosen);
        writeSilencedFor(owner.get(), [&] {
            owner->setSelectedObjectValueForKey(
                object, displayGroupKeyForAspect(detail::SelectedObjectAspect));
        });
    }
    // Both announcements come after the writes, so whoever receives them reads the new choice from
    // the groups.
    notifyControlCarrier();
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBComboClickedNotification, core::Id(box));
}

// Empties the choice: the titles selection is cleared and nil is written through the bound title
// or object key, by the same precedence as in writeChoice.
void FBComboAssociation::mouseDownWithCommandAndControl()
{
    ui::ComboBox *box = comboBox();
    if (!box)
        return;
    // The writes below may lead to a disconnection, and the association is still needed for the
    // refresh at the end.
    const core::Ref<FBComboAssociation> keep(this);
    const core::Ref<FBDisplayGroup> titles = displayGroupForAspect(detail::TitlesAspect);
    if (titles)
        writeSilencedFor(titles.get(), [&] { titles->clearSelection(); });
    if (const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::SelectedTitleAspect);
        group && !displayGroupKeyForAspect(detail::SelectedTitleAspect).isNull()) {
        writeSilencedFor(group.get(), [&] {
            group->setSelectedObjectValueForKey(
                nullptr, displayGroupKeyForAspect(detail::SelectedTitleAspect));
        });
    } else if (const core::Ref<FBDisplayGroup> owner =
                   displayGroupForAspect(detail::SelectedObjectAspect);
               owner && !displayGroupKeyForAspect(detail::SelectedObjectAspect).isNull() &&
               titles && box->indexOfSelectedItem() >= 0 &&
               box->indexOfSelectedItem() < titles->numberOfDisplayedObjects()) {
        writeSilencedFor(owner.get(), [&] {
            owner->setSelectedObjectValueForKey(
                nullptr, displayGroupKeyForAspect(detail::SelectedObjectAspect));
        });
    }
    // The silenced writes did not refresh the box, so it is brought up to date here by hand.
    subjectChanged();
}

void FBComboAssociation::notifyControlCarrier()
{
    notifyControlCarrierOf(comboBox());
}

} // namespace panelore
