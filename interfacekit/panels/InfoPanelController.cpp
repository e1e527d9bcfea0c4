/*
 * Shows, in one shared panel, the inspector that matches the object being worked on, and relays
 * messages to it. Activating a client looks up its class name in a dictionary of registrations,
 * creates or reuses the inspector, swaps its view into the panel and then lets it take the client.
 * The current inspector is the state that the rest depends on: page switching, editing actions,
 * menu validation and message forwarding all go to it. Registrations must therefore be in place
 * before a client of that class is activated, or the empty view appears.
 */
#include "InfoPanelController.h"

#include "InspectorProtocol.h"
#include "ui_Inspector.h"

#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace panelore {

// These names also steer forwarding, because targetForAction looks among the class's methods
// before it asks the inspector. For example, "cut:" is listed and is handled here first, while
// setMinSize has no entry and is called from C++.
CORE_DEFINE_CLASS(InspectorController, core::Object, "InspectorController")
{
    c.classMethod("controller", [] { return core::Id(InspectorController::controller()); });
    c.method("setPanel:", [](InspectorController &o, const core::Id &v) {
        o.setPanel(core::cast<ui::Panel>(v));
    });
    c.method("setNoInspectorBox:", [](InspectorController &o, const core::Id &v) {
        o.setNoInspectorBox(core::cast<ui::View>(v));
    });
    c.method(
        "registerInspectorControllerClass:forClass:",
        [](InspectorController &o, const core::Id &inspectorClass, const core::Id &clientClass) {
            o.registerInspectorControllerClassForClass(core::textOf(inspectorClass),
                                                       core::textOf(clientClass));
        });
    c.method("activateClient:", &InspectorController::activateClient);
    c.method("activateClient:userInfo:", &InspectorController::activateClientUserInfo);
    c.method("client", &InspectorController::client);
    c.method("show", &InspectorController::show);
    c.method("showFirstPage", &InspectorController::showFirstPage);
    c.method("showSecondPage", &InspectorController::showSecondPage);
    c.method("cut:", &InspectorController::cut);
    c.method("delete:", &InspectorController::delete_);
    c.method("validateMenuItem:", &InspectorController::validateMenuItem);
}

InspectorProtocol::~InspectorProtocol() = default;

// The default refusal makes the controller fall back to activateClient, so an inspector with no
// use for the extra information need not override this.
bool InspectorProtocol::activateClientUserInfo(const core::Id &, const core::Id &)
{
    return false;
}

QString InspectorProtocol::title()
{
    // An empty title makes the controller use the client's class name in the panel title.
    return {};
}

// Both page methods do nothing by default, so an inspector without such pages can leave them out.
void InspectorProtocol::showFirstPage() {}

void InspectorProtocol::showSecondPage() {}

namespace {

const ui::NibRegistrar inspectorFile("Inspector", "InspectorController",
                                     &ui::designerWidgets<Ui::Inspector>);

// Keys of the entry kept for each client class: the first holds the inspector's class name from
// registration, the second the instance, added once it has been made.
const QString inspectorClassKey = QStringLiteral("inspectorClass");
const QString inspectorControllerKey = QStringLiteral("inspectorController");

// Never freed: its window must not outlive the application object.
core::Ref<InspectorController> &shared()
{
    static auto *controller = new core::Ref<InspectorController>();
    return *controller;
}

// Sends the action with the sender when the inspector answers it.
void passOn(const core::Id &inspector, const char *action, const core::Id &sender)
{
    const core::Selector sel(action);
    // With no inspector, or one that does not answer, the action is dropped silently.
    if (!inspector || !inspector->respondsToSelector(sel))
        return;
    const core::Argument argument{sender};
    inspector->perform(sel, std::span<const core::Argument>(&argument, 1));
}

} // namespace

InspectorController::InspectorController() : _controllerDic(core::MutableDictionary::with()) {}

InspectorController::~InspectorController() = default;

