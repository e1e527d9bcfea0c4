// The filter and document-class pages, offscreen: alone in a window, driven through the
// preference-page protocol and real clicks and keys, and in the kit's preferences window.
#include <document/preferences/DocumentClassPreferencesPageController.h>
#include <document/preferences/FilterPreferencesPageController.h>
#include <document/preferences/ListFactoryValues.h>
#include <document/settings/FBUserDefaults.h>

#include <interfacekit/base/Panelore.h>
#include <interfacekit/panels/PreferencesController.h>
#include <persistence/foundation/Keelstone.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Box.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace preferencepages {

using core::Ref;
using tessaline::DocumentClassPreferencesPageController;
using tessaline::FBUserDefaults;
using tessaline::FilterPreferencesPageController;

// GoogleTest takes ownership of the object and calls SetUp once, before the first test and after
// static initialization. That makes it the place for library start-up that all the tests in this
// program share.
class LibrariesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        keelstone::Keelstone::initialize_Keelstone();
        panelore::Panelore::initialize_Panelore();
    }
};

::testing::Environment *const librariesEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibrariesEnvironment);

// Expected titles come from the library's own string table, so the tests hold in whatever language
// the run picks.
QString localized(const char *key)
{
    return core::Bundle::bundleForLibrary("Tessaline")
        ->localizedStringForKeyValueTable(QString::fromUtf8(key), {}, {});
}

// A null path or a negative kind leaves that key out, so incomplete entries can be built too. The
// result of copy() is not a mutable dictionary, and the filter test relies on this to see which
// entries the page has replaced by mutable ones.
core::Id entry(const char *name, const QString &path, int kind)
{
    auto d = core::MutableDictionary::with({{"name", core::str(QString::fromUtf8(name))}});
    if (!path.isNull())
        d->setObjectForKey(core::str(path), QStringLiteral("path"));
    if (kind >= 0)
        d->setObjectForKey(core::Number::withInt(kind), QStringLiteral("kind"));
    return d->copy();
}

// `row` must be inside the list. An item that is not a dictionary comes back as null.
core::Ref<core::Dictionary> at(core::Array *list, long row)
{
    return core::cast<core::Dictionary>(list->objectAtIndex(row));
}

// A missing key gives a null text, which Qt compares as equal to "". A test that cares whether the
// key exists asks the dictionary itself.
QString text(const core::Dictionary *d, const char *key)
{
    const core::Id value = d->objectForKey(key);
    return value ? value->description() : QString();
}

// The kind as a number; the settings file gives numbers back as text.
int kindOf(const core::Dictionary *d)
{
    // Tries a number first, then a text such as "1", and gives -1 when neither is there, so a
    // missing kind is not mistaken for kind 0.
    const core::Id kind = d->objectForKey("kind");
    if (const auto number = core::cast<core::Number>(kind))
        return number->intValue();
    const auto string = core::cast<core::String>(kind);
    return string ? string->intValue() : -1;
}

// Entries equal by their texts (the settings file gives numbers back as text).
bool sameEntries(const core::Array *a, const core::Array *b)
{
    // Flattens each entry to four texts in a fixed order, with "-" for a missing key, so that
    // entries stay aligned. A filter "PDF" of kind 1 becomes PDF, its path, "-", "1", whether the
    // 1 was a number or a text. A different count of entries shows as a different length.
    const auto texts = [](const core::Array *list) {
        QStringList out;
        for (const core::Id &item : list->items()) {
            const auto d = core::cast<core::Dictionary>(item);
            for (const char *key : {"name", "path", "preamble", "kind"})
                out << (d->objectForKey(key) ? d->objectForKey(key)->description() : "-");
        }
        return out;
    };
    // Two null lists are not equal here, so a setting missing from the file fails the comparison
    // instead of passing it.
    return a && b && texts(a) == texts(b);
}

// The setting as the settings file holds it, read by a second reader.
core::Id stored(const QString &key)
{
    // A new object on the same domain does not share the values that the standard object holds in
    // memory. It finds a change once that has been written out, which is why one test synchronizes
    // before it calls this.
    auto reader =
        core::make<core::UserDefaults>(core::UserDefaults::standardUserDefaults()->domain());
    return reader->objectForKey(key);
}

