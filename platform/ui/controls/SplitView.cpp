/*
 * Lays subviews out along one axis through a QSplitter, which is the view's own widget and owns
 * the orientation and the divider width. Subview sizes travel the other way: adjustSubviews reads
 * the frames, scales them to the room left between dividers and hands the list to the splitter.
 * The splitter is held weakly, so the methods that use it after construction first check that it
 * still exists.
 */
#include "SplitView.h"

#include <platform/core/runtime/Class.h>

#include <QList>
#include <QPointer>
#include <QSplitter>

#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(SplitView, View, "SplitView")
{
    c.alias(QStringLiteral("NSSplitView"));
    c.method("adjustSubviews", &SplitView::adjustSubviews);
    c.method("setVertical:", &SplitView::setVertical);
}

struct SplitView::Widgets
{
    QPointer<QSplitter> splitter;
};

SplitView::SplitView() : SplitView(core::Rect(0, 0, 200, 200)) {}

SplitView::SplitView(const core::Rect &frame) : View(new QSplitter(Qt::Vertical))
{
    _widgets = std::make_unique<Widgets>();
    // The cast holds because the constructor passed a new QSplitter to View, and widget() hands
    // that same object back.
    _widgets->splitter = static_cast<QSplitter *>(widget());
    _widgets->splitter->setChildrenCollapsible(false);
    setFrame(frame);
}

SplitView::~SplitView() = default;

bool SplitView::isVertical() const
{
    // Vertical dividers stand between subviews placed side by side.
    return _widgets->splitter && _widgets->splitter->orientation() == Qt::Horizontal;
}

void SplitView::setVertical(bool flag)
{
    if (QSplitter *splitter = _widgets->splitter)
        splitter->setOrientation(flag ? Qt::Horizontal : Qt::Vertical);
}

double SplitView::dividerThickness() const
{
    return _widgets->splitter ? _widgets->splitter->handleWidth() : 0;
}

void SplitView::adjustSubviews()
{
    QSplitter *splitter = _widgets->splitter;
    if (!splitter)
        return;
    // The splitter holds the subviews' widgets in the order they were added.
    const bool vertical = isVertical();
    QList<int> sizes;
    double total = 0;
    for (int i = 0; i < splitter->count(); ++i) {
        View *view = View::viewForWidget(splitter->widget(i));
        // A splitter widget with no view behind it still gets an entry, of 0, so that sizes keeps
        // one number for each splitter index.
        const double size = view ? (vertical ? view->frame().width() : view->frame().height()) : 0;
        sizes << int(std::lround(size));
        total += size;
    }
    // Dividers take their width out of the room first. With frames 50 and 150 wide, a split view
    // 405 wide and a divider of 5, the room is 400 and the total 200, so the sizes become 100 and
    // 300.
    const double room = (vertical ? frame().width() : frame().height()) -
                        dividerThickness() * std::max(0, splitter->count() - 1);
    // A total of 0 would divide by zero; the sizes then go to the splitter unscaled.
    if (total > 0 && room > 0)
        for (int &size : sizes)
            size = int(std::lround(size * room / total));
    splitter->setSizes(sizes);
}

void SplitView::resizeSubviewsWithOldSize(core::Size)
{
    // The splitter shares a new size among the subviews in proportion itself.
}

} // namespace ui
