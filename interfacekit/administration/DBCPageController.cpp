/*
 * Gives the administration pages their common way to the session: both queries go through the
 * connection controller and have a defined answer while it is still null.
 */
#include "DBCPageController.h"

#include "DatabaseManager.h"

#include <interfacekit/meta/FBMetaController.h>

#include <platform/core/runtime/Class.h>

namespace panelore {

DBCPageViewControllerProtocol::~DBCPageViewControllerProtocol() = default;

CORE_DEFINE_CLASS(DBCPageController, core::Object, "DBCPageController")
{
    c.method("setWindow:", [](DBCPageController &o, const core::Id &v) {
        o.setWindow(core::cast<ui::Window>(v));
    });
    c.method("setBox:",
             [](DBCPageController &o, const core::Id &v) { o.setBox(core::cast<ui::View>(v)); });
    c.method("title", &DBCPageController::title);
    c.method("activate", &DBCPageController::activate);
    c.method("deactivate", &DBCPageController::deactivate);
}

DBCPageController::~DBCPageController() = default;

// Null before a page has its session, so callers test the result before they use it.
FBMetaController *DBCPageController::meta() const
{
    return _connectionController ? _connectionController->metaController() : nullptr;
}

// Without a session the answer is false, the more restricted case.
bool DBCPageController::isSystemSession() const
{
    return _connectionController && _connectionController->isSystemSession();
}

} // namespace panelore
