#pragma once

// What the four pages of the administration window share: their session (not owned), the
// window of their interface file and its box, the view their tab shows.
#include "DBCPageViewControllerProtocol.h"

#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>

#include <platform/core/runtime/Object.h>

// Registers the setter of a page's outlet that the page does not own (its window does).
#define PAGE_OUTLET(Page, setter, field, Type)                                                     \
    c.method(setter, [](Page &o, const core::Id &v) { o.field = core::cast<Type>(v).get(); })

namespace panelore {

class DatabaseManager;
class FBMetaController;

class PANELORE_EXPORT DBCPageController : public core::Object, public DBCPageViewControllerProtocol
{
    CORE_OBJECT(DBCPageController)
public:
    DBCPageController() = default;
    ~DBCPageController() override;

    [[nodiscard]] ui::View *pageView() const override { return _box.get(); }
    void deactivate() override {}

    [[nodiscard]] ui::Window *window() const { return _window.get(); }
    void setWindow(const core::Ref<ui::Window> &window) { _window = window; }
    [[nodiscard]] ui::View *box() const { return _box.get(); }
    void setBox(const core::Ref<ui::View> &box) { _box = box; }

protected:
    [[nodiscard]] FBMetaController *meta() const;
    [[nodiscard]] bool isSystemSession() const;

    DatabaseManager *_connectionController = nullptr; // the session owns its pages
    core::Ref<ui::Window> _window;
    core::Ref<ui::View> _box;
};

} // namespace panelore
