/*
 * Client side of the gate: the job query and the print calls each become one message performed on
 * the root proxy, with texts boxed as core strings. initWithPort has to succeed before them, as
 * they use the proxy without a check.
 */
#include "MainController.h"

#include <persistence/messaging/FBConnection.h>
#include <persistence/messaging/FBProxy.h>
#include <persistence/messaging/ProcessGateProtocol.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace jobtool {

CORE_DEFINE_CLASS(MainController, core::Object, "JobtoolMainController") {}

// Defined here, where FBConnection and FBProxy are complete types; the header only declares them.
MainController::MainController() = default;

MainController::~MainController() = default;

bool MainController::initWithPort(int port)
{
    _connection =
        keelstone::FBConnection::connectionWithPortHost(port, QStringLiteral("127.0.0.1"));
    if (_connection)
        _rootProxy = _connection->rootProxy();
    // Catches both a failed connection and a connection that gives no root proxy; either way both
    // members end up nil.
    if (!_rootProxy) {
        _connection = nullptr;
        return false;
    }
    _rootProxy->setProtocolForProxy(keelstone::processGateProtocol());
    return true;
}

core::Ref<core::Dictionary> MainController::userInfo()
{
    return core::cast<core::Dictionary>(_rootProxy->perform("userInfo").object());
}

void MainController::printString(const QString &text)
{
    _rootProxy->perform("printString:", {core::Id(core::str(text))});
}

void MainController::printLocalizedString(const QString &key)
{
    _rootProxy->perform("printLocalizedString:", {core::Id(core::str(key))});
}

void MainController::printLocalizedStringArgument(const QString &key, const core::Id &argument)
{
    _rootProxy->perform("printLocalizedString:argument:", {core::Id(core::str(key)), argument});
}

} // namespace jobtool