// Searches depth first and returns the first button whose title matches exactly. The view tree
// keeps owning the button, so the pointer is good while the page lives.
ui::Button *buttonTitled(ui::View *view, const QString &title)
{
    if (!view)
        return nullptr;
    const auto subviews = view->subviews();
    for (const core::Id &item : subviews->items()) {
        const auto sub = core::cast<ui::View>(item);
        if (auto button = core::cast<ui::Button>(sub); button && button->title() == title)
            return button.get();
        // A button with another title is searched as well, like any other view.
        if (ui::Button *found = buttonTitled(sub.get(), title))
            return found;
    }
    return nullptr;
}

// Goes through a real click, so the selection changes and its notifications arrive as they do for
// a user.
void clickRow(ui::TableView *table, long row)
{
    const core::Rect r = table->rectOfRow(row);
    ui::testing::click(table, {r.midX(), r.midY()});
}

void clickCell(ui::Matrix *matrix, long row)
{
    // The rows repeat at the cell height plus the spacing. With cells 18 high and a spacing of 2,
    // row 1 is clicked at 1 * 20 + 9 = 29, the middle of the second cell. The matrix is taken to
    // have a single column, hence the fixed x of 10.
    const double h = matrix->cellSize().height + matrix->intercellSpacing().height;
    ui::testing::click(matrix, {10, row * h + matrix->cellSize().height / 2});
}

void clickButton(ui::Button *button)
{
    // A button that was not found ends this helper before it is used; the calling test goes on
    // with its next line.
    ASSERT_TRUE(button);
    ui::testing::click(button, {button->bounds().midX(), button->bounds().midY()});
}

// Both variants have the same contents, so the execute right is the sole difference the page can
// act on. EXPECT is used because ASSERT does not compile in a function that returns a value.
QString writeProgram(const QTemporaryDir &dir, const char *name, bool executable)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(executable ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                   : QFileDevice::ReadOwner);
    return path;
}

// A page alone in a key window, its setting set first.
template <class Page> struct PageWindow
{
    explicit PageWindow(const QString &key, const Ref<core::Array> &setting)
    {
        // The setting must be in place before the page loads it in preferencesDidBecomeKey below.
        FBUserDefaults::standardUserDefaults()->setObjectForKey(setting, key);
        page = Page::controller();
        // The window's content gets the size of the page, so no control lies outside it and every
        // one can be clicked.
        const core::Rect frame = page->pageView()->frame();
        window = core::make<ui::Window>(core::Rect(100, 100, frame.width(), frame.height()),
                                        ui::TitledWindowMask);
        window->contentView()->addSubview(core::Ref<ui::View>(page->pageView()));
        // Typed keys go to the key window, so the window has to be key before a test types.
        window->makeKeyAndOrderFront(nullptr);
        // Called by hand, because no preferences window is there to pass the event on to the page.
        page->preferencesDidBecomeKey();
    }
    // Takes the window off the screen without telling the page that it resigned, so edits reach
    // the setting only in a test that calls preferencesDidResignKey itself.
    ~PageWindow() { window->orderOut(nullptr); }
    Ref<Page> page;
    Ref<ui::Window> window;
};

TEST(PreferencePages, InterfaceFilesResolve)
{
    // The registry covers the interface files of the whole program, so problems outside these two
    // pages are passed over.
    for (const QString &problem : ui::NibRegistry::unresolvedNames())
        EXPECT_FALSE(problem.contains("PreferencesPage")) << problem.toStdString();
    for (const char *name : {"FilterPreferencesPage", "DocumentClassPreferencesPage"})
        EXPECT_TRUE(ui::NibRegistry::hasBuilder(QString::fromLatin1(name))) << name;
}

