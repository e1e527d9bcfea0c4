#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

namespace ui {

class LayoutManager;
class View;

// The area text is laid out in: a width and a height in points (text taller than the
// height is laid out all the same; only the width breaks lines), and padding at both ends
// of every line. A container belongs to one layout manager; a text view showing it follows
// its width or height when asked to.
class UI_EXPORT TextContainer : public core::Object
{
    CORE_OBJECT(TextContainer)
public:
    explicit TextContainer(core::Size size = {1.0e7, 1.0e7}) : _size(size) {}
    static core::Ref<TextContainer> initWithContainerSize(core::Size size);

    [[nodiscard]] core::Size containerSize() const { return _size; }
    // Lays the text out again when the width changes.
    void setContainerSize(core::Size size);
    [[nodiscard]] bool widthTracksTextView() const { return _widthTracksTextView; }
    void setWidthTracksTextView(bool flag) { _widthTracksTextView = flag; }
    [[nodiscard]] double lineFragmentPadding() const { return _lineFragmentPadding; }
    void setLineFragmentPadding(double padding);

    // The view showing the container (nil without one).
    [[nodiscard]] View *textView() const { return _textView; }
    void setTextView(View *view) { _textView = view; }
    [[nodiscard]] LayoutManager *layoutManager() const { return _layoutManager; }
    void setLayoutManager(LayoutManager *layoutManager) { _layoutManager = layoutManager; }

private:
    core::Size _size;
    bool _widthTracksTextView = false;
    double _lineFragmentPadding = 5.0;
    View *_textView = nullptr;               // not owned: the text view sets and clears it
    LayoutManager *_layoutManager = nullptr; // not owned: the layout manager owns the container
};

} // namespace ui
