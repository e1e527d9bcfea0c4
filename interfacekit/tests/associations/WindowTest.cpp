// The demonstration window: a table of persons and the controls of the selected person,
// bound to the display groups of one editing context, driven by real clicks and keys.
#include "AssociationFixture.h"

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/associations/FBColumnAssociation.h>
#include <interfacekit/associations/FBComboAssociation.h>
#include <interfacekit/associations/FBComboColumnAssociation.h>
#include <interfacekit/associations/FBControlAssociation.h>
#include <interfacekit/associations/FBImageAssociation.h>
#include <interfacekit/associations/FBPickTextAssociation.h>
#include <interfacekit/associations/FBPopUpAssociation.h>
#include <interfacekit/associations/FBRadioMatrixAssociation.h>
#include <interfacekit/associations/FBSwitchColumnAssociation.h>
#include <interfacekit/associations/FBSwitchMatrixAssociation.h>
#include <interfacekit/associations/FBTableViewAssociation.h>
#include <interfacekit/associations/FBTextViewAssociation.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBSortOrdering.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/ComboBoxCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/RTF.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QTemporaryDir>

#include <tests/support/Printers.h>

using namespace associationtest;
using namespace panelore;

namespace {

constexpr double Width = 980;
constexpr double Height = 640;

// A frame given from the top left of the window's content.
core::Rect at(double x, double top, double width, double height)
{
    // The y axis starts at the bottom, so the distance from the top is turned round: the table's
    // at(10, 50, 470, 580) gives y = 640 - 50 - 580 = 10, which leaves a margin of 10 below it.
    return core::Rect(x, Height - top - height, width, height);
}

// The window, its controls and their associations, each counting its refreshes.
struct Demonstration
{
    explicit Demonstration(const contexttest::Context &context)
    {
        persons = LivePersons::persons(context);
        teams =
            FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext("Team", context.ref());
        // The order fixes the index of each team, Red 0 and Blue 1, which the pop-up titles and
        // the test's displayedObjectAtIndex(1) rely on. It is set before the fetch so that the
        // rows arrive sorted.
        teams->setSortOrderings(
            core::Array::with({FBSortOrdering::sortOrderingWithKey("pk", true)}));
        teams->setAutoSelect(false);
        teams->fetch();

        window = ui::Window::initWithContentRectStyleMask(core::Rect(40, 40, Width, Height),
                                                          ui::TitledWindowMask);
        window->setTitle("Persons");
        makeTable();
        makeControls();
        window->makeKeyAndOrderFront(nullptr);
        for (FBAssociation *association : controlAssociations())
            association->subjectChanged();
        endOfEvent();
    }
    ~Demonstration()
    {
        // The column associations made in makeTable() have no member that holds them, so they are
        // ended through the table, and search is broken by hand because controlAssociations()
        // leaves it out. All this comes before the window closes, so that no binding acts on a
        // control of a closed window.
        destroyAssociations(*table);
        for (FBAssociation *association : controlAssociations())
            association->breakConnection();
        search->breakConnection();
        window->close();
        endOfEvent();
    }
    Demonstration(const Demonstration &) = delete;
    Demonstration &operator=(const Demonstration &) = delete;

