// The object list's fetch: the kinds switched on, the category restriction, and the search
// for sections whose title or body holds every term.
#include "SessionController.h"

#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/model/FBEntity.h>
#include <persistence/observation/FBDatabaseDataSource.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyArrayQualifier.h>
#include <persistence/qualifiers/FBKeyIsNotNullQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/qualifiers/FBOrQualifier.h>
#include <persistence/qualifiers/FBSQLQualifier.h>

#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/events/Notification.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace quillary {

namespace {

// Switch tags of the kinds.
constexpr long booksTag = 0;
// The tags equal the row numbers that buildSession gives the switches, in the order books,
// documents, folders. Reordering the rows there without changing these would switch the wrong
// kind.
constexpr long documentsTag = 1;
constexpr long foldersTag = 2;

// Matched exactly, capitals and both spaces included: "tea AND milk" gives the terms "tea" and
// "milk", while "tea and milk" stays a single term.
const QString termSeparator = QStringLiteral(" AND ");

// A missing matrix or cell counts as off, so that kind is simply not fetched.
bool switchIsOn(const ui::Matrix *matrix, long tag)
{
    const ui::ButtonCell *cell = matrix ? matrix->cellWithTag(tag) : nullptr;
    return cell && cell->state() > 0;
}

void setSwitch(ui::Matrix *matrix, long tag, bool on)
{
    if (ui::ButtonCell *cell = matrix ? matrix->cellWithTag(tag) : nullptr)
        cell->setState(on ? 1 : 0);
}

core::Ref<core::Array> byKey(const char *key)
{
    return core::Array::with(
        {core::Id(keelstone::FBSortOrdering::sortOrderingWithKey(QLatin1String(key), true))});
}

// Leaves out objects whose title is null. Only the folder fetch uses it.
core::Ref<keelstone::FBQualifier> titled()
{
    return keelstone::FBKeyIsNotNullQualifier::qualifierWithKey(QStringLiteral("title"));
}

// Every term, as a value of a case-insensitive pattern, matches the key.
core::Ref<keelstone::FBQualifier> allTermsMatch(const QStringList &terms, const QString &key)
{
    // Each term is wrapped in asterisks, so "tea" becomes "*tea*" and is found anywhere in the
    // text.
    std::vector<core::Ref<keelstone::FBQualifier>> matches;
    for (const QString &term : terms)
        matches.push_back(
            keelstone::FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueCasesensitive(
                key, core::Selector("isLike:"),
                core::str(QLatin1Char('*') + term + QLatin1Char('*')), false));
    return core::make<keelstone::FBAndQualifier>(matches);
}

} // namespace

// Leaves out sections that belong to a chapter. The raw SQL names the table alias t0, so it fits
// only a fetch whose main table has that alias and a SECTIONID column; both the section search and
// the document fetch use it.
core::Ref<keelstone::FBSQLQualifier> SessionController::notInChapterQualifier()
{
    return keelstone::FBSQLQualifier::qualifierWithSQL(
        QStringLiteral(R"(NOT (t0."SECTIONID" IN (SELECT "SECTIONID" FROM "CHAPTER_SECTIONS")))"));
}

bool SessionController::fetchBooks() const
{
    return switchIsOn(switchMatrix.get(), booksTag);
}

bool SessionController::fetchDocuments() const
{
    return switchIsOn(switchMatrix.get(), documentsTag);
}

bool SessionController::fetchFolders() const
{
    return switchIsOn(switchMatrix.get(), foldersTag);
}

bool SessionController::fetchHidden() const
{
    return includeBookDocumentsButton && includeBookDocumentsButton->state() > 0;
}

// Action of the fetch pane's controls, also run by a double click on a category. It turns the
// selected categories into qualifiers and then fetches. Tag 0, or no radio matrix at all, means
// that an object must have all of the selected categories.
void SessionController::fetchItems(const core::Id &)
{
    const core::Ref<core::Array> selected =
        _categoryDisplayGroup ? _categoryDisplayGroup->selectedObjects() : core::Ref<core::Array>();
    const ui::ButtonCell *combine = radioMatrix ? radioMatrix->selectedCell() : nullptr;
    const bool all = !combine || combine->tag() == 0;
    const core::Ref<keelstone::FBQualifier> categories =
        keelstone::FBKeyArrayQualifier::qualifierWithKeyAndArray(QStringLiteral("categories"), all,
                                                                 selected);
    // The qualifiers stay in members, so a fetch started from the search field reuses the
    // categories of the last such action and does not read the selection again.
    _bookQualifier = categories;
    _documentQualifier = categories;
    _folderQualifier =
        keelstone::FBAndQualifier::qualifierWithQualifierArray({titled(), categories});
    fetchItems();
}

