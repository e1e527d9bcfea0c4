// The document model's preference pages driven in the shared preferences window, each by a
// script of what a user does: the window becoming key loads the controls, the user changes
// them, and the window resigning key stores them. The pages come from InfoCenter, as in the
// application.
#include <document/preferences/BibStylePreferencesPageController.h>
#include <document/preferences/HTMLPreferencesPageController.h>
#include <document/preferences/LaTeXPreferencesPageController.h>
#include <document/preferences/ListFactoryValues.h>
#include <document/preferences/MacroPreferencesPageController.h>
#include <document/preferences/MiscellaneousPreferencesPageController.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>
#include <document/settings/InfoCenter.h>

#include <interfacekit/panels/GeneralPreferencesPageController.h>
#include <interfacekit/panels/PreferencesController.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Box.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/TextView.h>

#include <tests/support/Printers.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaline;
using core::Ref;

namespace {

// Runs the preference pages through the one shared window and checks what ends up in the settings.
// A typical test writes settings while the window is not key, calls show() so that the pages load
// them, works the controls, and calls leave() so that the pages store them. The settings, the
// controller and the pages outlive each test, so SetUp() removes the pages' keys and TearDown()
// makes sure the window is no longer key. A setting written while the window is key risks being
// overwritten by the controls at the next leave().
FBUserDefaults &settings()
{
    return *FBUserDefaults::standardUserDefaults();
}

QString text(const char *key)
{
    return core::textOf(settings().objectForKey(QString::fromLatin1(key)));
}

// The callers use the result without a null check, so the key has to hold an array, stored or
// registered.
core::Ref<core::Array> array(const char *key)
{
    return core::cast<core::Array>(settings().objectForKey(QString::fromLatin1(key)));
}

// The index is passed on unchecked; the number of records has to be known before the call.
core::Ref<core::Dictionary> record(const core::Ref<core::Array> &list, qsizetype i)
{
    return core::cast<core::Dictionary>(list->objectAtIndex(i));
}

// The pages' settings, as the settings table names them.
const char *const pageKeys[] = {"showContainerView",
                                "showListView",
                                "latex_sectionLabel",
                                "latex_formulaLabel",
                                "latex_figureLabel",
                                "latex_figurePlacement",
                                "latex_figureOptions",
                                "convertEPSScriptPath",
                                "convertImageToolPath",
                                "html_fileType",
                                "moviePresentation",
                                "documentScale",
                                "latex_macros",
                                "bibstyles",
                                "filters",
                                "documentClasses"};

// Two windows are needed: the pages store when the preferences window resigns key, and that takes
// a second window to become key in its place.
class PreferencesPages : public ::testing::Test
{
protected:
    // Registering comes first because it adds the pages to the shared controller. Without it
    // page() would find nothing in a process that runs a single test.
    void SetUp() override
    {
        InfoCenter::registerDefaults();
        controller = panelore::PreferencesController::sharedController();
        ASSERT_TRUE(controller->mainWin());
        // Removes what the leave() of an earlier test stored. With no stored value a key falls
        // back to its registered factory value, and the tests count on that for each key they
        // don't set, such as the three macros.
        for (const char *key : pageKeys)
            core::UserDefaults::standardUserDefaults()->removeObjectForKey(
                QString::fromLatin1(key));
        other = core::make<ui::Window>(core::Rect(700, 100, 200, 100), ui::TitledWindowMask);
    }
    // leave() goes first while the other window still exists to take over as key. If the window
    // stayed key, the next test's show() would fail its check, and its settings could be
    // overwritten. What is stored here does no harm, as the next SetUp() removes it.
    void TearDown() override
    {
        leave();
        controller->mainWin()->orderOut(nullptr);
        other->orderOut(nullptr);
    }

