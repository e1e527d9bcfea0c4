// "MainMenu", the application's main interface: it makes the delegate with the two databases
// windows as its outlets and the main menu from one table.
#include "MainMenu.h"

#include "AppStrings.h"
#include "Controller.h"

#include <app/find/TextFinder.h>

#include <interfacekit/databases/FBDatabasesContainerViewController.h>
#include <interfacekit/databases/FBDatabasesTableViewController.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>

#include <platform/core/runtime/Class.h>

namespace quillary {

namespace {

// mainMenuRows copies this into the Delete row on its first call, so that call belongs after
// static initialization.
const QString backspace = QString(QChar(ui::BackspaceCharacter));

} // namespace

// The rows of one menu have to stay together: buildMainMenu starts a new menu whenever the name
// differs from the row before. A "File" row placed after the "Edit" rows would produce a second
// File menu.
const std::vector<MainMenuRow> &mainMenuRows()
{
    // Built once, on the first call, and shared by reference afterwards. The values after the key
    // are tag, plain and toFinder in that order: Delete's "0, true" makes Backspace work without
    // Ctrl, and Find's "0, false, true" keeps Ctrl and goes to the finder.
    static const std::vector<MainMenuRow> rows = {
        {"Quillary", "About Quillary", "showAboutPanel:", {}},
        {"Quillary", "", "", {}},
        {"Quillary", "Preferences...", "showPreferences:", QStringLiteral(",")},
        {"Quillary", "", "", {}},
        {"Quillary", "Quit Quillary", "terminate:", QStringLiteral("q")},
        {"File", "New Document", "createDocument:", QStringLiteral("n")},
        {"File", "New Book", "newBook:", {}},
        {"File", "New Section", "newSection:", {}},
        {"File", "New Folder", "newFolder:", {}},
        {"File", "Open...", "openDocument:", QStringLiteral("o")},
        {"File", "", "", {}},
        {"File", "New Database...", "newDatabase:", {}},
        {"File", "", "", {}},
        {"File", "Close", "performClose:", QStringLiteral("w")},
        {"File", "Save", "save:", QStringLiteral("s")},
        {"File", "Revert", "revert:", {}},
        {"File", "", "", {}},
        {"File", "Import...", "inbringer:", {}},
        {"File", "Export...", "outbringer:", {}},
        {"Edit", "Undo", "undo:", QStringLiteral("z")},
        {"Edit", "Redo", "redo:", {}},
        {"Edit", "", "", {}},
        {"Edit", "Cut", "cut:", QStringLiteral("x")},
        {"Edit", "Copy", "copy:", QStringLiteral("c")},
        {"Edit", "Paste", "paste:", QStringLiteral("v")},
        {"Edit", "Delete", "delete:", backspace, 0, true},
        {"Edit", "Add Item", "insert:", {}},
        {"Edit", "Select All", "selectAll:", QStringLiteral("a")},
        {"Edit", "", "", {}},
        {"Edit", "Find...", "orderFrontFindPanel:", QStringLiteral("f"), 0, false, true},
        {"Edit", "Find Next", "findNext:", QStringLiteral("g"), 0, false, true},
        {"Edit", "Find Previous", "findPrevious:", {}, 0, false, true},
        {"Format", "Emphasis", "createEmphasis:", {}},
        {"Format", "Raw LaTeX", "lexwrite:", {}},
        {"Format", "Theorem", "createTheorem:", {}},
        {"Format", "List", "createEnumerate:", {}},
        {"Format", "Remove Structure", "removeProperty:", {}},
        {"Format", "", "", {}},
        {"Format", "Formula", "insertFormula:", {}},
        {"Format", "Formula Number", "addFormulaNumber:", {}},
        {"Format", "Upgrade Part", "upgradePart:", {}},
        {"Format", "Downgrade Part", "downgradePart:", {}},
        {"View", "Highlight Section Titles", "hightlightSectionTitles:", {}},
        {"View", "", "", {}},
        {"View", "Zoom...", "scale:", {}},
        {"View", "Zoom In", "zoomIn:", {}},
        {"View", "Zoom Out", "zoomOut:", {}},
        {"View", "", "", {}},
        {"View", "Log Text", "logDescription:", {}},
        {"Windows", "Inspector", "showInspector:", QStringLiteral("i")},
        {"Windows", "Attributes", "showAttributes:", {}},
        {"Windows", "Connections", "showConnections:", {}},
        {"Windows", "", "", {}},
        {"Windows", "Fetch Pane", "showFetchPane:", {}},
        {"Windows", "Bibliographies", "showBibliographies:", {}},
        {"Windows", "Categories", "editCategories:", {}},
        {"Help", "Quillary Help", "showHelp:", {}},
    };
    return rows;
}

QStringList mainMenuCtrlKeys()
{
    QStringList keys;
    // Separators and items without a shortcut drop out through their empty key, and Delete through
    // its plain flag. The list thus starts with ",", "q", "n" and ends with "i". Nothing filters
    // duplicates, so a key given to two rows would appear twice.
    for (const MainMenuRow &row : mainMenuRows())
        if (!row.key.isEmpty() && !row.plain)
            keys << row.key;
    return keys;
}

namespace {

// Runs when "MainMenu" is loaded. It connects the controller's outlets, gives the objects to the
// loader, turns the rows into menus in one pass, and hands the delegate and the finished menu to
// the application last.
void buildMainMenu(ui::NibLoader &loader)
{
    auto controller = core::make<Controller>();
    auto tableViewController = core::make<panelore::FBDatabasesTableViewController>();
    auto containerViewController = core::make<panelore::FBDatabasesContainerViewController>();
    // The outlets are set before the controller becomes the delegate, because
    // applicationDidFinishLaunching reads them and skips a window whose outlet is null.
    controller->setTableViewController(tableViewController);
    controller->setContainerViewController(containerViewController);
    // The local Refs end with this function and setDelegate gets a bare pointer, so it is the
    // loader that has to keep the controller alive.
    loader.addObject(controller, QStringLiteral("Controller"));
    loader.addObject(tableViewController, QStringLiteral("tableViewController"));
    loader.addObject(containerViewController, QStringLiteral("containerViewController"));

    auto main = core::make<ui::Menu>(QStringLiteral("MainMenu"));
    ui::Menu *current = nullptr;
    QString currentName;
    for (const MainMenuRow &row : mainMenuRows()) {
        const QString name = QString::fromUtf8(row.menu);
        // The untranslated names are compared, so two menus whose translations happen to be equal
        // stay apart. The present table gives seven menus, from "Quillary" to "Help".
        if (!current || name != currentName) {
            auto menu = core::make<ui::Menu>(localizedString(name));
            // The item in the menu bar has an empty action and only carries the submenu. It has to
            // take the menu inside this block, since current is a bare pointer once the local Ref
            // is gone.
            main->addItemWithTitleActionKeyEquivalent(localizedString(name), core::Selector(), {})
                ->setSubmenu(menu);
            current = menu.get();
            currentName = name;
        }
        // The action alone marks a separator; the title is not looked at.
        if (!*row.action) {
            current->addItem(ui::MenuItem::separatorItem());
            continue;
        }
        const core::Ref<ui::MenuItem> item = current->addItemWithTitleActionKeyEquivalent(
            localizedString(QString::fromUtf8(row.title)), core::Selector(row.action), row.key);
        item->setTag(row.tag);
        // A mask of 0 takes away the modifier the item would otherwise have, so the key works
        // alone.
        if (row.plain)
            item->setKeyEquivalentModifierMask(0);
        // A fixed target sends the find actions to the shared finder whichever view has the focus.
        if (row.toFinder)
            item->setTarget(TextFinder::sharedInstance());
    }
    ui::Application *application = ui::Application::sharedApplication();
    // The delegate is not retained: the file's objects stay for the process.
    application->setDelegate(controller.get());
    application->setMainMenu(main);
}

// Static initialization only registers the function under this name; no menu is built at that
// point.
const ui::NibRegistrar mainMenuFile("MainMenu", "", &buildMainMenu);

} // namespace

} // namespace quillary
