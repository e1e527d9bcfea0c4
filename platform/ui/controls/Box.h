#pragma once

#include "BorderType.h"

#include <platform/ui/app/View.h>

#include <QString>

#include <memory>

namespace ui {

// Where a box shows its title, the platform's values; the positions below the top show it
// at the top as well.
enum class TitlePosition
{
    NoTitle = 0,
    AboveTop = 1,
    AtTop = 2,
    BelowTop = 3,
    AboveBottom = 4,
    AtBottom = 5,
    BelowBottom = 6
};

// A frame with a title around one content view, which fills the box inside its border and
// margins. setContentView swaps the view shown: the box keeps the view while it shows it,
// and the caller that keeps its own reference keeps the view when it is swapped out.
class UI_EXPORT Box : public View
{
    CORE_OBJECT(Box)
public:
    Box();
    explicit Box(const core::Rect &frame);
    ~Box() override;

    [[nodiscard]] View *contentView() const { return _contentView.get(); }
    void setContentView(const core::Ref<View> &view);
    [[nodiscard]] QString title() const { return _title; }
    void setTitle(const QString &title);
    [[nodiscard]] TitlePosition titlePosition() const { return _titlePosition; }
    void setTitlePosition(TitlePosition position);
    [[nodiscard]] BorderType borderType() const { return _borderType; }
    void setBorderType(BorderType type);
    // 5 by 5 unless set.
    [[nodiscard]] core::Size contentViewMargins() const { return _margins; }
    void setContentViewMargins(core::Size margins);

    void resizeSubviewsWithOldSize(core::Size oldSize) override;

    struct Widgets;

private:
    void tile();

    core::Ref<View> _contentView;
    QString _title;
    TitlePosition _titlePosition = TitlePosition::AtTop;
    BorderType _borderType = BorderType::GrooveBorder;
    core::Size _margins = {5, 5};
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