    // Finds the page by its type among the controller's pages and returns null if there is none.
    // The pointer does not own the page, and later calls give the same object, so a test can keep
    // it over several rounds of show() and leave().
    template <class Page> Page *page() const
    {
        for (const core::Id &p : controller->pages())
            if (auto *found = dynamic_cast<Page *>(p.get()))
                return found;
        return nullptr;
    }
    // The window shows the page and becomes key (the settings are to be set before: if the
    // window was key, leave() stored its controls).
    template <class Page> Page *show()
    {
        Page *shown = page<Page>();
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a pointer, hence the expectation followed by a return of its own.
        EXPECT_TRUE(shown);
        if (!shown)
            return nullptr;
        EXPECT_FALSE(controller->mainWin()->isKeyWindow());
        // The title is selected before the window is shown, without sending an action. The check
        // on the box below confirms that showMainWin() then put up this page and not the one shown
        // last.
        controller->popUp()->selectItemWithTitle(shown->title());
        controller->showMainWin(nullptr);
        EXPECT_TRUE(controller->mainWin()->isKeyWindow());
        EXPECT_EQ(controller->box()->contentView(), shown->pageView());
        return shown;
    }
    // Another window becomes key: the pages store their controls.
    void leave()
    {
        // Does nothing when the window is not key, so it may be called twice, or before the first
        // show().
        if (controller->mainWin()->isKeyWindow())
            other->makeKeyAndOrderFront(nullptr);
    }
    void snapshot(const char *name)
    {
        ui::testing::snapshot(controller->mainWin(), QString::fromLatin1(name));
    }
    // The user chooses the pop-up's item: the pop-up sends its action.
    static void choose(ui::PopUpButton *popUp, const QString &title)
    {
        popUp->selectItemWithTitle(title);
        // A title the pop-up lacks stops here, before an action goes out for the wrong item. The
        // assertion leaves only this helper; the calling test runs on, already marked as failed.
        ASSERT_EQ(popUp->titleOfSelectedItem(), title);
        popUp->sendActionTo(popUp->action(), popUp->target());
    }
    // Clicks the middle of a row, near the left edge of the first column. With cells 20 high and a
    // gap of 4, row 1 starts at 24 and is clicked at 24 + 10 = 34. Working from the matrix's own
    // sizes keeps the click on the row if the interface file changes them.
    static void clickRow(ui::Matrix *matrix, long row)
    {
        const core::Size cell = matrix->cellSize();
        const double gap = matrix->intercellSpacing().height;
        ui::testing::click(matrix, {8, (cell.height + gap) * double(row) + cell.height / 2});
    }

    // The process-wide controller: control contents and selections on its pages carry over from
    // one test to the next.
    Ref<panelore::PreferencesController> controller;
    // Made anew for each test and brought to the front only by leave().
    Ref<ui::Window> other;
};

} // namespace