// Prepares the switches while the user types but fetches nothing; that waits until editing ends.
// Searching runs in the documents branch of fetchItems, so the documents switch is forced on and
// the other two off. Chapter sections are included as well. Emptying the field unlocks the matrix
// but leaves the kind switches as the search set them.
void SessionController::controlTextDidChange(const core::Ref<core::Notification> &notification)
{
    if (!searchField || notification->object().get() != searchField.get())
        return;
    const bool searching = !searchField->stringValue().isEmpty();
    if (includeBookDocumentsButton)
        includeBookDocumentsButton->setState(searching ? 1 : 0);
    if (!switchMatrix)
        return;
    if (searching) {
        setSwitch(switchMatrix.get(), booksTag, false);
        setSwitch(switchMatrix.get(), documentsTag, true);
        setSwitch(switchMatrix.get(), foldersTag, false);
    }
    // Locked during a search, so the user cannot turn off the one kind the search depends on.
    switchMatrix->setEnabled(!searching);
}

void SessionController::controlTextDidEndEditing(const core::Ref<core::Notification> &notification)
{
    if (searchField && notification->object().get() == searchField.get())
        fetchItems();
}

// Builds one fetch specification for each kind switched on, joins them into a union and runs it
// through the display group. It needs a database data source; with any other source, or none, the
// list stays as it is.
void SessionController::fetchItems()
{
    auto *source =
        _displayGroup
            ? dynamic_cast<keelstone::FBDatabaseDataSource *>(_displayGroup->dataSource().get())
            : nullptr;
    if (!source)
        return;
    // Before the first category fetch no folder qualifier exists, and untitled folders must be
    // left out from the start. The book and document qualifiers may stay empty.
    if (!_folderQualifier)
        _folderQualifier = titled();
    auto fetchRequests = core::MutableArray::with();
    if (fetchBooks())
        fetchRequests->addObject(
            keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                QStringLiteral("Book"), _bookQualifier, byKey("title")));
    if (fetchDocuments()) {
        const QString text = searchField ? searchField->stringValue() : QString();
        // A search lists sections instead of documents and ignores the category qualifiers. All
        // terms must occur in the same text: for "tea AND milk", a section with "tea" only in its
        // title and "milk" only in its body is not found.
        if (!text.isEmpty()) {
            // The text reaches the database only as values of the patterns.
            const QStringList terms = text.split(termSeparator);
            core::Ref<keelstone::FBQualifier> qualifier =
                core::make<keelstone::FBOrQualifier>(std::vector<core::Ref<keelstone::FBQualifier>>{
                    allTermsMatch(terms, QStringLiteral("title.text")),
                    allTermsMatch(terms, QStringLiteral("body.text"))});
            if (!fetchHidden())
                qualifier = core::make<keelstone::FBAndQualifier>(
                    std::vector<core::Ref<keelstone::FBQualifier>>{qualifier,
                                                                   notInChapterQualifier()});
            // The sections themselves are listed: a detail key would make the fetch answer
            // their documents instead. A section reaches its document when it is presented.
            fetchRequests->addObject(
                keelstone::FBFetchSpecification::
                    fetchSpecificationWithEntityNameQualifierSortOrderings(
                        QStringLiteral("Section"), qualifier, byKey("title.text")));
        } else {
            std::vector<core::Ref<keelstone::FBQualifier>> parts;
            // The chapter restriction and the categories are both optional. With chapter sections
            // included and no category fetch so far, the list of parts is empty.
            if (!fetchHidden())
                parts.emplace_back(notInChapterQualifier());
            if (_documentQualifier)
                parts.push_back(_documentQualifier);
            fetchRequests->addObject(
                keelstone::FBFetchSpecification::
                    fetchSpecificationWithEntityNameQualifierSortOrderings(
                        QStringLiteral("Document"), core::make<keelstone::FBAndQualifier>(parts),
                        byKey("title.text")));
        }
    }
    if (fetchFolders())
        fetchRequests->addObject(
            keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                QStringLiteral("Folder"), _folderQualifier, byKey("title")));
    // Set even when every kind is off: the empty union replaces the previous specification, which
    // would otherwise be fetched again.
    source->setFetchSpecification(
        keelstone::FBUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(
            fetchRequests));
    _displayGroup->fetch();
    // Comes after the fetch, so that the inspector is activated against the new rows.
    activateInspector();
}

} // namespace quillary
