// The layer's table against a bare Qt table: 100,000 rows of three text columns. Each pass
// reloads, paints the whole 800 by 900 viewport once, then pages down 100 times, painting
// each page: through a data source and ui::TableView (the column's text cell drawing each
// value), and through a QTableView over a QAbstractTableModel answering the same strings.
// Both are measured in the same run; the layer's table is to take at most twice the bare
// time.
#include <platform/ui/app/Application.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/lists/TableViewDataSource.h>

#include <platform/core/values/String.h>

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Both tables get their strings from text() and are scrolled and painted by paintPages(), so the
// timings differ by the table code and not by the data or the drawing target. Layer and Bare each
// hold a data side and a view set up once in the constructor; their pass() reloads, then hands the
// widget to paintPages(). The registered benchmarks run first, then main() builds its own pair and
// prints the ratio from millisecondsPerPass(). The application object must exist before either
// table is built.
constexpr int Rows = 100000;
constexpr int Columns = 3;
constexpr int Pages = 100;
const QSize Viewport(800, 900);

// Formats a new string on each call, with no cache, so both tables pay the same for a cell: row 7,
// column 2 gives "row 7, column 2".
QString text(long row, long column)
{
    return QStringLiteral("row %1, column %2").arg(row).arg(column);
}

class Source final : public ui::TableViewDataSource
{
public:
    long numberOfRowsInTableView(ui::TableView *) override { return Rows; }
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *table, ui::TableColumn *column,
                                                   long row) override
    {
        // The table passes a column object, so its position is looked up to get the number the
        // bare model receives directly.
        return core::String::with(text(row, table->indexOfTableColumn(column)));
    }
};

class BareModel final : public QAbstractTableModel
{
public:
    // A valid parent is a cell, and cells have no children here, so it must report 0 rows.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Qt also asks for fonts, colours and alignment through this method; an empty QVariant
        // leaves those at the view's defaults.
        if (role != Qt::DisplayRole)
            return {};
        return text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return QStringLiteral("Column %1").arg(section);
    }
    void reload()
    {
        // Nothing changes between the two calls. The reset signals alone make the view drop what
        // it knows of the model, as the counterpart of reloadData().
        beginResetModel();
        endResetModel();
    }
};

// One pass over a Qt table view widget: the full paint, then each page down painted.
int paintPages(QAbstractScrollArea *view, QImage &canvas)
{
    int painted = 0;
    // The previous pass ended 100 pages down, so without this the passes would not paint the same
    // rows.
    view->verticalScrollBar()->setValue(0);
    view->render(&canvas);
    ++painted;
    for (int page = 0; page < Pages; ++page) {
        // At 17 pixels a row, 900 pixels hold about 52 rows, so 100 pages cover some 5,300 of the
        // bare table's 100,000 rows and the scroll bar does not stop at its end.
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        view->render(&canvas);
        ++painted;
    }
    return painted;
}

struct Layer
{
    // Declared before the table, which is given its bare address, so that it is destroyed after
    // the table reference.
    Source source;
    core::Ref<ui::TableView> table =
        core::make<ui::TableView>(core::Rect(0, 0, Viewport.width(), Viewport.height()));
    Layer()
    {
        // Three columns of 250 make 750, which fits the width of 800. Bare uses the same widths.
        for (int c = 0; c < Columns; ++c) {
            auto column =
                ui::TableColumn::initWithIdentifier(core::String::with(QString::number(c)));
            column->setTitle(QStringLiteral("Column %1").arg(c));
            column->setWidth(250);
            table->addTableColumn(column);
        }
        table->setDataSource(&source);
    }
    int pass(QImage &canvas)
    {
        table->reloadData();
        // The cast is unchecked: the table's widget must be a scroll area, since paintPages()
        // drives its vertical scroll bar.
        return paintPages(static_cast<QAbstractScrollArea *>(table->widget()), canvas);
    }
};

struct Bare
{
    BareModel model;
    QTableView view;
    Bare()
    {
        view.setModel(&model);
        view.resize(Viewport);
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(17);
        for (int c = 0; c < Columns; ++c)
            view.setColumnWidth(c, 250);
    }
    int pass(QImage &canvas)
    {
        model.reload();
        return paintPages(&view, canvas);
    }
};

QImage makeCanvas()
{
    // A new QImage holds uninitialised pixels, hence the fill.
    QImage canvas(Viewport, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    return canvas;
}

void BM_LayerTable(benchmark::State &state)
{
    Layer layer;
    QImage canvas = makeCanvas();
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.pass(canvas));
}
BENCHMARK(BM_LayerTable)->Unit(benchmark::kMillisecond);

void BM_BareQTableView(benchmark::State &state)
{
    Bare bare;
    QImage canvas = makeCanvas();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.pass(canvas));
}
BENCHMARK(BM_BareQTableView)->Unit(benchmark::kMillisecond);

// One untimed run fills the caches, then the mean of five is returned: 50,000,000 ns in total
// gives 10 ms.
template <class Run> double millisecondsPerPass(Run &&run)
{
    run(); // warm
    QElapsedTimer clock;
    clock.start();
    constexpr int passes = 5;
    for (int i = 0; i < passes; ++i)
        run();
    return double(clock.nsecsElapsed()) / 1e6 / passes;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the variable when the application is created, so it is set first. A platform chosen
    // by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application::sharedApplicationWithArguments(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Layer layer;
    Bare bare;
    QImage canvas = makeCanvas();
    const double ours = millisecondsPerPass([&] { return layer.pass(canvas); });
    const double qt = millisecondsPerPass([&] { return bare.pass(canvas); });
    std::printf("reload, full paint and %d painted page-downs: layer %.1f ms, bare QTableView "
                "%.1f ms, ratio %.2f (target at most 2)\n",
                Pages, ours, qt, ours / qt);
    ui::Application::shutDown();
    return 0;
}