// The pages in their order, each titled from the string table, and every factory value
// registered.
TEST_F(PreferencesPages, InfoCenterAddsThePagesAndRegistersTheirFactoryValues)
{
    // The class names and the pop-up titles further down are checked against the same order: the
    // fourth class, the macro page, goes with the fourth title, "Macros". Moving a page means
    // changing both lists.
    const QStringList order = {
        "GeneralPreferencesPageController",       "LaTeXPreferencesPageController",
        "HTMLPreferencesPageController",          "MacroPreferencesPageController",
        "DocumentClassPreferencesPageController", "BibStylePreferencesPageController",
        "FilterPreferencesPageController",        "MiscellaneousPreferencesPageController"};
    QStringList added;
    for (const core::Id &p : controller->pages())
        added << p->className();
    EXPECT_EQ(added, order);
    // Once per process: a second call adds no page.
    InfoCenter::registerDefaults();
    EXPECT_EQ(qsizetype(controller->pages().size()), added.size());

    EXPECT_EQ(controller->popUp()->itemTitles(),
              (QStringList{"General", "LaTeX", "HTML", "Macros", "Document Classes",
                           "Bibliography Styles", "Filters", "Miscellaneous"}));

    // With the settings file emptied of them, every key reads its factory value.
    auto factory = core::MutableDictionary::with(
        {{QStringLiteral("showContainerView"), core::Number::withInt(0)},
         {QStringLiteral("showListView"), core::Number::withInt(1)}});
    // The expected values come from the same functions that supply the pages, so this part checks
    // that they were registered and not what they are. The two keys above have no such function
    // here and are written out.
    for (const auto &values :
         {latexPageFactoryValues(), htmlPageFactoryValues(), miscellaneousPageFactoryValues(),
          macroPageFactoryValues(), bibStylePageFactoryValues()})
        factory->addEntriesFromDictionary(values);
    // These two values are computed from a bundle, so the main bundle is passed to get the same
    // result as the registration.
    const core::Bundle &bundle = *core::Bundle::mainBundle();
    factory->setObjectForKey(filtersFactoryValue(bundle), QStringLiteral("filters"));
    factory->setObjectForKey(documentClassesFactoryValue(bundle),
                             QStringLiteral("documentClasses"));
    // Goes through the expected keys, so a key that was never registered fails under its own name,
    // while an extra registered key goes unnoticed.
    for (const auto &entry : *factory)
        EXPECT_TRUE(core::isEqual(settings().objectForKey(core::textOf(entry.key)).get(),
                                  entry.value.get()))
            << core::textOf(entry.key).toStdString();
    EXPECT_EQ(text("convertEPSScriptPath"),
              core::Bundle::mainBundle()->resourcePath() + QStringLiteral("/convertEPSScript"));
    EXPECT_EQ(array("bibstyles")->count(), 11);
    EXPECT_EQ(array("filters")->count(), 2);
    // Only a lower bound, unlike the exact counts for styles and filters: the number of document
    // classes is left open.
    EXPECT_GE(array("documentClasses")->count(), 1);
}

// LaTeX: the fields show the settings and store what is typed, also nothing; the defaults
// button brings back the factory texts and points the converters into this program's
// resources.
TEST_F(PreferencesPages, LaTeXPageStoresTheFieldsAndRestoresItsDefaults)
{
    // Both values differ from the factory ones, so that setDefaults() has something to undo at the
    // end. The figure options stay unset and have to show the factory text.
    settings().setObjectForKey(core::str(QStringLiteral("Abschnitt <ref>")),
                               QStringLiteral("latex_sectionLabel"));
    settings().setObjectForKey(core::str(QStringLiteral("/elsewhere/convert")),
                               QStringLiteral("convertImageToolPath"));
    auto *latex = show<LaTeXPreferencesPageController>();
    ASSERT_TRUE(latex);
    EXPECT_EQ(latex->sectionLabelField()->stringValue(), QStringLiteral("Abschnitt <ref>"));
    EXPECT_EQ(latex->figureOptionsField()->stringValue(), QStringLiteral("scale=0.5"));
    // Setting the fields stores nothing by itself here; the texts reach the settings when leave()
    // makes the window resign key.
    latex->figureOptionsField()->setStringValue(QStringLiteral("width=3cm"));
    latex->formulaLabelField()->setStringValue(QString());
    snapshot("tessaline_preferences_latex");
    leave();
    EXPECT_EQ(text("latex_figureOptions"), QStringLiteral("width=3cm"));
    EXPECT_EQ(text("latex_sectionLabel"), QStringLiteral("Abschnitt <ref>"));
    // An emptied field has to be stored as an empty text. If its key were removed instead, the
    // registered factory value would answer again, and the user's empty label would be lost.
    ASSERT_TRUE(settings().objectForKey(QStringLiteral("latex_formulaLabel")));
    EXPECT_EQ(text("latex_formulaLabel"), QString());

    show<LaTeXPreferencesPageController>();
    EXPECT_EQ(latex->figureOptionsField()->stringValue(), QStringLiteral("width=3cm"));
    // The settings are read right after this call, with the window still key, so setDefaults() has
    // to write them itself and also refill the fields. Fields left as they were would bring
    // "width=3cm" back at the next leave().
    latex->setDefaults(nullptr);
    EXPECT_EQ(text("latex_figureOptions"), QStringLiteral("scale=0.5"));
    EXPECT_EQ(latex->figureOptionsField()->stringValue(), QStringLiteral("scale=0.5"));
    EXPECT_EQ(latex->sectionLabelField()->stringValue(), QStringLiteral("Section <ref>"));
    const QString resources = core::Bundle::mainBundle()->resourcePath();
    EXPECT_EQ(text("convertEPSScriptPath"), resources + QStringLiteral("/convertEPSScript"));
    // This replaces the "/elsewhere/convert" set at the start, so the button also resets a path
    // that no field was checked for.
    EXPECT_EQ(text("convertImageToolPath"), resources + QStringLiteral("/ImageMagick/convert"));
}