TEST(PreferencePages, FilterPageEditsItsList)
{
    QTemporaryDir dir;
    // The last name has an underscore because text() is a helper that this test also calls.
    const QString run = writeProgram(dir, "run", true), text_ = writeProgram(dir, "text", false);
    // Both entries name a program that can run, so the page's check on loading keeps them both.
    PageWindow<FilterPreferencesPageController> w(
        "filters", core::Array::with({entry("PDF", run, 0), entry("PS", run, 1)}));
    FilterPreferencesPageController *page = w.page.get();
    ui::TableView *table = page->tableview();
    ASSERT_TRUE(table && page->matrix() && page->removeButton() && page->pathField());
    EXPECT_EQ(page->title(), localized("Filters"));
    EXPECT_EQ(table->tableColumns()->count(), 1);
    EXPECT_TRUE(table->tableColumnWithIdentifier(core::str("name")));

    // Becoming key loads the setting; nothing selected disables the choices.
    ASSERT_EQ(table->numberOfRows(), 2);
    // Asks the page as the table's data source directly, with the column's identifier naming the
    // key to show.
    EXPECT_EQ(page->tableViewObjectValueForTableColumnRow(
                      table, table->tableColumnWithIdentifier(core::str("name")), 1)
                  ->description(),
              "PS");
    EXPECT_FALSE(page->matrix()->isEnabled());
    EXPECT_FALSE(page->removeButton()->isEnabled());

    // A click selects: the kind and the path are shown; a click on the kind stores it in a
    // mutable copy of the entry.
    clickRow(table, 1);
    ASSERT_EQ(table->selectedRow(), 1);
    EXPECT_TRUE(page->matrix()->isEnabled());
    EXPECT_TRUE(page->removeButton()->isEnabled());
    // The tags of the cells are the kind numbers, so the selected cell's tag can be compared with
    // the entry's kind.
    EXPECT_EQ(page->matrix()->selectedCell()->tag(), 1);
    EXPECT_EQ(page->pathField()->stringValue(), run);
    // Changes row 1 from kind 1 to kind 0. Row 0 must stay the dictionary it was, so a copy is
    // made for the edited entry alone.
    clickCell(page->matrix(), 0);
    EXPECT_EQ(kindOf(at(page->filters(), 1).get()), 0);
    EXPECT_TRUE(core::cast<core::MutableDictionary>(page->filters()->objectAtIndex(1)));
    EXPECT_FALSE(core::cast<core::MutableDictionary>(page->filters()->objectAtIndex(0)));

    // Add appends and selects "Untitled"; an edited cell goes under its column's key.
    clickButton(buttonTitled(page->view(), "Add"));
    ASSERT_EQ(page->filters()->count(), 3);
    EXPECT_EQ(table->selectedRow(), 2);
    // A new entry has a name and nothing else: no path until one is chosen, and no kind until one
    // is clicked.
    EXPECT_TRUE(at(page->filters(), 2)
                    ->isEqual(core::Dictionary::with({{"name", core::str("Untitled")}}).get()));
    EXPECT_EQ(page->pathField()->stringValue(), QString());
    const core::Rect cell = table->frameOfCellAtColumnRow(0, 2);
    ui::testing::click(table, {cell.midX(), cell.midY()}, 0, 2);
    ASSERT_EQ(table->editedRow(), 2);
    // Selects the old name first, so the typed text replaces "Untitled" instead of being added to
    // it. Return then ends the editing, and that hands the new name to the page.
    ui::testing::typeKey(w.window.get(), Qt::Key_A, ui::CommandKeyMask);
    ui::testing::typeText(w.window.get(), "Mine");
    ui::testing::typeKey(w.window.get(), Qt::Key_Return, 0, "\r");
    EXPECT_EQ(text(at(page->filters(), 2).get(), "name"), "Mine");

    // The path chooser takes only executable programs.
    {
        ui::testing::PanelScript panels;
        // The answers are used up in order: the first setPath gets the file that cannot run, the
        // second gets the program.
        panels.choose({text_}).choose({run});
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(), localized("FileMustBeExecutable"),
                      ui::AlertDefaultReturn);
        page->setPath(nullptr);
        // A refused file leaves both the entry and the field as they were; the alert expected
        // above is the only result.
        EXPECT_FALSE(at(page->filters(), 2)->objectForKey("path"));
        EXPECT_EQ(page->pathField()->stringValue(), QString());
        page->setPath(nullptr);
        EXPECT_EQ(text(at(page->filters(), 2).get(), "path"), run);
        EXPECT_EQ(page->pathField()->stringValue(), run);
        // The panel opened once for each call, so the refusal did not open it again by itself.
        EXPECT_EQ(panels.answered(),
                  QStringList({localized("Select a filter"), localized("Select a filter")}));
    }

    // The setting changes only when the window resigns key, also after Defaults.
    const core::Id before = FBUserDefaults::standardUserDefaults()->objectForKey("filters");
    clickButton(buttonTitled(page->view(), "Defaults"));
    const auto factory = tessaline::filtersFactoryValue(*core::Bundle::mainBundle());
    // The page holds three entries at this point, so a list of two cannot be mistaken for one that
    // Defaults left alone.
    ASSERT_EQ(factory->count(), 2);
    EXPECT_TRUE(page->filters()->isEqual(factory.get()));
    EXPECT_TRUE(
        core::isEqual(FBUserDefaults::standardUserDefaults()->objectForKey("filters"), before));
    // This is the step that copies the page's list into the setting.
    page->preferencesDidResignKey();
    EXPECT_TRUE(core::isEqual(FBUserDefaults::standardUserDefaults()->objectForKey("filters"),
                              core::Id(factory)));
}

