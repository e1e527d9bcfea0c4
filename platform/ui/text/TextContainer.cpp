/*
 * Holds the measures for laying out text and tells the layout manager, if one is set, when a
 * change can move line breaks.
 */
#include "TextContainer.h"

#include "LayoutManager.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(TextContainer, core::Object, "TextContainer")
{
    c.alias(QStringLiteral("NSTextContainer"));
}

core::Ref<TextContainer> TextContainer::initWithContainerSize(core::Size size)
{
    return core::make<TextContainer>(size);
}

void TextContainer::setContainerSize(core::Size size)
{
    // Compared before _size is overwritten. Going from 400 by 300 to 400 by 900 notifies nobody.
    const bool widthChanged = size.width != _size.width;
    _size = size;
    if (widthChanged && _layoutManager)
        _layoutManager->textContainerChangedGeometry(this);
}

void TextContainer::setLineFragmentPadding(double padding)
{
    if (padding == _lineFragmentPadding)
        return;
    _lineFragmentPadding = padding;
    if (_layoutManager)
        _layoutManager->textContainerChangedGeometry(this);
}

} // namespace ui
