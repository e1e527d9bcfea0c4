#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Geometry.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>

namespace core {
class MutableDictionary;
}

namespace ui {
class Panel;
class View;
} // namespace ui

namespace panelore {

class InspectorProtocol;

// The one inspector panel of the process: for the object the user works on (the client)
// it shows the inspector registered for the client's exact class name, made by name on
// first need and kept for every later client of that class; without one it shows its empty
// view titled "Inspector". The panel comes from the interface file "Inspector" (frame name
// "Inspector"), loaded on first use; its minimum size is its size as loaded until
// setMinSize.
//
// The controller is the panel's delegate and passes on what the inspector shown answers:
// it claims every action that it or the current inspector implements, and a message it
// does not implement itself goes to the inspector. So menu actions and the panel's
// buttons reach the inspector through the responder chain while the panel is key.
class PANELORE_EXPORT InspectorController : public core::Object
{
    CORE_OBJECT(InspectorController)
public:
    InspectorController();
    ~InspectorController() override;

    static core::Ref<InspectorController> controller();

    // The client class's entry now names only the inspector class; an inspector made for
    // an earlier registration is forgotten.
    void registerInspectorControllerClassForClass(const QString &inspectorClassName,
                                                  const QString &clientClassName);
    // The inspector of the client's exact class, made on first need; nil when none is
    // registered or the class cannot be made as an inspector.
    [[nodiscard]] core::Id controllerForClient(const core::Id &client);
    void activateClient(const core::Id &client);
    void activateClientUserInfo(const core::Id &client, const core::Id &userInfo);
    // The current inspector's client; nil without one.
    [[nodiscard]] core::Id client();
    void show();
    void showFirstPage();
    void showSecondPage();
    // Passed on to the current inspector when it answers them.
    void cut(const core::Id &sender);
    void delete_(const core::Id &sender);
    // YES when the current inspector validates the item; otherwise whether this controller
    // or the current inspector answers the item's action.
    [[nodiscard]] bool validateMenuItem(const core::Id &item);
    void setMinSize(core::Size size);

    // Forwarding to the current inspector.
    [[nodiscard]] bool respondsToSelector(core::Selector sel) const override;
    [[nodiscard]] QByteArray methodSignatureForSelector(core::Selector sel) const override;
    void forwardInvocation(core::Invocation &invocation) override;
    // This controller when it implements the action, else the current inspector when it
    // does; nullptr otherwise.
    [[nodiscard]] core::Object *targetForAction(core::Selector action) const;

    [[nodiscard]] const core::Id &currentInspector() const { return _currentInspector; }

    // Outlets of the interface file.
    [[nodiscard]] ui::Panel *panel() const { return _panel.get(); }
    void setPanel(const core::Ref<ui::Panel> &panel) { _panel = panel; }
    [[nodiscard]] ui::View *noInspectorBox() const { return _noInspectorBox.get(); }
    void setNoInspectorBox(const core::Ref<ui::View> &view) { _noInspectorBox = view; }

private:
    void showView(ui::View *view, const QString &title);
    [[nodiscard]] InspectorProtocol *current() const;

    core::Ref<ui::Panel> _panel;
    core::Ref<ui::View> _noInspectorBox;
    core::Ref<core::MutableDictionary> _controllerDic;
    core::Id _currentInspector;
};

} // namespace panelore
