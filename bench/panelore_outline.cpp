// An outline bound to a book against a bare Qt tree. A book of 100 chapters with 20
// sections each through join rows, made in memory on the tests' book model, shown in an
// FBOutlineView through the outline association with a cell manager that lets every row
// through; expandItems: twice shows all 2,100 rows, then one paint of an 800 by 900
// viewport. Beside it a QTreeView over a QStandardItemModel with the same titles expands
// the same rows one by one and paints. Measured per row shown, in processor time (target:
// at most 4 times the bare cost); the cold first pass, which computes every child list, is
// printed separately.
#include <interfacekit/associations/FBOutlineViewAssociation.h>
#include <interfacekit/associations/OutlineCellManagerProtocol.h>
#include <interfacekit/views/FBOutlineView.h>

#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDataSource.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/lists/TableColumn.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace keelstone;

namespace {

// The tree's size lives in these two constants: both builders loop over them and the expected row
// count follows from them, so a change here keeps the outline and the tree view comparable.
constexpr int Chapters = 100;
constexpr int SectionsPerChapter = 20;
// A chapter adds its own row and one for each of its sections, 100 * (20 + 1) = 2,100. The book
// has no row of its own.
constexpr int Shown = Chapters * (SectionsPerChapter + 1);
const QSize Viewport(800, 900);

QString chapterTitle(int c)
{
    return QStringLiteral("Chapter %1").arg(c);
}
QString sectionTitle(int c, int s)
{
    return QStringLiteral("Section %1.%2").arg(c).arg(s);
}

// Tells the display group which entity it shows. The objects themselves are handed over with
// setObjectArray, so nothing is fetched through it.
class Source final : public FBDataSource
{
public:
    explicit Source(core::Ref<FBEntity> entity) : _entity(std::move(entity)) {}
    core::Ref<FBEntity> entity() const override { return _entity; }

private:
    core::Ref<FBEntity> _entity;
};

// Leaves the cell as it is, so the bound figure includes the cost of asking a cell manager but no
// work done by one.
class Manager final : public core::Object, public panelore::OutlineCellManagerProtocol
{
public:
    void outlineViewWillDisplayCellForTableColumnObject(ui::OutlineView *, ui::Cell *,
                                                        ui::TableColumn *,
                                                        const core::Id &) override
    {
        ++displays;
    }
    long displays = 0;
};

// Describes one depth of the outline. Both keys are paths: the sort key names the relationship
// first and then the attribute that orders its rows, the value key starts at the row's object. The
// two flags are strings, not numbers.
core::Ref<core::Dictionary> level(const char *sortKey, const char *valueKey)
{
    return core::Dictionary::with({{"sortKey", core::str(sortKey)},
                                   {"valueKey", core::str(valueKey)},
                                   {"targetEditable", core::str("1")},
                                   {"targetReceptive", core::str("1")}});
}

core::Ref<FBObject> make(const core::Ref<FBEntity> &entity)
{
    auto object = FBObject::createObjectForEntity(entity);
    object->setValid();
    return object;
}

// Work queued by connecting or disconnecting would otherwise run inside a later measurement or
// after its objects are gone. The wait ends when no perform is pending, or after 10,000 ms at the
// latest.
void drainRunLoop()
{
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    loop->runUntil([loop] { return loop->pendingPerformCount() == 0; }, QDeadlineTimer(10000));
}

// Members are destroyed in reverse order, so the outline and the group go before the model whose
// entities their objects use. The constructor builds the tree, fills the group and only then
// connects the association.
struct Bound
{
    core::Ref<FBModel> model = FBModel::initWithPath(
        QStringLiteral(QUILLARY_SOURCE_DIR "/interfacekit/tests/data/Books.eomodeld"));
    core::Ref<FBDisplayGroup> group = core::make<FBDisplayGroup>();
    core::Ref<panelore::FBOutlineView> outline =
        core::make<panelore::FBOutlineView>(core::Rect(0, 0, Viewport.width(), Viewport.height()));
    core::Ref<Manager> manager = core::make<Manager>();

