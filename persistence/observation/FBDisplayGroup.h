#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBDelayedObserver.h"

#include <persistence/context/FBEditingContextEditor.h>

#include <QString>

namespace core {
class Notification;
}

namespace keelstone {

class FBDataSource;
class FBEditingContext;
class FBGlobalID;
class FBObject;
class FBQualifier;

// Posted after each change of a display group's selection, with the group as object.
inline const QString FBDisplayGroupSelectionDidChangeNotification =
    QStringLiteral("FBDisplayGroupSelectionDidChangeNotification");

// Told of each new selection of the display groups it is the delegate of, through
// "FBDisplayGroupSelectionDidChangeNotification" (object: the group), while the selection
// change runs. A delegate that is not an FBDisplayGroupDelegate hears nothing.
class KEELSTONE_EXPORT FBDisplayGroupDelegate
{
public:
    virtual ~FBDisplayGroupDelegate();
    virtual void
    displayGroupDidChangeSelection(const core::Ref<core::Notification> &notification) = 0;
};

// The controller between an editing context and the interface. It holds all objects of its
// data source (allObjects), derives the displayed objects from them (sorted by its sort
// orderings, filtered by its in-memory qualifier) and keeps a selection: positions in the
// displayed objects, in the order given, duplicates kept. The selected object is the one at
// the last position. Positions never point past the end of the displayed objects.
//
// Every change is announced to the group's observers through FBObserverCenter, before and
// after: 1 for a selection change, 5 when the displayed list changes, 2 for a value set
// through the group or a passed-on change of a held object. Observers may veto a selection
// change (FBObserving::shouldDisplayGroupChangeSelection); detail groups observe their
// parent and refetch once per burst of its changes (subjectChanged).
//
// The group registers as an editor of its data source's editing context: the context tells
// it of every deletion and, when it shuts down, makes it drop the data source (the context
// holds its editors until then; the group holds its data source, delegate, orderings and
// qualifier). It refetches or empties itself when the context posts
// "FBInvalidatedAllObjectsInStoreNotification".
// Inserts and deletions go through the data source, after the privilege checks (Keelstone's
// messages 3 and 1). Selection requests never raise: bad positions and vetoes answer NO.
class KEELSTONE_EXPORT FBDisplayGroup : public FBDelayedObserver, public FBEditingContextEditor
{
    CORE_OBJECT(FBDisplayGroup)
public:
    FBDisplayGroup();
    ~FBDisplayGroup() override;

    // A group over a new database data source of the entity; nil when the context's model
    // has no such entity.
    [[nodiscard]] static core::Ref<FBDisplayGroup> createDisplayGroupForEntityNamedEditingContext(
        const QString &entityName, const core::Ref<FBEditingContext> &editingContext);
    // A group over the parent's detail data source of the key, registered as an observer of
    // the parent (the observer center then holds it: remove it there before letting it go);
    // nil when the parent has no data source.
    [[nodiscard]] static core::Ref<FBDisplayGroup>
    createDisplayGroupForParentDisplayGroupDetailKey(const core::Ref<FBDisplayGroup> &parent,
                                                     const QString &detailKey);

    // Set-up.
    // Leaves the old data source's context (as its editor and its invalidation listener)
    // and joins the new one's; the objects held are not touched.
    void setDataSource(const core::Ref<FBDataSource> &dataSource);
    [[nodiscard]] const core::Ref<FBDataSource> &dataSource() const { return _dataSource; }
    // A new database data source without entity: the caller gives it a fetch specification.
    void
    createDatabaseDataSourceWithEditingContext(const core::Ref<FBEditingContext> &editingContext);
    void setDelegate(const core::Id &delegate);
    [[nodiscard]] const core::Id &delegate() const { return _delegate; }
    // Takes effect at the next updateDisplayedObjects; never sent to the database.
    void setQualifier(const core::Ref<FBQualifier> &qualifier);
    [[nodiscard]] const core::Ref<FBQualifier> &qualifier() const { return _qualifier; }
    // Take effect at the next fetch or updateDisplayedObjects.
    void setSortOrderings(const core::Ref<core::Array> &sortOrderings);
    [[nodiscard]] const core::Ref<core::Array> &sortOrderings() const { return _sortOrderings; }
    void setFetchOnLoad(bool fetchOnLoad) { _fetchOnLoad = fetchOnLoad; }
    [[nodiscard]] bool fetchOnLoad() const { return _fetchOnLoad; }
    // Follow "FBObjectDidChangeNotification" of each held object (from the next contents on).
    void setObserveObjects(bool observeObjects) { _observeObjects = observeObjects; }
    [[nodiscard]] bool observeObjects() const { return _observeObjects; }
    void setAutoSelect(bool autoSelect) { _autoSelect = autoSelect; }
    [[nodiscard]] bool autoSelect() const { return _autoSelect; }
    QString description() const override;