core::Ref<InspectorController> InspectorController::controller()
{
    if (!shared()) {
        auto made = core::make<InspectorController>();
        // Set before loading, so a call to controller() from within the load finds this object and
        // does not begin another one.
        shared() = made;
        ui::loadNibNamed(QStringLiteral("Inspector"), made.get());
        // Possible only after the load, which is what fills the panel outlet.
        if (made->_panel)
            made->_panel->setMinSize(made->_panel->frame().size);
        // Activating no client puts the empty view and its title in place before the panel is
        // first shown.
        made->activateClient(nullptr);
    }
    return shared();
}

InspectorProtocol *InspectorController::current() const
{
    // The protocol is not a base of the object type held here, so only a dynamic cast reaches it.
    // The result is a borrowed pointer, null when there is no current inspector.
    return dynamic_cast<InspectorProtocol *>(_currentInspector.get());
}

void InspectorController::registerInspectorControllerClassForClass(
    const QString &inspectorClassName, const QString &clientClassName)
{
    // The whole entry is replaced, cached instance included. An inspector already on screen stays
    // current until the next client of the class is activated, which then creates a new one.
    _controllerDic->setObjectForKey(
        core::MutableDictionary::with({{inspectorClassKey, core::str(inspectorClassName)}}),
        clientClassName);
}

core::Id InspectorController::controllerForClient(const core::Id &client)
{
    if (!client)
        return {};
    const auto entry =
        core::cast<core::MutableDictionary>(_controllerDic->objectForKey(client->className()));
    if (!entry)
        return {};
    // Clients of the same class share this instance, so it must be able to change from one client
    // to another.
    if (core::Id made = entry->objectForKey(inspectorControllerKey))
        return made;
    core::Class *cls = core::Class::named(core::textOf(entry->objectForKey(inspectorClassKey)));
    // Failures are not recorded, so the next client of the class tries the lookup again.
    if (!cls || !cls->canCreateInstances())
        return {};
    const core::Id inspector = cls->createInstance();
    // Checked before caching, so an entry never holds an instance that the protocol cast in
    // activateClientUserInfo would reject.
    if (!dynamic_cast<InspectorProtocol *>(inspector.get()))
        return {};
    entry->setObjectForKey(inspector, inspectorControllerKey);
    return inspector;
}

void InspectorController::activateClient(const core::Id &client)
{
    activateClientUserInfo(client, nullptr);
}

void InspectorController::activateClientUserInfo(const core::Id &client, const core::Id &userInfo)
{
    const QString emptyTitle = QStringLiteral("Inspector");
    if (!client) {
        // The inspector is told to let go of its client but remains current. It still receives
        // forwarded messages, and a later client of the same class needs no switch.
        if (InspectorProtocol *inspector = current())
            inspector->activateClient(nullptr);
        showView(_noInspectorBox.get(), emptyTitle);
        return;
    }
    const core::Id found = controllerForClient(client);
    auto *inspector = dynamic_cast<InspectorProtocol *>(found.get());
    if (!inspector) {
        showView(_noInspectorBox.get(), emptyTitle);
        return;
    }
    InspectorProtocol *previous = current();
    // Read before the switch, so the page position carries over: if the old inspector reports page
    // 2, the new one is asked for page 2. Without a previous inspector the tag is 0.
    const long tag = previous ? previous->tagOfCurrentPage() : 0;
    // Two clients of one class lead to the same inspector, which is then neither deactivated nor
    // released.
    if (found != _currentInspector) {
        if (previous) {
            previous->deactivate();
            // Let go of it once the current event is over: it may be the one calling.
            core::RunLoop::currentRunLoop()->performAfterDelay(_currentInspector, 0.0, [] {});
        }
        // Set before the view and client are handed over, so messages forwarded during activation
        // already reach the new inspector.
        _currentInspector = found;
    }
    // The null title leaves the old one standing for now; the final title is set below, once the
    // inspector has its client.
    showView(inspector->inspectorView(), QString());
    // The call with user information comes first, and the plain one follows only when it is
    // declined.
    if (!inspector->activateClientUserInfo(client, userInfo))
        inspector->activateClient(client);
    inspector->showPageWithTag(tag);
    const QString title = inspector->title();
    // A title of "Font" gives "Font Inspector"; with an empty title, a client of class Shape gives
    // "Shape Inspector".
    if (_panel)
        _panel->setTitle(core::format(QStringLiteral("%@ Inspector"),
                                      title.isEmpty() ? client->className() : title));
}