    Bound()
    {
        const auto entity = [&](const char *name) { return model->entityNamed(name); };
        auto book = make(entity("Book"));
        for (int c = 0; c < Chapters; ++c) {
            auto chapter = make(entity("Chapter"));
            chapter->takeValueForKey(core::str(chapterTitle(c)), "title");
            // Ascending even numbers keep the sorted order equal to the order of creation: chapter
            // 0 gets 2, chapter 1 gets 4, chapter 99 gets 200.
            chapter->takeValueForKey(core::num(2 * c + 2), "sortIndex");
            book->addObjectToBothSidesOfRelationshipWithKey(chapter, "chapters");
            for (int s = 0; s < SectionsPerChapter; ++s) {
                auto section = make(entity("Section"));
                section->takeValueForKey(core::str(sectionTitle(c, s)), "string");
                // The order belongs to the join row and the text to the section behind it. That is
                // why the second level sorts on chapter_sections.sortIndex but reads its title one
                // step further, through section.string.
                auto join = make(entity("ChapterSection"));
                join->takeValueForKey(core::num(2 * s + 2), "sortIndex");
                join->takeValueForKey(section, "section");
                chapter->addObjectToBothSidesOfRelationshipWithKey(join, "chapter_sections");
            }
        }
        group->setDataSource(core::make<Source>(entity("Book")));
        group->setObjectArray(core::Array::with({book}));
        group->selectObjectAtIndex(0);
        // The outline is made in code and no nib wakes it, so the message is sent by hand. The
        // next line already needs a column at index 0.
        outline->perform("awakeFromNib");
        core::cast<ui::TableColumn>(outline->tableColumns()->objectAtIndex(0))->setWidth(700);
        auto association = core::make<panelore::FBOutlineViewAssociation>(outline);
        // The position in the array is the depth: chapters first, their sections second. Binding,
        // cell manager and source are all set before establishConnection.
        association->setBinding(
            core::Array::with({level("chapters.sortIndex", "title"),
                               level("chapter_sections.sortIndex", "section.string")}));
        association->setOutlineCellManager(manager);
        association->bindAspectDisplayGroupKey("source", group, QString());
        association->establishConnection();
        drainRunLoop();
    }
    // The association is disconnected and the queue emptied while group, outline and manager still
    // exist, since the members are released only after this body.
    ~Bound()
    {
        if (auto *association = outline->association())
            association->breakConnection();
        drainRunLoop();
    }
    // Opens both levels and paints; the rows shown.
    int pass(QImage &canvas)
    {
        outline->expandItems(nullptr);
        outline->expandItems(nullptr);
        // render paints synchronously into the image, so the paint falls inside the measured time
        // without a shown window or an event loop.
        static_cast<QAbstractScrollArea *>(outline->widget())->render(&canvas);
        // The real count is returned, not the expected one, so main can notice an outline that did
        // not open fully.
        return int(outline->numberOfRows());
    }
    void close()
    {
        outline->collapseItems(nullptr);
        outline->collapseItems(nullptr);
    }
};

// The view is declared after the model and so is destroyed first. Uniform row heights spare
// QTreeView measuring each row, which keeps the bare cost low.
struct Bare
{
    QStandardItemModel model;
    QTreeView view;

    Bare()
    {
        for (int c = 0; c < Chapters; ++c) {
            auto *chapter = new QStandardItem(chapterTitle(c));
            for (int s = 0; s < SectionsPerChapter; ++s)
                chapter->appendRow(new QStandardItem(sectionTitle(c, s)));
            model.appendRow(chapter);
        }
        view.setModel(&model);
        view.resize(Viewport);
        view.setUniformRowHeights(true);
    }
    int pass(QImage &canvas)
    {
        for (int c = 0; c < Chapters; ++c)
            view.expand(model.index(c, 0));
        view.render(&canvas);
        return Shown;
    }
    void close() { view.collapseAll(); }
};

double cpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The callable returns how many rows it showed, and the time is divided by that: 4,200
// microseconds for 2,100 rows give 2.0. A count of zero divides by 1 instead.
template <class Run> double perRow(Run &&run)
{
    const double start = cpuMicroseconds();
    const int rows = run();
    return (cpuMicroseconds() - start) / double(std::max(1, rows));
}

// Takes a copy because sorting reorders it. The list must not be empty; of five values the third
// is returned.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the variable when the application object is made, so it is set before that, and a
    // platform chosen by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application::sharedApplicationWithArguments(argc, argv);
    {
        QImage canvas(Viewport, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        Bound bound;
        Bare bare;
        int rows = 0;
        const double coldBound = perRow([&] { return rows = bound.pass(canvas); });
        const double coldBare = perRow([&] { return bare.pass(canvas); });
        if (rows != Shown)
            std::printf("rows shown %d, expected %d\n", rows, Shown);
        std::vector<double> bounds, bares;
        for (int round = 0; round < 5; ++round) {
            // Closing happens outside perRow, so collapsing is not charged to either side.
            bound.close();
            bare.close();
            bounds.push_back(perRow([&] { return bound.pass(canvas); }));
            bares.push_back(perRow([&] { return bare.pass(canvas); }));
        }
        const double b = median(bounds), q = median(bares);
        std::printf("per row shown (%d rows), microseconds of processor time, medians of 5:\n",
                    Shown);
        std::printf("expand twice and paint: bound %.2f, bare %.2f, ratio %.2f (target at most "
                    "4) %s\n",
                    b, q, b / q, b / q <= 4 ? "met" : "MISSED");
        std::printf("cold first pass: bound %.2f, bare %.2f, ratio %.2f\n", coldBound, coldBare,
                    coldBound / coldBare);
    }
    // The block above has ended by now, so the views and the image are destroyed while the
    // application still exists.
    ui::Application::shutDown();
    return 0;
}