// HTML: cell tags 0, 1, 2 stand for the stored 4, 3, 2; another stored value leaves the
// selection as it was.
TEST_F(PreferencesPages, HTMLPageMapsCellsToImageTypes)
{
    auto *html = page<HTMLPreferencesPageController>();
    ASSERT_TRUE(html && html->fileTypeMatrix());
    ui::Matrix *matrix = html->fileTypeMatrix();
    ASSERT_EQ(matrix->numberOfRows(), 3);
    // In each pair the stored number and the tag add up to 4, so a stored 3 has to select the cell
    // with tag 1.
    const struct
    {
        long long stored;
        long tag;
    } cases[] = {{4, 0}, {3, 1}, {2, 2}};
    for (const auto &c : cases) {
        // From the second round on the window is still key from the round before. Without this
        // call the next case would be written first and then overwritten by the old selection. In
        // the first round it does nothing.
        leave();
        settings().setIntegerForKey(c.stored, QStringLiteral("html_fileType"));
        show<HTMLPreferencesPageController>();
        ASSERT_TRUE(matrix->selectedCell()) << c.stored;
        EXPECT_EQ(matrix->selectedCell()->tag(), c.tag) << c.stored;
    }

    leave();
    // Starts from the cell with tag 0, so that the click on row 1 is a real change, and the 3
    // stored afterwards can only come from it.
    settings().setIntegerForKey(4, QStringLiteral("html_fileType"));
    show<HTMLPreferencesPageController>();
    clickRow(matrix, 1);
    ASSERT_EQ(matrix->selectedCell()->tag(), 1);
    snapshot("tessaline_preferences_html");
    leave();
    EXPECT_EQ(settings().integerForKey(QStringLiteral("html_fileType")), 3);

    // Written after leave(), so the 7 is still there when the page loads. No cell stands for it,
    // and the selection stays on tag 1 from the click above.
    settings().setIntegerForKey(7, QStringLiteral("html_fileType"));
    show<HTMLPreferencesPageController>();
    EXPECT_EQ(matrix->selectedCell()->tag(), 1);
    // A cell of another tag stores nothing: the 7 stays.
    matrix->selectedCell()->setTag(5);
    leave();
    // The tag is put back only after leave(): with tag 1 in place the page would have stored 3
    // over the 7. It has to be put back at all because the matrix is shared with the tests that
    // follow.
    matrix->cellAtRowColumn(1, 0)->setTag(1);
    EXPECT_EQ(settings().integerForKey(QStringLiteral("html_fileType")), 7);
}