void InspectorController::showView(ui::View *view, const QString &title)
{
    if (!_panel)
        return;
    // A view that is already the content is left alone, and a null view keeps the present content
    // while the title below is still applied.
    if (view && _panel->contentView() != view) {
        // Holds the view across the move, since the superview it is removed from may have the last
        // reference.
        core::Ref<ui::View> keep(view);
        view->removeFromSuperviewWithoutNeedingDisplay();
        _panel->setContentView(keep);
    }
    // Null means keep the title, which differs from an empty string: that would be set.
    if (!title.isNull())
        _panel->setTitle(title);
}

core::Id InspectorController::client()
{
    InspectorProtocol *inspector = current();
    return inspector ? inspector->client() : core::Id();
}

void InspectorController::show()
{
    if (_panel)
        _panel->makeKeyAndOrderFront(nullptr);
}

void InspectorController::showFirstPage()
{
    // Brings the panel forward without making it key, unlike show, so keyboard focus stays where
    // it was. This happens even when no inspector is current.
    if (_panel)
        _panel->orderFront(nullptr);
    if (InspectorProtocol *inspector = current())
        inspector->showFirstPage();
}

void InspectorController::showSecondPage()
{
    if (_panel)
        _panel->orderFront(nullptr);
    if (InspectorProtocol *inspector = current())
        inspector->showSecondPage();
}

void InspectorController::cut(const core::Id &sender)
{
    passOn(_currentInspector, "cut:", sender);
}

void InspectorController::delete_(const core::Id &sender)
{
    passOn(_currentInspector, "delete:", sender);
}

bool InspectorController::validateMenuItem(const core::Id &item)
{
    const core::Selector validate("validateMenuItem:");
    // A yes from the inspector settles it. After a no, or without such a method, the lookup below
    // decides by the item's action, and an object that is no menu item is refused.
    if (_currentInspector && _currentInspector->respondsToSelector(validate)) {
        const core::Argument argument{item};
        if (_currentInspector->perform(validate, std::span<const core::Argument>(&argument, 1))
                .boolValue())
            return true;
    }
    const auto menuItem = core::cast<ui::MenuItem>(item);
    return menuItem && targetForAction(menuItem->action()) != nullptr;
}

void InspectorController::setMinSize(core::Size size)
{
    if (_panel)
        _panel->setMinSize(size);
}

// Forwarding.

core::Object *InspectorController::targetForAction(core::Selector action) const
{
    if (action.isNull())
        return nullptr;
    // The controller's own methods take precedence, so an action that both implement arrives here
    // first. The cast is needed because a const method returns a target that may be modified.
    if (classObject()->instanceMethod(action))
        return const_cast<InspectorController *>(this);
    if (_currentInspector && _currentInspector->respondsToSelector(action))
        return _currentInspector.get();
    return nullptr;
}

bool InspectorController::respondsToSelector(core::Selector sel) const
{
    // Must agree with the two methods below: a selector claimed here on the inspector's behalf
    // also needs its signature and its forwarding.
    return targetForAction(sel) != nullptr;
}

QByteArray InspectorController::methodSignatureForSelector(core::Selector sel) const
{
    const core::Object *target = targetForAction(sel);
    // The base class is called explicitly for the controller's own methods; going through the
    // target would enter this same override again without end.
    if (!target || target == this)
        return core::Object::methodSignatureForSelector(sel);
    return target->methodSignatureForSelector(sel);
}

void InspectorController::forwardInvocation(core::Invocation &invocation)
{
    // The local reference keeps the inspector alive during the call, even if the message makes
    // another one current.
    const core::Id inspector = _currentInspector;
    if (inspector && inspector->respondsToSelector(invocation.selector())) {
        invocation.invokeWithTarget(inspector.get());
        return;
    }
    // A selector the inspector does not answer is left to the base class.
    core::Object::forwardInvocation(invocation);
}

} // namespace panelore
