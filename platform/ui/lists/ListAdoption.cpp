// The table and outline views take over the list widgets of interface files: a table widget
// becomes a table view, a tree widget an outline view, each with the columns the file
// declares: their titles and widths, identifiers from the list "columnIdentifiers" (in
// column order; a column without one is identified by its title) and formatters of their
// data cells from the list "columnFormatters" (the form of the "formatter" property).
#include "OutlineView.h"
#include "TableColumn.h"
#include "TableView.h"

#include <platform/ui/app/AdoptedViews_p.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/controls/Cell.h>
#include <platform/ui/format/Formatter.h>
#include <platform/ui/format/FormatterAdoption_p.h>

#include <platform/core/values/String.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>

namespace ui {

namespace {

struct DeclaredColumn
{
    QString title;
    int width = 0;
};

void addColumns(TableView &table, const QWidget *widget, const std::vector<DeclaredColumn> &list,
                const NibLoader &loader)
{
    const QStringList identifiers = widget->property("columnIdentifiers").toStringList();
    const QStringList formatters = widget->property("columnFormatters").toStringList();
    for (size_t i = 0; i < list.size(); ++i) {
        const QString identifier =
            qsizetype(i) < identifiers.size() ? identifiers.at(qsizetype(i)) : list[i].title;
        auto column = TableColumn::initWithIdentifier(core::str(identifier));
        column->setTitle(list[i].title);
        if (list[i].width > 0)
            column->setWidth(list[i].width);
        if (qsizetype(i) < formatters.size())
            if (auto formatter =
                    detail::formatterOfInterfaceFile(formatters.at(qsizetype(i)), loader))
                column->dataCell()->setFormatter(formatter);
        table.addTableColumn(column);
    }
}

core::Ref<View> adoptTableWidget(QWidget *widget, NibLoader &loader)
{
    auto *qt = static_cast<QTableWidget *>(widget);
    auto table = core::cast<TableView>(loader.makeView(qt, TableView::staticClass()));
    std::vector<DeclaredColumn> columns;
    for (int i = 0; i < qt->columnCount(); ++i) {
        const QTableWidgetItem *item = qt->horizontalHeaderItem(i);
        columns.push_back(
            {item ? item->text() : QString(), qt->horizontalHeader()->sectionSize(i)});
    }
    addColumns(*table, qt, columns, loader);
    const QHeaderView *top = qt->horizontalHeader();
    if (top->testAttribute(Qt::WA_WState_ExplicitShowHide) && top->isHidden())
        table->setHeaderView(nullptr);
    detail::replaceDesignerWidget(qt, table->widget(), false);
    return table;
}

core::Ref<View> adoptTreeWidget(QWidget *widget, NibLoader &loader)
{
    auto *qt = static_cast<QTreeWidget *>(widget);
    auto outline = core::cast<OutlineView>(loader.makeView(qt, OutlineView::staticClass()));
    std::vector<DeclaredColumn> columns;
    const QTreeWidgetItem *header = qt->headerItem();
    for (int i = 0; i < qt->columnCount(); ++i)
        columns.push_back({header ? header->text(i) : QString(), qt->header()->sectionSize(i)});
    addColumns(*outline, qt, columns, loader);
    if (qt->isHeaderHidden())
        outline->setHeaderView(nullptr);
    detail::replaceDesignerWidget(qt, outline->widget(), false);
    return outline;
}

struct ListAdopters
{
    ListAdopters()
    {
        NibRegistry::registerWidgetAdopter(QStringLiteral("QTableWidget"), adoptTableWidget);
        NibRegistry::registerWidgetAdopter(QStringLiteral("QTreeWidget"), adoptTreeWidget);
    }
};

const ListAdopters listAdopters;

} // namespace

} // namespace ui