    void makeTable()
    {
        table = core::make<ui::TableView>(at(10, 50, 470, 580));
        // These identifiers are what column() looks up, and their order gives the column numbers
        // for clickRow(): name is 0 and active is 3.
        for (const char *identifier : {"name", "age", "team.name", "active"}) {
            auto column = ui::TableColumn::initWithIdentifier(core::str(identifier));
            column->setTitle(identifier);
            // The conversion to QString makes this a comparison of text; two plain character
            // pointers would be compared by address.
            column->setWidth(QString(identifier) == "name" ? 150 : 100);
            table->addTableColumn(column);
        }
        column("team.name")->setDataCell(core::make<ui::ComboBoxCell>());
        auto switchCell = core::make<ui::ButtonCell>();
        switchCell->setButtonType(ui::ButtonType::Switch);
        column("active")->setDataCell(switchCell);
        window->contentView()->addSubview(table);

        tableAssociation = core::make<Counted<FBTableViewAssociation>>(table);
        tableAssociation->bindAspectDisplayGroupKey("source", persons, QString());
        tableAssociation->establishConnection();
        bindToDisplayGroupEditable(*table, persons, true);
        auto teamColumn = core::make<FBComboColumnAssociation>(column("team.name"));
        teamColumn->bindAspectDisplayGroupKey("value", persons, "team.name");
        teamColumn->bindAspectDisplayGroupKey("items", teams, "name");
        teamColumn->establishConnection();
        // Called by hand, since the constructor's loop covers only controlAssociations() and this
        // association is not among them.
        teamColumn->subjectChanged();
        auto active = core::make<FBSwitchColumnAssociation>(column("active"));
        active->bindAspectDisplayGroupKey("value", persons, "active");
        active->establishConnection();
    }

    // Adds the control to the window, binds each aspect to its group and key, and connects only
    // when all aspects are known. The caller must keep the returned Ref, because the constructor,
    // the destructor and takeRefreshes() reach the association through it.
    template <class Association, class Control>
    Ref<Counted<Association>>
    bind(const Ref<Control> &control,
         std::initializer_list<std::tuple<QString, Ref<FBDisplayGroup>, QString>> aspects)
    {
        window->contentView()->addSubview(control);
        auto association = core::make<Counted<Association>>(control);
        for (const auto &[aspect, group, key] : aspects)
            association->bindAspectDisplayGroupKey(aspect, group, key);
        association->establishConnection();
        return association;
    }

    void makeControls()
    {
        searchField = core::make<ui::TextField>(at(10, 14, 300, 24));
        window->contentView()->addSubview(searchField);
        search = core::make<FBPickTextAssociation>(searchField);
        // With two match keys a row stays when either fits: "ad" finds Ada by her name and Bob by
        // his notes, "Pairs with Ada".
        search->bindAspectDisplayGroupKey("matchKey1", persons, "name");
        search->bindAspectDisplayGroupKey("matchKey2", persons, "notes");
        search->establishConnection();

        popUp = core::make<ui::PopUpButton>(at(500, 14, 200, 26));
        // The pop-up and the combo box are bound to the same value, the person's team object and
        // not its name. A choice made in one therefore has to reach the other as a refresh, which
        // the test counts.
        popUpAssociation = bind<FBPopUpAssociation>(
            popUp, {{"titles", teams, "name"}, {"selectedObject", persons, "team"}});
        comboBox = core::make<ClearingComboBox>(at(720, 14, 200, 26));
        comboAssociation = bind<FBComboAssociation>(
            comboBox, {{"titles", teams, "name"}, {"selectedObject", persons, "team"}});

        auto prototype = core::make<ui::ButtonCell>();
        prototype->setButtonType(ui::ButtonType::Radio);
        radio = core::make<ui::Matrix>(at(500, 54, 140, 60), ui::MatrixMode::Radio, prototype, 3);
        const char *kinds[] = {"Guest", "Member", "Officer"};
        // Only titles are set here; the test expects the tag of a cell to equal its row, so that a
        // click on row 2, "Officer", stores kind 2.
        for (long row = 0; row < 3; ++row)
            radio->cellAtRowColumn(row, 0)->setTitle(kinds[row]);
        radioAssociation =
            bind<FBRadioMatrixAssociation>(radio, {{"selectedTag", persons, "kind"}});
        // Each row stands for one bit of flags: 5 is 1 + 4, rows 0 and 2 on, and switching row 1
        // on adds 2 and gives 7.
        switches = switchMatrix(3);
        switches->setFrame(at(720, 54, 140, 60));
        switchAssociation =
            bind<FBSwitchMatrixAssociation>(switches, {{"value", persons, "flags"}});

        nameField = core::make<ui::TextField>(at(500, 130, 200, 24));
        nameAssociation = bind<FBControlAssociation>(nameField, {{"value", persons, "name"}});
        teamField = core::make<ui::TextField>(at(720, 130, 200, 24));
        teamAssociation = bind<FBControlAssociation>(teamField, {{"value", persons, "team.name"}});

        notes = core::make<ui::TextView>(at(500, 170, 420, 100));
        // A fixed height keeps the view in its frame. It ends 270 below the top and the rich view
        // begins at 285, so a view that grew with its text would soon cover its neighbour.
        notes->setVerticallyResizable(false);
        notes->setRichText(false);
        notesAssociation = bind<FBTextViewAssociation>(notes, {{"value", persons, "notes"}});
        richNotes = core::make<ui::TextView>(at(500, 285, 420, 100));
        richNotes->setVerticallyResizable(false);
        richNotesAssociation =
            bind<FBTextViewAssociation>(richNotes, {{"value", persons, "richNotes"}});
        photo = core::make<DropImageView>(at(500, 400, 120, 120));
        photoAssociation = bind<FBImageAssociation>(photo, {{"value", persons, "photo"}});
    }

