// The object list's fetch over a fixture of books, documents, folders and sections, driven
// through the fetch pane by typing and clicks.
#include <app/session/SessionController.h>
#include <app/testing/AppTesting.h>
#include <app/testing/SessionTesting.h>

#include <document/model/Book.h>
#include <document/model/Category.h>
#include <document/model/Chapter.h>
#include <document/model/Document.h>
#include <document/model/Folder.h>
#include <document/model/Section.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/observation/FBDisplayGroup.h>
#include <persistence/testing/ContextFixture.h>

#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

namespace {

using quillary::SessionController;

// Categories "Physics" and "Maths"; books C, A, B (A in both, B in Physics); documents 3,
// 1, 5, 2, 4 (1 in both, 2 in Physics) and one placed in a chapter of book C; "Folder X"
// (in both) and an untitled folder; below document 3 the sections the searches look for.
void makeFixture(keelstone::FBEditingContext &context)
{
    using documenttesting::insert;
    const auto physics = insert<tessaline::Category>(context, QStringLiteral("Category"));
    physics->setDenotation(QStringLiteral("Physics"));
    const auto maths = insert<tessaline::Category>(context, QStringLiteral("Category"));
    maths->setDenotation(QStringLiteral("Maths"));
    const auto file = [](const core::Ref<keelstone::FBObject> &object,
                         std::initializer_list<core::Ref<tessaline::Category>> categories) {
        for (const auto &category : categories)
            object->addObjectToBothSidesOfRelationshipWithKey(category,
                                                              QStringLiteral("categories"));
    };
    std::map<QString, core::Ref<tessaline::Book>> books;
    for (const char *title : {"Book C", "Book A", "Book B"}) {
        auto book = insert<tessaline::Book>(context, QStringLiteral("Book"));
        book->setTitle(QString::fromLatin1(title));
        books[QString::fromLatin1(title)] = book;
    }
    file(books[QStringLiteral("Book A")], {physics, maths});
    file(books[QStringLiteral("Book B")], {physics});
    std::map<QString, core::Ref<tessaline::Document>> documents;
    for (const char *title : {"Doc 3", "Doc 1", "Doc 5", "Doc 2", "Doc 4", "Chaptered"}) {
        auto document = insert<tessaline::Document>(context, QStringLiteral("Document"));
        document->takeValueForKeyPath(core::str(QString::fromLatin1(title)),
                                      QStringLiteral("title.text"));
        documents[QString::fromLatin1(title)] = document;
    }
    file(documents[QStringLiteral("Doc 1")], {physics, maths});
    file(documents[QStringLiteral("Doc 2")], {physics});
    const auto chapter = insert<tessaline::Chapter>(context, QStringLiteral("Chapter"));
    books[QStringLiteral("Book C")]->addObjectToBothSidesOfRelationshipWithKey(
        chapter, QStringLiteral("chapters"));
    documenttesting::addSectionToChapter(context, *chapter, *documents[QStringLiteral("Chaptered")],
                                         2);
    auto folder = insert<tessaline::Folder>(context, QStringLiteral("Folder"));
    folder->setTitle(QStringLiteral("Folder X"));
    file(folder, {physics, maths});
    (void)insert<tessaline::Folder>(context, QStringLiteral("Folder"));
    auto sections = core::MutableArray::with();
    for (const auto &[title, body] : std::initializer_list<std::pair<const char *, const char *>>{
             {"ALPHA beta notes", ""},
             {"Gamma", "first beta, then Alpha"},
             {"alpha only", "nothing more"},
             {"alpha and beta", ""},
             {"O'Neil", ""}})
        sections->addObject(documenttesting::insertSection(context, QString::fromLatin1(title),
                                                           QString::fromLatin1(body)));
    documents[QStringLiteral("Doc 3")]->appendSubsections(sections);
    context.saveChanges();
}

// What the object list shows, row by row.
QStringList listed(SessionController &session)
{
    QStringList rows;
    for (const core::Id &object : *session.displayGroup()->displayedObjects())
        rows << object->className() + QLatin1Char(' ') +
                    core::textOf(object->valueForKey(QStringLiteral("string")));
    return rows;
}

// Clicks the matrix's cell of the row.
void clickCell(ui::Matrix &matrix, long row, unsigned modifiers = 0)
{
    const core::Size cell = matrix.cellSize();
    const double y =
        double(row) * (cell.height + matrix.intercellSpacing().height) + cell.height / 2;
    ui::testing::click(&matrix, core::Point(12, y), modifiers);
}

void clickRow(ui::TableView &table, long row, unsigned modifiers = 0)
{
    const core::Rect rect = table.rectOfRow(row);
    ui::testing::click(
        &table, core::Point(rect.origin.x + 20, rect.origin.y + rect.size.height / 2), modifiers);
}

// Clicks the middle of the button.
void press(ui::Button &button)
{
    ui::testing::click(&button, {button.bounds().midX(), button.bounds().midY()});
}

// Types the search text and ends the editing with Return.
void search(SessionController &session, const QString &text)
{
    ui::Window *window = session.mainWin();
    window->makeFirstResponder(session.searchField.get());
    ui::testing::typeKey(window, Qt::Key_A, ui::CommandKeyMask);
    if (text.isEmpty())
        ui::testing::typeKey(window, Qt::Key_Backspace);
    else
        ui::testing::typeText(window, text);
    ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
    ui::testing::drainRunLoop();
}

} // namespace