    // Contents.
    void fetch();
    // nil empties the group.
    void setObjectArray(const core::Ref<core::Array> &objects);
    void updateDisplayedObjects();
    [[nodiscard]] const core::Ref<core::MutableArray> &allObjects() const { return _objects; }
    [[nodiscard]] const core::Ref<core::MutableArray> &displayedObjects() const
    {
        return _displayedObjects;
    }
    [[nodiscard]] qsizetype numberOfDisplayedObjects() const;
    // Raises "Invalid parameter not satisfying: index < [_displayedObjects count]" past the
    // end.
    [[nodiscard]] core::Id displayedObjectAtIndex(qsizetype index) const;

    // Selection.
    // Integer numbers. The current selection answers YES without asking anyone; otherwise
    // the observers are asked first, then a position below -1 or past the end answers NO;
    // a -1 met before any bad position clears the selection.
    bool setSelectionIndexes(const core::Ref<core::Array> &indexes);
    [[nodiscard]] core::Ref<core::Array> selectionIndexes() const;
    // -1 when nothing is selected.
    [[nodiscard]] qsizetype selectedIndex() const;
    void setSelectedIndex(qsizetype index);
    bool selectObjectAtIndex(qsizetype index);
    bool clearSelection();
    // The object's first displayed position; an object not displayed clears the selection.
    bool selectObject(const core::Id &object);
    // Displayed ones among the objects, at their first positions.
    bool selectObjects(const core::Ref<core::Array> &objects);
    bool selectObjectWithGlobalID(const core::Ref<FBGlobalID> &globalID);
    // At the end (or the start) the request is refused and the selection stays.
    bool selectNext();
    bool selectPrevious();
    [[nodiscard]] core::Id selectedObject() const;
    [[nodiscard]] core::Ref<core::Array> selectedObjects() const;
    [[nodiscard]] qsizetype numberOfSelectedObjects() const;
    // The observers' veto: the first NO decides.
    [[nodiscard]] bool shouldChangeSelection();
    // Drops positions past the end; announces nothing.
    void validateSelection();
    void postSelectionDidChangeNotification();

    // Values of the selected object. Setting answers YES when the selected object holds the
    // value afterwards (also when it held it already: then nothing is announced), NO
    // without a selected object or when the object refused the value.
    [[nodiscard]] core::Id selectedObjectValueForKey(const QString &key) const;
    bool setSelectedObjectValueForKey(const core::Id &value, const QString &key);

    // Insertion (FBDisplayGroup_Editing.cpp). A new object is selected once it is displayed.
    void insert();
    void insertObjectAtIndex(qsizetype index);
    // Nothing for nil.
    void insertObject(const core::Ref<FBObject> &object);
    // A position past the end appends.
    void insertObject_atIndex(const core::Ref<FBObject> &object, qsizetype index);
    void insertObjects(const core::Ref<core::Array> &objects);
    [[nodiscard]] bool isInsertEnabled() const;
    bool checkInsertPrivilege();

    // Deletion.
    void delete_();
    void deleteSelection();
    // Raises "Invalid parameter not satisfying: index < [_displayedObjects count]" past the
    // end (after the veto was asked).
    void deleteDisplayedObjectAtIndex(qsizetype index);
    [[nodiscard]] bool isDeleteEnabled();
    bool checkDeletePrivilege();
    bool checkDeletePrivilegeForObjects(const core::Ref<core::Array> &objects);

    // Reactions, called by others.
    void contextDidInvalidateChanges(const core::Ref<core::Notification> &notification);
    void editingContextDidDeleteObject(FBEditingContext &context,
                                       const core::Ref<FBObject> &object) override;
    void releaseEditingContext() override;
    void editingContextWillRemoveUnsavedObjects(const core::Ref<core::Array> &objects);
    // A held object changed: passed on as the group's own "FBObjectDidChangeNotification"
    // (user info "object" and the object's own entries) and a mask-2 announcement.
    void objectDidChange(const core::Ref<core::Notification> &notification);
    using FBDelayedObserver::objectDidChange;
    // A detail group refetches for the parent's selected object.
    void subjectChanged() override;

private:
    // A will-change now and its did-change when the scope ends, also by an exception.
    class Announcement;

    void startObserving(const core::Ref<core::Array> &objects);
    void stopObserving(const core::Ref<core::Array> &objects);
    [[nodiscard]] FBEditingContext *dataSourceContext() const;
    // From all objects and the displayed ones.
    void removeObject(const core::Id &object);

    core::Ref<FBDataSource> _dataSource;
    core::Ref<core::MutableArray> _objects;
    core::Ref<core::MutableArray> _displayedObjects;
    core::Ref<core::Array> _sortOrderings;
    core::Ref<core::MutableArray> _selectionIndexes;
    core::Ref<FBQualifier> _qualifier;
    core::Id _delegate;
    bool _fetchOnLoad = true;
    bool _observeObjects = false;
    bool _autoSelect = true;
};

} // namespace keelstone