    // The pointers own nothing and are valid as long as the Ref members live. tableAssociation and
    // search are left out, so code that loops over this list must handle them on their own.
    [[nodiscard]] std::vector<FBAssociation *> controlAssociations() const
    {
        return {popUpAssociation.get(),  comboAssociation.get(),     radioAssociation.get(),
                switchAssociation.get(), nameAssociation.get(),      teamAssociation.get(),
                notesAssociation.get(),  richNotesAssociation.get(), photoAssociation.get()};
    }
    // The refreshes of every binding, by name, and back to 0.
    QStringList takeRefreshes()
    {
        // Gives lines such as "pop-up 1" in a fixed order, which the test compares as a whole
        // list. A name must not contain a space, since refreshedAllBut() reads the count from the
        // text after the first one.
        QStringList out;
        const auto add = [&out](const char *name, auto &association) {
            out << QStringLiteral("%1 %2").arg(name).arg(association->refreshes);
            association->refreshes = 0;
        };
        add("table", tableAssociation);
        add("pop-up", popUpAssociation);
        add("combo", comboAssociation);
        add("radio", radioAssociation);
        add("switches", switchAssociation);
        add("name", nameAssociation);
        add("team", teamAssociation);
        add("notes", notesAssociation);
        add("rich", richNotesAssociation);
        add("photo", photoAssociation);
        return out;
    }

    [[nodiscard]] ui::TableColumn *column(const char *identifier) const
    {
        return table->tableColumnWithIdentifier(core::str(identifier));
    }
    void clickRow(long row, long column = 0) const
    {
        const core::Rect cell = table->frameOfCellAtColumnRow(column, row);
        ui::testing::click(table.get(), {cell.midX(), cell.midY()});
    }
    void clickMatrixRow(const Ref<ui::Matrix> &matrix, long row) const
    {
        // Rows are spaced by cell height plus gap, and half a height more reaches the middle: with
        // a height of 18 and a gap of 2, row 1 would be clicked at 20 + 9 = 29.
        const core::Size cell = matrix->cellSize();
        const double gap = matrix->intercellSpacing().height;
        ui::testing::click(matrix.get(), {8, (cell.height + gap) * double(row) + cell.height / 2});
    }
    [[nodiscard]] Ref<FBObject> person(long row) const
    {
        // The row counts displayed objects, so while the search field filters, the same number can
        // mean another person.
        return core::cast<FBObject>(persons->displayedObjectAtIndex(row));
    }

