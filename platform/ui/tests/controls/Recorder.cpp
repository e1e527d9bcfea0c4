/*
 * Gives Recorder the handlers that let it stand in as target, delegate and data source for several
 * controls. Apart from the one that fills browser cells, the handlers append a line to heard, so
 * tests can check which messages came and in what order. Answers about items and rows are taken
 * from names, which a test fills beforehand and may change between requests.
 */
#include "Recorder.h"

#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/BrowserCell.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TabView.h>
#include <platform/ui/controls/TabViewItem.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

using namespace ui;

namespace {

// The states of a matrix's cells, "101".
QString statesOf(Matrix &matrix)
{
    // One character per cell in the order of cells(). A state other than zero counts as on, and
    // the cells must be ButtonCells.
    QString states;
    auto cells = matrix.cells();
    for (qsizetype i = 0; i < cells->count(); ++i)
        states += core::cast<ButtonCell>(cells->objectAtIndex(i))->state() ? u'1' : u'0';
    return states;
}

} // namespace

CORE_DEFINE_CLASS(Recorder, core::Object, "ControlsTestRecorder")
{
    // The line depends on the sender: a matrix adds its states, as in "act 101", a pop-up its
    // selected title, as in "act two", and other senders leave a plain "act". Tests compare these
    // lines exactly.
    c.method("act:", [](Recorder &r, const core::Id &sender) {
        QString line = QStringLiteral("act");
        if (auto matrix = core::cast<Matrix>(sender))
            line += u' ' + statesOf(*matrix);
        else if (auto popUp = core::cast<PopUpButton>(sender))
            line += u' ' + popUp->titleOfSelectedItem();
        r.heard << line;
    });
    c.method("doubleAct:",
             [](Recorder &r, const core::Id &) { r.heard << QStringLiteral("double"); });
    c.method("comboBoxWillDismiss:",
             [](Recorder &r, const core::Id &) { r.heard << QStringLiteral("dismiss"); });
    c.method("numberOfItemsInComboBox:", [](Recorder &r, const core::Id &) -> long long {
        // The counter is separate from heard, so it keeps its total when a test clears the lines.
        ++r.countCalls;
        r.heard << QStringLiteral("count");
        return r.names.size();
    });
    c.method("comboBox:objectValueForItemAtIndex:",
             [](Recorder &r, const core::Id &, long long index) -> core::Id {
                 r.heard << QStringLiteral("item %1").arg(index);
                 // QStringList::value returns an empty string for an index out of range, so a
                 // request past the end gets an empty item.
                 return core::str(r.names.value(int(index)));
             });
    c.method("tabView:willSelectTabViewItem:",
             [](Recorder &r, const core::Id &tabs, const core::Id &item) {
                 auto tabView = core::cast<TabView>(tabs);
                 // Read while the message is being handled, so the line tells which tab was
                 // selected at that moment: "will B (shown A)" means that the change had not
                 // happened yet. Without a selected tab it says "none".
                 auto selected = tabView ? tabView->selectedTabViewItem() : nullptr;
                 r.heard << QStringLiteral("will %1 (shown %2)")
                                .arg(core::cast<TabViewItem>(item)->label(),
                                     selected ? selected->label() : QStringLiteral("none"));
             });
    c.method("tabView:didSelectTabViewItem:",
             [](Recorder &r, const core::Id &tabs, const core::Id &item) {
                 auto tabView = core::cast<TabView>(tabs);
                 auto selected = tabView ? tabView->selectedTabViewItem() : nullptr;
                 r.heard << QStringLiteral("did %1 (shown %2)")
                                .arg(core::cast<TabViewItem>(item)->label(),
                                     selected ? selected->label() : QStringLiteral("none"));
             });
    // A browser of hosts and their databases: column 0 lists the names, "hosta" has "Beta".
    c.method("browser:numberOfRowsInColumn:",
             [](Recorder &r, const core::Id &browser, long long column) -> long long {
                 r.heard << QStringLiteral("rows %1").arg(column);
                 if (column == 0)
                     return r.names.size();
                 // Past column 0 the count depends on the path to column 1, whichever column is
                 // asked about: one row if that path is "/hosta", otherwise none.
                 auto b = core::cast<Browser>(browser);
                 return b->pathToColumn(1) == QStringLiteral("/hosta") ? 1 : 0;
             });
    c.method(
        "browser:willDisplayCell:atRow:column:",
        [](Recorder &r, const core::Id &, const core::Id &cell, long long row, long long column) {
            auto browserCell = core::cast<BrowserCell>(cell);
            // Names in column 0 are branches that can open a further column; the cells beyond it
            // are leaves and end the path.
            if (column == 0) {
                browserCell->setStringValue(r.names.value(int(row)));
                browserCell->setLeaf(false);
            } else {
                browserCell->setStringValue(QStringLiteral("Beta"));
                browserCell->setLeaf(true);
            }
        });
    // Column 0 is reported as invalid and other columns as valid; the question is noted before the
    // answer.
    c.method("browser:isColumnValid:", [](Recorder &r, const core::Id &, long long column) {
        r.heard << QStringLiteral("valid? %1").arg(column);
        return column != 0;
    });
}
