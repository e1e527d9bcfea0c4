// A table bound to a display group against a bare Qt table. 10,000 stored objects of a
// three-attribute entity, made in memory, in a display group filled by setObjectArray and
// shown in a ui::TableView of three columns bound through bindToDisplayGroupEditable, in an
// 800 by 900 viewport, offscreen; beside it a QTableView over a QAbstractTableModel that
// answers the same values from a vector of strings. Measured per visible row painted:
//   scrolling: 100 page-downs, each painted (target: at most 2.5 times the bare cost);
//   refresh:   one value changed through the display group, the refresh run (run loop
//              drained, viewport painted), against the bare model's reset and repaint
//              (target: at most 3 times).
// The same figures for 1,000 objects are printed beside them: a refresh that walked every
// row would cost ten times as much at 10,000.
#include <interfacekit/associations/AssociationExtensions.h>

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QAbstractTableModel>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace keelstone;

namespace {

constexpr int Columns = 3;
constexpr int Pages = 100;
constexpr int Refreshes = 50;
const QSize Viewport(800, 900);
const char *const Keys[Columns] = {"name", "city", "note"};

QString text(long row, int column)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(Keys[column])).arg(row);
}

core::Ref<FBEntity> makeEntity()
{
    auto entity = core::make<FBEntity>();
    entity->setName("Item");
    entity->setExternalName("ITEM");
    for (const char *key : Keys) {
        auto attribute = core::make<FBAttribute>();
        attribute->setName(key);
        attribute->setColumnName(QString::fromLatin1(key).toUpper());
        attribute->setExternalType("VARCHAR");
        attribute->setValueClassName("NSString");
        entity->addAttribute(attribute);
    }
    return entity;
}

class BareModel final : public QAbstractTableModel
{
public:
    explicit BareModel(int rows)
    {
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < Columns; ++column)
                values.push_back(text(row, column));
    }
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(values.size() / Columns);
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return values[size_t(index.row()) * Columns + size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return QString::fromLatin1(Keys[section]);
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    std::vector<QString> values;
};

int visibleRows(QAbstractScrollArea *view, int rowHeight)
{
    return view->viewport()->height() / std::max(1, rowHeight);
}

// The full paint, then each page down painted; the rows painted.
int paintPages(QAbstractScrollArea *view, QImage &canvas, int rowHeight)
{
    view->verticalScrollBar()->setValue(0);
    view->render(&canvas);
    for (int page = 0; page < Pages; ++page) {
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        view->render(&canvas);
    }
    return (Pages + 1) * visibleRows(view, rowHeight);
}

void drainRunLoop()
{
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    loop->runUntil([loop] { return loop->pendingPerformCount() == 0; }, QDeadlineTimer(10000));
}

struct Bound
{
    core::Ref<FBDisplayGroup> group = core::make<FBDisplayGroup>();
    core::Ref<ui::TableView> table =
        core::make<ui::TableView>(core::Rect(0, 0, Viewport.width(), Viewport.height()));
    core::Ref<FBEntity> entity = makeEntity();
    long flips = 0;

    explicit Bound(int rows)
    {
        std::vector<core::Id> objects;
        objects.reserve(size_t(rows));
        for (int row = 0; row < rows; ++row) {
            auto object = FBObject::createObjectForEntity(entity);
            object->setValid();
            for (int column = 0; column < Columns; ++column)
                object->takeValueForKey(core::str(text(row, column)), Keys[column]);
            objects.push_back(object);
        }
        group->setObjectArray(core::Array::with(std::move(objects)));
        group->selectObjectAtIndex(0);
        for (const char *key : Keys) {
            auto column = ui::TableColumn::initWithIdentifier(core::str(key));
            column->setTitle(key);
            column->setWidth(250);
            table->addTableColumn(column);
        }
        panelore::bindToDisplayGroupEditable(*table, group, true);
        drainRunLoop();
    }
    ~Bound() { panelore::destroyAssociations(*table); }
    QAbstractScrollArea *view() const
    {
        return static_cast<QAbstractScrollArea *>(table->widget());
    }
    int scroll(QImage &canvas) { return paintPages(view(), canvas, int(table->rowHeight())); }
    // One value of the selected object changed through the group; the refresh runs and the
    // viewport is painted. The rows painted.
    int refresh(QImage &canvas)
    {
        ++flips;
        group->setSelectedObjectValueForKey(core::str(QStringLiteral("changed %1").arg(flips)),
                                            "name");
        drainRunLoop();
        view()->render(&canvas);
        return visibleRows(view(), int(table->rowHeight()));
    }
};

