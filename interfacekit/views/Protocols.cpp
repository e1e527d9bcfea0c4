// The defaults of the container view's protocols: each answers as an object without the
// operation.
#include "FBContainerViewDataSourceProtocol.h"
#include "FBContainerViewDelegate.h"
#include "FBContainerViewDragHandlerProtocol.h"
#include "FBContainerViewDropHandlerProtocol.h"
#include "FBItemViewItemProtocol.h"

#include <platform/ui/graphics/Image.h>

namespace panelore {

// Defaulted out of line, so the destructor is compiled here and not in each source that includes
// the header.
FBItemViewItemProtocol::~FBItemViewItemProtocol() = default;

// A null QString also answers true to isEmpty(), so that test does not tell an item without a
// title from one whose title is empty.
QString FBItemViewItemProtocol::itemTitle()
{
    return {};
}

// The reference is empty, so a caller has to test it before using the image.
core::Ref<ui::Image> FBItemViewItemProtocol::itemImage()
{
    return {};
}

void FBItemViewItemProtocol::itemDoubleClicked() {}

FBContainerViewDataSourceProtocol::~FBContainerViewDataSourceProtocol() = default;
FBContainerViewDragHandlerProtocol::~FBContainerViewDragHandlerProtocol() = default;
FBContainerViewDropHandlerProtocol::~FBContainerViewDropHandlerProtocol() = default;

FBContainerViewDelegate::~FBContainerViewDelegate() = default;

QString FBContainerViewDelegate::containerViewTitleForItem(FBContainerView *, const core::Id &)
{
    return {};
}

core::Ref<ui::Image> FBContainerViewDelegate::containerViewImageForItem(FBContainerView *,
                                                                        const core::Id &)
{
    return {};
}

// An empty body rather than a pure method, so a delegate that ignores selection changes need not
// override it.
void FBContainerViewDelegate::containerViewSelectionDidChange(core::Notification *) {}

// Deletion stays off until a delegate overrides this.
bool FBContainerViewDelegate::isDeleteEnabled()
{
    return false;
}

// An empty list offers no type.
QStringList FBContainerViewDelegate::pboardTypes()
{
    return {};
}

void FBContainerViewDelegate::pasteboardProvideDataForType(ui::Pasteboard *, const QString &) {}

} // namespace panelore