    // Members are destroyed in reverse order, so the associations go before the controls they were
    // made on, and the display groups go last.
    Ref<FBDisplayGroup> persons, teams;
    Ref<ui::Window> window;
    Ref<ui::TableView> table;
    Ref<ui::TextField> searchField, nameField, teamField;
    Ref<ui::PopUpButton> popUp;
    Ref<ClearingComboBox> comboBox;
    Ref<ui::Matrix> radio, switches;
    Ref<ui::TextView> notes, richNotes;
    Ref<DropImageView> photo;
    Ref<Counted<FBTableViewAssociation>> tableAssociation;
    Ref<Counted<FBPopUpAssociation>> popUpAssociation;
    Ref<Counted<FBComboAssociation>> comboAssociation;
    Ref<Counted<FBRadioMatrixAssociation>> radioAssociation;
    Ref<Counted<FBSwitchMatrixAssociation>> switchAssociation;
    Ref<Counted<FBControlAssociation>> nameAssociation, teamAssociation;
    Ref<Counted<FBTextViewAssociation>> notesAssociation, richNotesAssociation;
    Ref<Counted<FBImageAssociation>> photoAssociation;
    Ref<FBPickTextAssociation> search;
};

QStringList namesShown(const Demonstration &d)
{
    QStringList out;
    // Asks the association, as the table's data source, for each value instead of reading drawn
    // cells, so the result follows the group's present filter and order. No rows give an empty
    // list.
    for (long row = 0; row < d.table->numberOfRows(); ++row)
        out << core::textOf(d.tableAssociation->tableViewObjectValueForTableColumnRow(
            d.table.get(), d.column("name"), row));
    return out;
}

// The runs of rich text data: "text:weight" for each run of one font.
QStringList runsOf(const Id &data)
{
    QStringList runs;
    auto text = ui::initWithRTFDocumentAttributes(core::cast<core::Data>(data));
    // The marker keeps data that cannot be read as RTF apart from an empty text, which gives an
    // empty list.
    if (!text)
        return {"<unreadable>"};
    // attributeAtIndex() also reports the range over which the font holds, and the loop jumps to
    // its end. For "Bold plain" the first run has location 0 and length 4, the second location 4
    // and length 6, and at = 10 ends the loop. A run without a font counts as weight 0.
    for (qsizetype at = 0; at < text->length();) {
        core::Range run;
        auto font = core::cast<ui::Font>(text->attributeAtIndex(ui::FontAttributeName, at, &run));
        runs << QStringLiteral("%1:%2")
                    .arg(text->string().mid(run.location, run.length))
                    .arg(font ? font->weight() : 0);
        at = run.location + run.length;
    }
    return runs;
}

} // namespace

