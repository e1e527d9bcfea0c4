#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace ui {

class TabView;
class View;

// One page of a tab view: an identifier, the label on its tab and the view it shows (an
// empty view until set; setting nil puts an empty one back). The item owns its view; the tab view
// is not owned (nullptr while the item is in none).
class UI_EXPORT TabViewItem : public core::Object
{
    CORE_OBJECT(TabViewItem)
public:
    TabViewItem();
    explicit TabViewItem(const core::Id &identifier);
    ~TabViewItem() override;
    static core::Ref<TabViewItem> initWithIdentifier(const core::Id &identifier);

    [[nodiscard]] core::Id identifier() const { return _identifier; }
    void setIdentifier(const core::Id &identifier) { _identifier = identifier; }
    [[nodiscard]] const QString &label() const { return _label; }
    void setLabel(const QString &label);
    [[nodiscard]] View *view() const;
    void setView(const core::Ref<View> &view);
    [[nodiscard]] TabView *tabView() const { return _tabView; }

    QString description() const override;

private:
    friend class TabView;
    core::Id _identifier;
    QString _label;
    core::Ref<View> _view;
    TabView *_tabView = nullptr; // not owned: the tab view holds its items and clears this
};

} // namespace ui