// Entries are removed by equality and not by row: the twins stand at rows 0 and 2, row 2 is
// selected, and one click leaves just "Other".
TEST(PreferencePages, OneRemovalTakesEveryEqualEntry)
{
    QTemporaryDir dir;
    const QString run = writeProgram(dir, "run", true);
    PageWindow<FilterPreferencesPageController> w(
        "filters",
        core::Array::with({entry("Twin", run, 0), entry("Other", run, 1), entry("Twin", run, 0)}));
    FilterPreferencesPageController *page = w.page.get();
    clickRow(page->tableview(), 2);
    clickButton(page->removeButton());
    ASSERT_EQ(page->filters()->count(), 1);
    EXPECT_EQ(text(at(page->filters(), 0).get(), "name"), "Other");

    // With nothing selected the remove button is off and a chosen path is only shown.
    page->tableview()->deselectAll(nullptr);
    EXPECT_FALSE(page->removeButton()->isEnabled());
    EXPECT_FALSE(page->matrix()->isEnabled());
    ui::testing::PanelScript panels;
    panels.choose({run});
    page->setPath(nullptr);
    EXPECT_EQ(page->pathField()->stringValue(), run);
    // The chosen path has no entry to go to, so the remaining one must not pick it up.
    EXPECT_TRUE(at(page->filters(), 0)->isEqual(entry("Other", run, 1).get()));
    // With one entry left, 0 is the sole valid index; the rows on both sides of it give null
    // instead of reaching into the list.
    EXPECT_FALSE(page->mutableDicAtIndex(-1));
    EXPECT_FALSE(page->mutableDicAtIndex(1));
}

TEST(PreferencePages, ResigningWritesAListNobodyEdited)
{
    // Clears the value that an earlier test may have stored, so the page has to fall back on its
    // registered default.
    FBUserDefaults::standardUserDefaults()->setObjectForKey({}, "documentClasses");
    core::UserDefaults::standardUserDefaults()->synchronize();
    EXPECT_FALSE(stored("documentClasses"));
    auto page = DocumentClassPreferencesPageController::controller();
    auto registration = core::MutableDictionary::with();
    // The page adds its defaults to a dictionary of the test's own first, so they can be looked at
    // before they are registered for the program.
    page->registerDefaults(registration.get());
    const auto factory = core::cast<core::Array>(registration->objectForKey("documentClasses"));
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory->count(), 3);
    core::UserDefaults::standardUserDefaults()->registerDefaults(registration);
    // The controller is in no window here; the two protocol calls are enough to load the list and
    // to store it.
    page->preferencesDidBecomeKey();
    EXPECT_TRUE(page->classes()->isEqual(factory.get()));
    page->preferencesDidResignKey();
    // Writes the settings file, because the reader behind stored() does not see changes that are
    // still in memory.
    core::UserDefaults::standardUserDefaults()->synchronize();
    EXPECT_TRUE(
        sameEntries(core::cast<core::Array>(stored("documentClasses")).get(), factory.get()));
}