// Clicking rows moves the persons' selection and every control follows once after the
// event; the user's edits in the controls are written into the selected person (the
// first keystroke of the notes at once, the rest when a click on another row ends the
// edit), the writes of the matrices and the pop-up do not come back as their refreshes,
// a dropped picture is stored as data, typing into the search field filters the rows; a
// second editing context sees every value after the save.
TEST(Window, Demonstration)
{
    QTemporaryDir folder;
    const QString png = writePNG(folder.path(), "portrait.png", 40, 30);
    // The fields in order are key, name, age, kind, flags and team. Cy has no team, and active is
    // not given here.
    LivePersons live(
        {"(1,'Ada',36,1,5,1)", "(2,'Bob',41,2,0,2)", "(3,'Cy',20,0,2,NULL)", "(4,'Dee',30,1,1,1)"});
    ASSERT_EQ(live.failure, "");
    // Written to the database before the context is opened, so that the first fetch already brings
    // Bob's notes. The name Ada in them is what lets the search find Bob later.
    ASSERT_EQ(contexttest::runAsSystem(
                  {"UPDATE \"PERSON\" SET \"NOTES\" = 'Pairs with Ada' WHERE \"PK\" = 2"}),
              "");
    auto context = live.context();
    ASSERT_TRUE(*context);
    // Declared after live and context, so it is destroyed before them and breaks its bindings
    // while they still exist.
    Demonstration d(*context);
    EXPECT_EQ(namesShown(d), QStringList({"Ada", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(d.popUp->itemTitles(), QStringList({"Red", "Blue"}));
    EXPECT_FALSE(d.nameField->isEnabled()) << "nobody is selected yet";

    // A click on a row: the group selects, every control follows once.
    d.takeRefreshes();
    d.clickRow(1);
    // The group's selection changes within the click, but the controls wait for the end of the
    // event, which is why the counts are taken only after endOfEvent().
    EXPECT_EQ(intsOf(d.persons->selectionIndexes()), QList<int>({1}));
    endOfEvent();
    // The table stays at 0 because the selection came from it; each other binding has exactly 1,
    // although several values changed at once.
    EXPECT_EQ(d.takeRefreshes(),
              QStringList({"table 0", "pop-up 1", "combo 1", "radio 1", "switches 1", "name 1",
                           "team 1", "notes 1", "rich 1", "photo 1"}));
    EXPECT_EQ(d.popUp->titleOfSelectedItem(), "Blue");
    EXPECT_EQ(d.comboBox->stringValue(), "Blue");
    EXPECT_EQ(d.radio->selectedRow(), 2);
    EXPECT_EQ(d.nameField->stringValue(), "Bob");
    EXPECT_EQ(d.teamField->stringValue(), "Blue");
    EXPECT_EQ(d.notes->string(), "Pairs with Ada");

    // The notes: the first keystroke is written at once, the rest when the click on
    // another row ends the edit, before the selection moves.
    EXPECT_FALSE((*context)->hasChanges());
    d.window->makeFirstResponder(d.notes.get());
    ui::testing::typeText(d.window.get(), "!");
    EXPECT_TRUE((*context)->hasChanges());
    // The expected text is read back from the view, because the place of the insertion point is
    // not set here.
    const QString first = d.notes->string();
    EXPECT_EQ(core::textOf(d.person(1)->valueForKey("notes")), first);
    ui::testing::typeText(d.window.get(), "?!");
    EXPECT_EQ(core::textOf(d.person(1)->valueForKey("notes")), first);
    const QString typed = d.notes->string();
    // The edit must end before the selection changes: in the other order the text would be written
    // to Ada, who is row 0.
    d.clickRow(0);
    EXPECT_EQ(core::textOf(d.person(1)->valueForKey("notes")), typed);
    EXPECT_EQ(intsOf(d.persons->selectionIndexes()), QList<int>({0}));
    endOfEvent();
    EXPECT_EQ(d.nameField->stringValue(), "Ada");

    // Ada's switches (5): a click on row 1 writes 7; a radio cell writes its tag; a pop-up
    // item sets her team; none comes back as a refresh of its control.
    const auto refreshedAllBut = [&d](const QString &writer) {
        endOfEvent();
        for (const QString &line : d.takeRefreshes())
            EXPECT_EQ(line.section(u' ', 1).toInt(), line.startsWith(writer + u' ') ? 0 : 1)
                << line.toStdString();
    };
    d.takeRefreshes();
    d.clickMatrixRow(d.switches, 1);
    EXPECT_EQ(core::textOf(d.person(0)->valueForKey("flags")), "7");
    refreshedAllBut("switches");
    d.clickMatrixRow(d.radio, 2);
    EXPECT_EQ(core::textOf(d.person(0)->valueForKey("kind")), "2");
    refreshedAllBut("radio");
    d.window->makeFirstResponder(d.popUp.get());
    // Ada starts with team 1, Red at index 0, so one step down chooses Blue at index 1. The value
    // stored is the team object itself.
    ui::testing::typeKey(d.window.get(), Qt::Key_Down);
    EXPECT_EQ(d.person(0)->valueForKey("team"), d.teams->displayedObjectAtIndex(1));
    refreshedAllBut("pop-up");
    EXPECT_EQ(d.teamField->stringValue(), "Blue");

    // A name typed and Tab.
    d.window->makeFirstResponder(d.nameField.get());
    // Command-A selects the old name, so the typed text replaces it instead of being added to it.
    ui::testing::typeKey(d.window.get(), Qt::Key_A, ui::CommandKeyMask, "a");
    ui::testing::typeText(d.window.get(), "Ada Lovelace");
    ui::testing::typeKey(d.window.get(), Qt::Key_Tab, 0, "\t");
    EXPECT_EQ(core::textOf(d.person(0)->valueForKey("name")), "Ada Lovelace");
    endOfEvent();
    EXPECT_EQ(namesShown(d).first(), "Ada Lovelace");

    // A bold run and a plain one typed in the rich view, stored as RTF when it ends.
    d.window->makeFirstResponder(d.richNotes.get());
    d.richNotes->setTypingAttributes(
        core::Dictionary::with({{ui::FontAttributeName, ui::Font::boldSystemFontOfSize(12)}}));
    ui::testing::typeText(d.window.get(), "Bold");
    d.richNotes->setTypingAttributes(
        core::Dictionary::with({{ui::FontAttributeName, ui::Font::systemFontOfSize(12)}}));
    ui::testing::typeText(d.window.get(), " plain");
    d.window->makeFirstResponder(nullptr);
    EXPECT_EQ(runsOf(d.person(0)->valueForKey("richNotes")),
              QStringList({"Bold:700", " plain:400"}));

    // A picture file dropped on the image view is stored as data.
    auto board = ui::Pasteboard::pasteboardWithName("PaneloreDemonstrationDrop");
    board->declareTypesOwner({ui::FilenamesPboardType}, nullptr);
    board->setPropertyListForType(core::Array::with({core::str(png)}), ui::FilenamesPboardType);
    ui::testing::FakeDraggingInfo drag;
    drag.pasteboard = board;
    EXPECT_TRUE(ui::testing::dropOnto(d.photo.get(), drag));
    // The comparison is with the bytes of the file, so the picture must be stored as it was
    // dropped and not encoded anew.
    const QByteArray picture = core::FileManager::defaultManager()->contentsAtPath(png)->bytes();
    EXPECT_EQ(core::cast<core::Data>(d.person(0)->valueForKey("photo"))->bytes(), picture);

    // The switch column of the table: Dee becomes active.
    d.clickRow(3, 3);
    EXPECT_EQ(core::textOf(d.person(3)->valueForKey("active")), "1");
    d.clickRow(0);
    endOfEvent();
    ui::testing::snapshot(d.window.get(), "panelore_bindings");

    // The search field filters as one types, case ignored, by name or notes.
    d.window->makeFirstResponder(d.searchField.get());
    ui::testing::typeText(d.window.get(), "ad");
    endOfEvent();
    EXPECT_EQ(namesShown(d), QStringList({"Ada Lovelace", "Bob"}));
    ui::testing::typeText(d.window.get(), "a");
    endOfEvent();
    EXPECT_EQ(namesShown(d), QStringList({"Ada Lovelace", "Bob"}));
    ui::testing::snapshot(d.window.get(), "panelore_bindings_filtered");
    // Three keys for the three letters of "ada"; the emptied field has to show all four persons
    // again.
    for (int i = 0; i < 3; ++i)
        ui::testing::typeKey(d.window.get(), Qt::Key_Backspace);
    endOfEvent();
    EXPECT_EQ(namesShown(d).size(), 4);

    // After the save a second context, fetching afresh, sees every value written.
    (*context)->saveChanges();
    // A context of its own has to get the values from the database, so an edit that had only
    // reached the first context's objects would be missing here.
    auto second = live.context();
    ASSERT_TRUE(*second);
    auto stored = LivePersons::persons(*second);
    auto ada = core::cast<FBObject>(stored->displayedObjectAtIndex(0));
    auto bob = core::cast<FBObject>(stored->displayedObjectAtIndex(1));
    EXPECT_EQ(core::textOf(ada->valueForKey("name")), "Ada Lovelace");
    EXPECT_EQ(core::textOf(ada->valueForKey("flags")), "7");
    EXPECT_EQ(core::textOf(ada->valueForKey("kind")), "2");
    EXPECT_EQ(core::textOf(ada->valueForKey("team.name")), "Blue");
    EXPECT_EQ(runsOf(ada->valueForKey("richNotes")), QStringList({"Bold:700", " plain:400"}));
    EXPECT_EQ(core::cast<core::Data>(ada->valueForKey("photo"))->bytes(), picture);
    EXPECT_EQ(core::textOf(bob->valueForKey("notes")), typed);
    EXPECT_EQ(core::textOf(stored->displayedObjectAtIndex(3)->valueForKey("active")), "1");
}