TEST(Fetching, KindsSearchesAndCategories)
{
    apptesting::SessionWorld world;
    ASSERT_TRUE(world.ok());
    ui::testing::DelayScale quick(0.01);
    const core::Ref<SessionController> session = world.open();
    ASSERT_TRUE(session);
    {
        const auto context = world.systemContext();
        ASSERT_TRUE(context);
        makeFixture(*context);
        context->shutdown();
    }
    ASSERT_TRUE(apptesting::waitFor([&] { return session->mainWin()->isKeyWindow(); }));
    ASSERT_TRUE(
        apptesting::waitFor([&] { return session->drawer->state() == ui::DrawerOpenState; }));

    // The default switches: books, documents and titled folders, each kind by title; one
    // SELECT a kind, the documents' with the condition as written.
    {
        contexttest::StatementLog log;
        session->fetchItems(core::Id(session));
        EXPECT_EQ(listed(*session),
                  (QStringList{"Book Book A", "Book Book B", "Book Book C", "Document Doc 1",
                               "Document Doc 2", "Document Doc 3", "Document Doc 4",
                               "Document Doc 5", "Folder Folder X"}));
        EXPECT_EQ(log.count(QStringLiteral("SELECT")), 3)
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(
            log.starting({QStringLiteral("SELECT")})
                .filter(QStringLiteral(
                    R"(NOT (t0."SECTIONID" IN (SELECT "SECTIONID" FROM "CHAPTER_SECTIONS")))"))
                .size(),
            1);
    }
    ui::testing::drainRunLoop();
    ui::testing::snapshot(session->mainWin(), QStringLiteral("quillary_session_fetched"));

    // Searches: both words in the title or both in the body, any case; a lower-case "and" is
    // part of one term; the search turns books and folders off and their switches with them.
    struct Case
    {
        QString text;
        bool includeChapters;
        QStringList rows;
    };
    for (const Case &c : {
             Case{QStringLiteral("alpha AND beta"),
                  false,
                  {"Section ALPHA beta notes", "Section Gamma", "Section alpha and beta"}},
             Case{QStringLiteral("alpha and beta"), false, {"Section alpha and beta"}},
             Case{QStringLiteral("O'Neil"), false, {"Section O'Neil"}},
             Case{QStringLiteral("Chaptered"), false, {}},
             Case{QStringLiteral("Chaptered"), true, {"Document Chaptered"}},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        contexttest::StatementLog log;
        search(*session, c.text);
        EXPECT_FALSE(session->switchMatrix->isEnabled());
        EXPECT_FALSE(session->fetchBooks());
        EXPECT_TRUE(session->fetchDocuments());
        EXPECT_FALSE(session->fetchFolders());
        // Typing switched the chapter sections on; the case chooses.
        if (session->fetchHidden() != c.includeChapters)
            press(*session->includeBookDocumentsButton);
        ASSERT_EQ(session->fetchHidden(), c.includeChapters);
        // Searches compare as sets: the order of titles in mixed case is the server's.
        QStringList rows = listed(*session);
        rows.sort();
        QStringList expected = c.rows;
        expected.sort();
        EXPECT_EQ(rows, expected);
        if (c.text == QStringLiteral("O'Neil")) {
            EXPECT_FALSE(log.starting({QStringLiteral("SELECT")})
                             .filter(QStringLiteral("O''Neil"), Qt::CaseInsensitive)
                             .isEmpty());
        }
    }
    ui::testing::drainRunLoop();
    ui::testing::snapshot(session->mainWin(), QStringLiteral("quillary_session_search"));
    search(*session, QString());
    EXPECT_TRUE(session->switchMatrix->isEnabled());
    EXPECT_FALSE(session->fetchHidden());
    EXPECT_EQ(listed(*session), (QStringList{"Document Doc 1", "Document Doc 2", "Document Doc 3",
                                             "Document Doc 4", "Document Doc 5"}));

    // Chapter sections and every document: the empty conjunction.
    press(*session->includeBookDocumentsButton);
    ASSERT_TRUE(session->fetchHidden());
    EXPECT_EQ(listed(*session).size(), 6);
    press(*session->includeBookDocumentsButton);

    // Two categories: all of them, then any of them; books and folders switched back on.
    clickCell(*session->switchMatrix, 0);
    clickCell(*session->switchMatrix, 2);
    ASSERT_TRUE(session->fetchBooks() && session->fetchFolders());
    ui::TableView &categories = *session->categoryTableView;
    ASSERT_EQ(categories.numberOfRows(), 2);
    clickRow(categories, 0);
    clickRow(categories, 1, ui::CommandKeyMask);
    ASSERT_EQ(session->categoryDisplayGroup()->selectedObjects()->count(), 2);
    clickCell(*session->radioMatrix, 0);
    EXPECT_EQ(listed(*session), (QStringList{"Book Book A", "Document Doc 1", "Folder Folder X"}));
    clickCell(*session->radioMatrix, 1);
    EXPECT_EQ(listed(*session), (QStringList{"Book Book A", "Book Book B", "Document Doc 1",
                                             "Document Doc 2", "Folder Folder X"}));
    ui::testing::drainRunLoop();
    ui::testing::snapshot(session->mainWin(), QStringLiteral("quillary_session_categories"));
    session->shutdown();
}
