#pragma once

// Books for the outline tests: the model folder "Books.eomodeld" of the tests' data (book,
// chapters, join rows to sections, subsections), an outline view in a window bound to a
// group whose selected object is the book, and a cell manager that hides front and back
// matter.
#include "AssociationFixture.h"

#include <interfacekit/associations/FBOutlineViewAssociation.h>
#include <interfacekit/associations/OutlineCellManagerProtocol.h>
#include <interfacekit/views/FBOutlineView.h>

#include <platform/core/values/Dictionary.h>

namespace associationtest {

// The model folder; a new model each time, on the program's database.
Ref<FBModel> booksModel();

// The book window's binding: chapters (titles editable, receptive), sections through join
// rows (receptive), subsections.
Ref<core::Array> bookBinding();

inline Ref<core::Dictionary> level(const QString &sortKey, const QString &valueKey,
                                   const QString &editable, const QString &receptive)
{
    return core::Dictionary::with({{"sortKey", core::str(sortKey)},
                                   {"valueKey", core::str(valueKey)},
                                   {"targetEditable", core::str(editable)},
                                   {"targetReceptive", core::str(receptive)}});
}

// Hides chapters of kinds 1 and 2 (front and back matter) unless told to show them, and
// counts its questions.
class MatterHidingManager : public core::Object, public panelore::OutlineCellManagerProtocol
{
public:
    void outlineViewWillDisplayCellForTableColumnObject(ui::OutlineView *, ui::Cell *,
                                                        ui::TableColumn *, const Id &) override
    {
        ++displays;
    }
    std::optional<Ref<core::Array>> displayChildrenForObject(const Ref<core::Array> &children,
                                                             const Id &object) override;
    int displays = 0;
    int filters = 0;
    bool showMatter = false;
};

// Records the titles of the items it reloads.
class CountingOutlineAssociation : public panelore::FBOutlineViewAssociation
{
public:
    using FBOutlineViewAssociation::FBOutlineViewAssociation;
    void reloadItem(panelore::FBOutlineItem *item) override
    {
        if (item)
            reloaded << core::textOf(item->objectValue());
        FBOutlineViewAssociation::reloadItem(item);
    }
    QStringList reloaded;
};

// An outline with two columns, the second its outline column, in a window; awoken as the
// interface loader would, then bound.
struct BookOutline
{
    explicit BookOutline(const Ref<FBDisplayGroup> &group,
                         const Ref<core::Array> &binding = bookBinding());
    ~BookOutline();
    BookOutline(const BookOutline &) = delete;
    BookOutline &operator=(const BookOutline &) = delete;

    [[nodiscard]] CountingOutlineAssociation *association() const
    {
        return dynamic_cast<CountingOutlineAssociation *>(outline->association());
    }
    // The rows, indented by level.
    [[nodiscard]] QStringList rows() const;
    // The row's item.
    [[nodiscard]] Ref<panelore::FBOutlineItem> item(const QString &title) const;
    [[nodiscard]] long row(const QString &title) const;

    Ref<panelore::FBOutlineView> outline;
    Ref<ui::Window> window;
    Ref<MatterHidingManager> manager = core::make<MatterHidingManager>();
};

} // namespace associationtest