TEST(PreferencePages, DocumentClassPageEditsTheSelectedClass)
{
    // The second entry has neither a kind nor a path, so both forms of the page's state can be
    // seen by switching rows.
    PageWindow<DocumentClassPreferencesPageController> w(
        "documentClasses",
        core::Array::with(
            {core::Dictionary::with({{"name", core::str("Article")},
                                     {"preamble", core::str("\\documentclass{article}\n")},
                                     {"kind", core::Number::withInt(1)}}),
             core::Dictionary::with(
                 {{"name", core::str("Plain")}, {"preamble", core::str("P")}})}));
    DocumentClassPreferencesPageController *page = w.page.get();
    ASSERT_TRUE(page->textview() && page->kindMatrix() && page->pathField());
    EXPECT_EQ(page->title(), localized("DocumentClasses"));

    // Nothing selected: everything off.
    EXPECT_FALSE(page->textview()->isEditable());
    EXPECT_EQ(page->textview()->string(), QString());
    EXPECT_FALSE(page->pathField()->isEnabled());
    EXPECT_FALSE(page->kindMatrix()->isEnabled());
    EXPECT_FALSE(page->removeButton()->isEnabled());

    // Selecting shows the entry without editing it.
    const core::Id plain = page->classes()->objectAtIndex(1);
    clickRow(page->tableview(), 1);
    EXPECT_EQ(page->textview()->string(), "P");
    EXPECT_TRUE(page->textview()->isEditable());
    // Without a kind no cell is selected, so the page does not show a choice that the entry does
    // not hold.
    EXPECT_EQ(page->kindMatrix()->selectedCell(), nullptr);
    EXPECT_EQ(page->classes()->objectAtIndex(1), plain);
    clickRow(page->tableview(), 0);
    EXPECT_EQ(page->kindMatrix()->selectedCell()->tag(), 1);
    EXPECT_EQ(page->classes()->objectAtIndex(1), plain);

    // Typing in the preamble and in the path field lands in the entry at once.
    w.window->makeFirstResponder(page->textview());
    // Selects the whole preamble, so "%new" replaces it and the entry's text can be compared
    // exactly.
    ui::testing::typeKey(w.window.get(), Qt::Key_A, ui::CommandKeyMask);
    ui::testing::typeText(w.window.get(), "%new");
    EXPECT_EQ(text(at(page->classes(), 0).get(), "preamble"), "%new");
    w.window->makeFirstResponder(page->pathField());
    // The entry has no path yet, so the field starts empty and the typed text is the complete
    // path.
    ui::testing::typeText(w.window.get(), "/opt/cls");
    EXPECT_EQ(text(at(page->classes(), 0).get(), "path"), "/opt/cls");
    clickCell(page->kindMatrix(), 0);
    EXPECT_EQ(kindOf(at(page->classes(), 0).get()), 0);

    // A directory chosen in the panel becomes the path.
    QTemporaryDir dir;
    ui::testing::PanelScript panels;
    panels.choose({dir.path()});
    page->setPath(nullptr);
    EXPECT_EQ(text(at(page->classes(), 0).get(), "path"), dir.path());
    EXPECT_EQ(page->pathField()->stringValue(), dir.path());
    EXPECT_EQ(panels.answered(), QStringList{localized("Set directory with required files")});

    // Defaults resets only this page's list.
    const core::Id filters = FBUserDefaults::standardUserDefaults()->objectForKey("filters");
    // The list goes from two entries to the three shipped classes, while the stored filters stay
    // as they were.
    page->defaults(nullptr);
    EXPECT_EQ(page->classes()->count(), 3);
    EXPECT_TRUE(
        core::isEqual(FBUserDefaults::standardUserDefaults()->objectForKey("filters"), filters));
}