// Miscellaneous: the zoom titles in their order; leaving stores what the controls show, also
// when the stored zoom is not offered.
TEST_F(PreferencesPages, MiscellaneousPageStoresWhatItShows)
{
    auto *misc = page<MiscellaneousPreferencesPageController>();
    ASSERT_TRUE(misc && misc->scalePopUp() && misc->moviePresentationMatrix());
    // The titles are also the stored values, since choosing "128%" stores that very text. Changing
    // a title therefore changes which stored settings the pop-up can show.
    EXPECT_EQ(misc->scalePopUp()->itemTitles(),
              (QStringList{"50%", "75%", "100%", "110%", "115%", "128%", "140%", "160%", "200%",
                           "400%", "600%", "800%", "1000%"}));

    // Both values differ from what is chosen below, so each control is seen to load one value and
    // to store another.
    settings().setObjectForKey(core::str(QStringLiteral("200%")), QStringLiteral("documentScale"));
    settings().setIntegerForKey(1, QStringLiteral("moviePresentation"));
    show<MiscellaneousPreferencesPageController>();
    EXPECT_EQ(misc->scalePopUp()->titleOfSelectedItem(), QStringLiteral("200%"));
    EXPECT_EQ(misc->moviePresentationMatrix()->selectedCell()->tag(), 1);
    choose(misc->scalePopUp(), QStringLiteral("128%"));
    clickRow(misc->moviePresentationMatrix(), 0);
    snapshot("tessaline_preferences_miscellaneous");
    leave();
    EXPECT_EQ(text("documentScale"), QStringLiteral("128%"));
    EXPECT_EQ(settings().integerForKey(QStringLiteral("moviePresentation")), 0);

    settings().setObjectForKey(core::str(QStringLiteral("33%")), QStringLiteral("documentScale"));
    show<MiscellaneousPreferencesPageController>();
    // Which title shows for an unknown zoom is not laid down. The test takes whatever the pop-up
    // has and only asks that leaving stores the same, so that the setting and the control agree.
    const QString shown = misc->scalePopUp()->titleOfSelectedItem();
    leave();
    EXPECT_EQ(text("documentScale"), shown);
    EXPECT_NE(text("documentScale"), QStringLiteral("33%"));
}

// Macros: a new macro typed into and stored; the switch stores a number; filling the text
// view for another macro is no edit; identical macros go together.
TEST_F(PreferencesPages, MacroPageEditsTheSelectedMacro)
{
    auto *macros = show<MacroPreferencesPageController>();
    ASSERT_TRUE(macros && macros->tableView() && macros->textView() && macros->latexSwitch());
    ui::TableView *table = macros->tableView();
    // The three factory macros, as SetUp() removed the stored list. The text view and the switch
    // are off at this point; the text view turns on once add() has selected its new row.
    ASSERT_EQ(macros->macros()->count(), 3);
    EXPECT_FALSE(macros->textView()->isEditable());
    EXPECT_FALSE(macros->latexSwitch()->isEnabled());

    macros->add(nullptr);
    // The new macro goes to the end, at index 3 after the three factory ones, and is selected, so
    // the typed text goes into it.
    ASSERT_EQ(table->selectedRow(), 3);
    EXPECT_TRUE(macros->textView()->isEditable());
    EXPECT_EQ(macros->latexSwitch()->state(), 0);
    ui::Window *window = controller->mainWin();
    // Typed keys go to the window's first responder, so the text view has to be that before any
    // text is sent.
    window->makeFirstResponder(macros->textView());
    ui::testing::typeText(window, QStringLiteral("\\emph{}"));
    snapshot("tessaline_preferences_macros");
    leave();
    auto stored = array("latex_macros");
    ASSERT_EQ(stored->count(), 4);
    EXPECT_EQ(core::textOf(record(stored, 3)->objectForKey(QStringLiteral("text"))),
              QStringLiteral("\\emph{}"));
    // Until the switch is clicked the new macro keeps latex as the text "0". After the click
    // further down it is the number 1, so readers of this key have to accept both a string and a
    // number.
    EXPECT_TRUE(core::isEqual(record(stored, 3)->objectForKey(QStringLiteral("latex")).get(),
                              core::str(QStringLiteral("0")).get()));

    show<MacroPreferencesPageController>();
    // Row 3 is the macro typed above, now loaded back from the settings.
    table->selectRowByExtendingSelection(3, false);
    macros->latexSwitch()->performClick(nullptr);
    // Another macro shown: its text fills the view, the first keeps its own.
    table->selectRowByExtendingSelection(0, false);
    EXPECT_EQ(macros->textView()->string(), QStringLiteral("\\index{word}"));
    EXPECT_EQ(macros->latexSwitch()->state(), 1);
    leave();
    stored = array("latex_macros");
    EXPECT_TRUE(core::isEqual(record(stored, 3)->objectForKey(QStringLiteral("latex")).get(),
                              core::Number::withInt(1).get()));
    // Selecting row 0 replaced the text in the view. Had that counted as an edit, this macro could
    // have ended up with the text of the other one.
    EXPECT_EQ(core::textOf(record(stored, 3)->objectForKey(QStringLiteral("text"))),
              QStringLiteral("\\emph{}"));
    EXPECT_EQ(core::textOf(record(stored, 0)->objectForKey(QStringLiteral("text"))),
              QStringLiteral("\\index{word}"));

    // Two identical macros and a third: removing one of the two removes both.
    const auto same =
        core::Dictionary::with({{QStringLiteral("text"), core::str(QStringLiteral("x"))},
                                {QStringLiteral("key"), core::str(QStringLiteral("k"))},
                                {QStringLiteral("latex"), core::str(QStringLiteral("0"))}});
    // The same record stands on both sides of a factory macro, so the two copies are not
    // neighbours.
    settings().setObjectForKey(core::Array::with({same, record(stored, 0), same}),
                               QStringLiteral("latex_macros"));
    show<MacroPreferencesPageController>();
    // Row 2 is the second copy. Removing goes by equality and not by row, so row 0 goes as well,
    // and 3 macros become 1.
    table->selectRowByExtendingSelection(2, false);
    macros->remove(nullptr);
    ASSERT_EQ(macros->macros()->count(), 1);
    leave();
    stored = array("latex_macros");
    ASSERT_EQ(stored->count(), 1);
    // The key "i" belongs to the first factory macro, the one that stood between the copies.
    EXPECT_EQ(core::textOf(record(stored, 0)->objectForKey(QStringLiteral("key"))),
              QStringLiteral("i"));
}