struct Bare
{
    BareModel model;
    QTableView view;
    long flips = 0;

    explicit Bare(int rows) : model(rows)
    {
        view.setModel(&model);
        view.resize(Viewport);
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(17);
        for (int c = 0; c < Columns; ++c)
            view.setColumnWidth(c, 250);
    }
    int scroll(QImage &canvas) { return paintPages(&view, canvas, 17); }
    int refresh(QImage &canvas)
    {
        ++flips;
        model.values[0] = QStringLiteral("changed %1").arg(flips);
        model.reset();
        view.render(&canvas);
        return visibleRows(&view, 17);
    }
};

QImage makeCanvas()
{
    QImage canvas(Viewport, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    return canvas;
}

void BM_BoundTableScroll(benchmark::State &state)
{
    Bound bound(int(state.range(0)));
    QImage canvas = makeCanvas();
    for (auto _ : state)
        benchmark::DoNotOptimize(bound.scroll(canvas));
}
BENCHMARK(BM_BoundTableScroll)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BoundTableRefresh(benchmark::State &state)
{
    Bound bound(int(state.range(0)));
    QImage canvas = makeCanvas();
    for (auto _ : state)
        benchmark::DoNotOptimize(bound.refresh(canvas));
}
BENCHMARK(BM_BoundTableRefresh)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BareQTableViewScroll(benchmark::State &state)
{
    Bare bare(int(state.range(0)));
    QImage canvas = makeCanvas();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.scroll(canvas));
}
BENCHMARK(BM_BareQTableViewScroll)->Arg(10000)->Unit(benchmark::kMillisecond);

// The thread's processor time in microseconds: the machine may be busy with other work,
// and everything measured here runs on this thread.
double cpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Microseconds per visible row painted over the passes.
template <class Run> double microsecondsPerRow(int passes, Run &&run)
{
    const double start = cpuMicroseconds();
    long rows = 0;
    for (int i = 0; i < passes; ++i)
        rows += run();
    return (cpuMicroseconds() - start) / double(std::max(1L, rows));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures
{
    double scroll, bareScroll, refresh, bareRefresh;
};

// Rounds of each measurement, the two tables taking turns; the medians.
Figures measure(int rows)
{
    constexpr int Rounds = 5;
    Bound bound(rows);
    Bare bare(rows);
    QImage canvas = makeCanvas();
    bound.scroll(canvas); // warm
    bare.scroll(canvas);
    std::vector<double> scroll, bareScroll, refresh, bareRefresh;
    for (int round = 0; round < Rounds; ++round) {
        scroll.push_back(microsecondsPerRow(1, [&] { return bound.scroll(canvas); }));
        bareScroll.push_back(microsecondsPerRow(1, [&] { return bare.scroll(canvas); }));
        refresh.push_back(microsecondsPerRow(Refreshes, [&] { return bound.refresh(canvas); }));
        bareRefresh.push_back(microsecondsPerRow(Refreshes, [&] { return bare.refresh(canvas); }));
    }
    return {median(scroll), median(bareScroll), median(refresh), median(bareRefresh)};
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application::sharedApplicationWithArguments(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Figures large = measure(10000);
    const Figures small = measure(1000);
    std::printf("per visible row painted, in microseconds of processor time, medians of 5 rounds "
                "(10,000 objects | 1,000 objects):\n");
    std::printf("scrolling, %d page-downs: bound %.2f, bare %.2f, ratio %.2f (target at most "
                "2.5) %s | bound %.2f, bare %.2f, ratio %.2f\n",
                Pages, large.scroll, large.bareScroll, large.scroll / large.bareScroll,
                large.scroll / large.bareScroll <= 2.5 ? "met" : "MISSED", small.scroll,
                small.bareScroll, small.scroll / small.bareScroll);
    std::printf("refresh of one value: bound %.2f, bare %.2f, ratio %.2f (target at most 3) %s | "
                "bound %.2f, bare %.2f, ratio %.2f\n",
                large.refresh, large.bareRefresh, large.refresh / large.bareRefresh,
                large.refresh / large.bareRefresh <= 3 ? "met" : "MISSED", small.refresh,
                small.bareRefresh, small.refresh / small.bareRefresh);
    ui::Application::shutDown();
    return 0;
}