// Both pages in the kit's preferences window: becoming key loads them, a real edit and
// resigning key reach the settings file, showing the window again reloads them.
TEST(PreferencePages, InThePreferencesWindow)
{
    QTemporaryDir dir;
    const QString run = writeProgram(dir, "run", true);
    FBUserDefaults *settings = FBUserDefaults::standardUserDefaults();
    settings->setObjectForKey(core::Array::with({entry("PDF", run, 0)}), "filters");
    settings->setObjectForKey(
        core::Array::with({core::Dictionary::with(
            {{"name", core::str("Book")}, {"preamble", core::str("\\documentclass{book}\n")}})}),
        "documentClasses");

    // The controller is shared by the whole program, so the pages added below stay in it after
    // this test.
    auto controller = panelore::PreferencesController::sharedController();
    ASSERT_TRUE(controller->mainWin());
    auto filters = FilterPreferencesPageController::controller();
    auto classes = DocumentClassPreferencesPageController::controller();
    controller->addPage(filters);
    controller->addPage(classes);
    // Exists to take the key state away from the preferences window later on.
    auto other = core::make<ui::Window>(core::Rect(700, 100, 200, 100), ui::TitledWindowMask);

    controller->showMainWin(nullptr);
    ASSERT_TRUE(controller->mainWin()->isKeyWindow());
    // Both pages have loaded their lists, although the window shows one page at a time.
    ASSERT_EQ(filters->filters()->count(), 1);
    ASSERT_EQ(classes->classes()->count(), 1);

    // Selects the title and then calls setContents with the pop-up, in place of a choice made with
    // the mouse.
    const auto show = [&](const QString &title) {
        controller->popUp()->selectItemWithTitle(title);
        controller->setContents(controller->popUp());
    };
    show(filters->title());
    clickRow(filters->tableview(), 0);
    // Turns kind 0 into kind 1, a change that the stored list must show later.
    clickCell(filters->matrix(), 1);
    ui::testing::snapshot(controller->mainWin(), "tessaline_preferences_filters");
    show(classes->title());
    clickRow(classes->tableview(), 0);
    clickCell(classes->kindMatrix(), 0);
    ui::testing::snapshot(controller->mainWin(), "tessaline_preferences_documentclasses");

    // Another window becoming key makes the preferences window resign, and this passes
    // preferencesDidResignKey on to the pages without a call from the test.
    other->makeKeyAndOrderFront(nullptr);
    ASSERT_FALSE(controller->mainWin()->isKeyWindow());
    // No synchronize call comes before this, so resigning must itself have brought the lists to
    // the settings file.
    const auto storedFilters = core::cast<core::Array>(stored("filters"));
    ASSERT_TRUE(storedFilters && storedFilters->count() == 1);
    EXPECT_TRUE(sameEntries(storedFilters.get(), core::Array::with({entry("PDF", run, 1)}).get()));
    const auto storedClasses = core::cast<core::Array>(stored("documentClasses"));
    ASSERT_TRUE(storedClasses && storedClasses->count() == 1);
    // The class was set up without a kind, so a 0 here can only come from the click.
    EXPECT_EQ(kindOf(at(storedClasses.get(), 0).get()), 0);

    // Changed behind the window, the lists come back when it is shown again.
    settings->setObjectForKey(core::Array::with({entry("A", run, 0), entry("B", run, 1)}),
                              "filters");
    // The window is shown a second time without being rebuilt; the new counts show that becoming
    // key reads the setting again and refreshes the table as well.
    controller->showMainWin(nullptr);
    EXPECT_EQ(filters->filters()->count(), 2);
    EXPECT_EQ(filters->tableview()->numberOfRows(), 2);
    // The shared controller keeps its window, so both windows are taken off the screen to leave
    // none behind for another test.
    controller->mainWin()->orderOut(nullptr);
    other->orderOut(nullptr);
}

} // namespace preferencepages