// Bibliography styles: invalid records dropped, "standard" disables the options, a registered
// file is offered until the window next becomes key, the defaults button restores the styles
// alone.
TEST_F(PreferencesPages, BibStylePageEditsTheStyles)
{
    // Builds one style record. A null argument leaves its key out altogether, which is how the
    // record without a style file is made.
    const auto style = [](const char *name, const char *styleFile, const char *package) {
        auto r = core::MutableDictionary::with(
            {{QStringLiteral("name"), core::str(QString::fromLatin1(name))}});
        if (styleFile)
            r->setObjectForKey(core::str(QString::fromLatin1(styleFile)), QStringLiteral("style"));
        if (package)
            r->setObjectForKey(core::str(QString::fromLatin1(package)), QStringLiteral("package"));
        return core::Id(r);
    };
    settings().setObjectForKey(core::Array::with({style("Nat", "plainnat.bst", "natbib.sty"),
                                                  style("No style", nullptr, "natbib.sty"),
                                                  style("Apa", "apacite.bst", "apacite.sty")}),
                               QStringLiteral("bibstyles"));
    auto *styles = show<BibStylePreferencesPageController>();
    ASSERT_TRUE(styles && styles->tableView() && styles->packagePopUp() && styles->stylePopUp() &&
                styles->optionsField());
    ui::TableView *table = styles->tableView();
    // The middle record has no style file and is dropped while loading, which moves "Apa" from
    // index 2 to index 1.
    ASSERT_EQ(styles->styles()->count(), 2);
    // One item for each of the two packages that the kept styles name, natbib.sty and apacite.sty.
    EXPECT_EQ(styles->packagePopUp()->numberOfItems(), 2);
    EXPECT_FALSE(styles->optionsField()->isEnabled());

    table->selectRowByExtendingSelection(0, false);
    EXPECT_EQ(styles->packagePopUp()->titleOfSelectedItem(), QStringLiteral("natbib.sty"));
    EXPECT_TRUE(styles->optionsField()->isEnabled());
    styles->optionsField()->setStringValue(QStringLiteral("numbers"));
    // Setting the field's text from code does not tell the page of an edit, so the test makes the
    // call that typing would cause. It has to come while row 0 is selected, as the options belong
    // to that style.
    styles->controlTextDidChange(nullptr);
    // No loaded style uses "standard", so the pop-up does not offer it yet, and choose() would
    // stop at its check.
    styles->packagePopUp()->addItemWithTitle(QStringLiteral("standard"));
    choose(styles->packagePopUp(), QStringLiteral("standard"));
    EXPECT_FALSE(styles->optionsField()->isEnabled());
    snapshot("tessaline_preferences_bibstyles");
    leave();
    auto stored = array("bibstyles");
    ASSERT_EQ(stored->count(), 2);
    EXPECT_EQ(core::textOf(record(stored, 0)->objectForKey(QStringLiteral("package"))),
              QStringLiteral("standard"));
    // Choosing "standard" turns the options field off but does not erase the options: the record
    // keeps "numbers" next to the new package.
    EXPECT_EQ(core::textOf(record(stored, 0)->objectForKey(QStringLiteral("options"))),
              QStringLiteral("numbers"));
    // The record dropped on loading is not written back either, so leaving the window removes it
    // from the settings for good.
    EXPECT_EQ(core::textOf(record(stored, 1)->objectForKey(QStringLiteral("name"))),
              QStringLiteral("Apa"));

    // The "standard" style stays, its options field disabled when shown again.
    show<BibStylePreferencesPageController>();
    table->selectRowByExtendingSelection(0, false);
    EXPECT_FALSE(styles->optionsField()->isEnabled());
    // Only the options depend on the package; the style file can still be changed for a "standard"
    // style.
    EXPECT_TRUE(styles->stylePopUp()->isEnabled());

    // A registered style file: offered by its full path until the window becomes key again,
    // and kept when a style uses it.
    QTemporaryDir home;
    const QString mine = home.filePath(QStringLiteral("mine.bst"));
    const QString unused = home.filePath(QStringLiteral("unused.bst"));
    for (const QString &path : {mine, unused}) {
        // Opening for writing creates an empty file, and the destructor closes it at the end of
        // each round. The directory and both files go when home is destroyed.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        ui::testing::PanelScript script;
        // The answers are given before the clicks because the panel is answered while
        // customClicked() runs. They are used in this order, one for each click.
        script.choose({mine}).choose({unused});
        styles->customClicked(nullptr);
        styles->customClicked(nullptr);
        EXPECT_EQ(script.answered(),
                  QStringList(2, QStringLiteral("Register custom sty or bst file")));
    }
    EXPECT_GE(styles->stylePopUp()->indexOfItemWithTitle(mine), 0);
    EXPECT_GE(styles->stylePopUp()->indexOfItemWithTitle(unused), 0);
    // A .bst file is offered for the style and not for the package.
    EXPECT_LT(styles->packagePopUp()->indexOfItemWithTitle(mine), 0);
    // Row 1, "Apa", takes mine.bst, while no style takes unused.bst. When the window next becomes
    // key, only the file in use is still offered.
    table->selectRowByExtendingSelection(1, false);
    choose(styles->stylePopUp(), mine);
    leave();
    show<BibStylePreferencesPageController>();
    EXPECT_GE(styles->stylePopUp()->indexOfItemWithTitle(mine), 0);
    EXPECT_LT(styles->stylePopUp()->indexOfItemWithTitle(unused), 0);

    // Defaults: the eleven factory styles, every other setting as it was.
    leave();
    // A marker in another page's setting, written between leave() and show() so that the LaTeX
    // page loads it too. It would be lost if the button reset more than the styles.
    settings().setObjectForKey(core::str(QStringLiteral("x")),
                               QStringLiteral("latex_figureOptions"));
    show<BibStylePreferencesPageController>();
    styles->defaultsClicked(nullptr);
    EXPECT_EQ(styles->styles()->count(), 11);
    EXPECT_TRUE(core::isEqual(
        settings().objectForKey(QStringLiteral("bibstyles")).get(),
        bibStylePageFactoryValues()->objectForKey(QStringLiteral("bibstyles")).get()));
    EXPECT_EQ(text("latex_figureOptions"), QStringLiteral("x"));
    // Checked again after leaving: the store at this point must neither bring back the edited
    // styles nor touch the marker.
    leave();
    EXPECT_EQ(array("bibstyles")->count(), 11);
    EXPECT_EQ(text("latex_figureOptions"), QStringLiteral("x"));
}

