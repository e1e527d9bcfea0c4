/*
 * Builds the outline that the book tests drive and reads its state back as plain text. The
 * constructor connects a display group to an outline view through a counting association, whose
 * cell manager filters the children by chapter kind. Tests then look at the rows by title or as
 * indented strings, which reflect only what the outline currently shows. The destructor breaks the
 * connection before it closes the window.
 */
#include "OutlineFixture.h"

#include <interfacekit/associations/AssociationExtensions.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/lists/TableColumn.h>

#include <platform/dbclient/testing/LiveDatabase.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace associationtest {

// Read once and kept for the program's life; the leak checker is not to count what the
// model's entities and relationships hold of each other.
Ref<FBModel> booksModel()
{
    // A failed read is kept too: the null result is stored, and later calls return it without
    // trying again.
    static const Ref<FBModel> model = [] {
#ifdef __SANITIZE_ADDRESS__
        __lsan::ScopedDisabler disabler;
#endif
        auto read = FBModel::initWithPath(
            QStringLiteral(QUILLARY_SOURCE_DIR "/interfacekit/tests/data/Books.eomodeld"));
        if (read)
            read->setHostDatabasePortUsernamePasswordDatabasePassword(
                QStringLiteral("localhost"), livetest::DatabaseName, QString(),
                QStringLiteral("_SYSTEM"), QString(), QString());
        return read;
    }();
    return model;
}

Ref<core::Array> bookBinding()
{
    // One dictionary per depth, outermost first, so the position in the array decides the level it
    // describes.
    return core::Array::with({level("chapters.sortIndex", "title", "1", "1"),
                              level("chapter_sections.sortIndex", "section.string", "0", "1"),
                              level("subsections.sortIndex", "string", "0", "0")});
}

std::optional<Ref<core::Array>>
MatterHidingManager::displayChildrenForObject(const Ref<core::Array> &children, const Id &)
{
    // Counts each call, including those made while showMatter is on and nothing is filtered out.
    ++filters;
    std::vector<Id> shown;
    for (const Id &child : children->items()) {
        const auto item = core::cast<panelore::FBOutlineItem>(child);
        // Only a Chapter is asked for its kind; sections and subsections keep a null one, which
        // becomes 0 below and so stays visible.
        const Id kind = item->object()->entity()->name() == u"Chapter"
                            ? item->object()->valueForKey("kind")
                            : Id();
        const int k =
            core::cast<core::Number>(kind) ? core::cast<core::Number>(kind)->intValue() : 0;
        // With showMatter off, chapters of kinds 0, 1, 3 leave 0 and 3, in their original order.
        if (showMatter || (k != 1 && k != 2))
            shown.push_back(child);
    }
    return core::Array::with(std::move(shown));
}

BookOutline::BookOutline(const Ref<FBDisplayGroup> &group, const Ref<core::Array> &binding)
{
    outline = core::make<panelore::FBOutlineView>(core::Rect(10, 10, 380, 300));
    for (const char *identifier : {"marker", "title"}) {
        auto column = ui::TableColumn::initWithIdentifier(core::str(identifier));
        column->setTitle(QString::fromLatin1(identifier));
        column->setWidth(170);
        outline->addTableColumn(column);
    }
    outline->setOutlineTableColumn(outline->tableColumnWithIdentifier(core::str("title")));
    outline->setAllowsMultipleSelection(true);
    outline->perform("awakeFromNib");
    window = windowWith(outline, {400, 320});
    // Made by hand because association() casts to this counting subclass. The binding and the
    // manager are set before the connection is established.
    auto association = core::make<CountingOutlineAssociation>(outline);
    association->setBinding(binding);
    association->setOutlineCellManager(manager);
    association->bindAspectDisplayGroupKey("source", group, QString());
    association->establishConnection();
}

BookOutline::~BookOutline()
{
    if (auto *association = outline->association())
        association->breakConnection();
    window->close();
    endOfEvent();
}

QStringList BookOutline::rows() const
{
    QStringList out;
    for (long row = 0; row < outline->numberOfRows(); ++row) {
        const auto item = core::cast<panelore::FBOutlineItem>(outline->itemAtRow(row));
        // One space per level: "Intro" at level 2 gives two spaces and then "Intro".
        out << QString(int(outline->levelForRow(row)), u' ') + core::textOf(item->objectValue());
    }
    return out;
}

// The topmost match wins when titles repeat; a title not among the current rows gives -1.
long BookOutline::row(const QString &title) const
{
    for (long row = 0; row < outline->numberOfRows(); ++row)
        if (core::textOf(
                core::cast<panelore::FBOutlineItem>(outline->itemAtRow(row))->objectValue()) ==
            title)
            return row;
    return -1;
}

Ref<panelore::FBOutlineItem> BookOutline::item(const QString &title) const
{
    // The title must be showing, as row() passes its -1 straight on.
    return core::cast<panelore::FBOutlineItem>(outline->itemAtRow(row(title)));
}

} // namespace associationtest