// The pages' interface files name outlets, actions and classes the process has.
TEST_F(PreferencesPages, InterfaceFilesResolve)
{
    const QStringList pages = {"LaTeXPreferencesPage", "HTMLPreferencesPage",
                               "MiscellaneousPreferencesPage", "MacroPreferencesPage",
                               "BibStylePreferencesPage"};
    for (const QString &name : pages)
        EXPECT_TRUE(ui::NibRegistry::hasBuilder(name)) << name.toStdString();
    QStringList unresolved = ui::NibRegistry::unresolvedNames();
    // The registry reports names for the whole process, so other interface files are filtered out.
    // The part of a line before its first colon is taken as the file's name, and the line stays if
    // that is one of the five pages. Comparing with an empty list prints the leftover lines on
    // failure.
    unresolved.removeIf(
        [&](const QString &line) { return !pages.contains(line.section(QLatin1Char(':'), 0, 0)); });
    EXPECT_EQ(unresolved, QStringList());
}

// The window's Restore Defaults: every page's factory values written and shown at once.
TEST_F(PreferencesPages, RestoringTheFactoryValuesResetsEveryPage)
{
    settings().setObjectForKey(core::str(QStringLiteral("Fig. <ref>")),
                               QStringLiteral("latex_figureLabel"));
    settings().setIntegerForKey(2, QStringLiteral("html_fileType"));
    settings().setObjectForKey(core::str(QStringLiteral("400%")), QStringLiteral("documentScale"));
    // An empty array is a stored value of its own: it hides the factory macros, where a missing
    // key would bring them back. That is why the macro page has 0 entries below.
    settings().setObjectForKey(core::Array::with({}), QStringLiteral("latex_macros"));
    settings().setObjectForKey(core::Array::with({}), QStringLiteral("bibstyles"));
    auto *latex = show<LaTeXPreferencesPageController>();
    ASSERT_TRUE(latex);
    // The LaTeX page is the one on show, yet the macro page has loaded as well: all pages follow
    // the window, not just the visible one.
    EXPECT_EQ(page<MacroPreferencesPageController>()->macros()->count(), 0);
    controller->setDefaults(nullptr);
    // These checks read the controls before leave(), so restoring has to refill the hidden pages
    // too and not only write the settings.
    EXPECT_EQ(latex->figureLabelField()->stringValue(),
              QStringLiteral("Figure <ref>{ on page <pageref>}"));
    EXPECT_EQ(page<HTMLPreferencesPageController>()->fileTypeMatrix()->selectedCell()->tag(), 0);
    EXPECT_EQ(page<MiscellaneousPreferencesPageController>()->scalePopUp()->titleOfSelectedItem(),
              QStringLiteral("100%"));
    EXPECT_EQ(page<MacroPreferencesPageController>()->macros()->count(), 3);
    EXPECT_EQ(page<BibStylePreferencesPageController>()->styles()->count(), 11);
    // Now the pages store their controls. A page that had kept its old contents would overwrite
    // the restored value here, for instance html_fileType with 2 instead of 4.
    leave();
    EXPECT_EQ(text("latex_figureLabel"), QStringLiteral("Figure <ref>{ on page <pageref>}"));
    EXPECT_EQ(settings().integerForKey(QStringLiteral("html_fileType")), 4);
    EXPECT_EQ(text("documentScale"), QStringLiteral("100%"));
    EXPECT_EQ(array("latex_macros")->count(), 3);
    EXPECT_EQ(array("bibstyles")->count(), 11);
}
