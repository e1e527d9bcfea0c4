/*
 * Supplies the server side of the messaging tests: objects with operations to call from afar, the
 * protocol tables that give the operations' types, and a connection to listen on. Each operation
 * appears twice under the same selector: in a protocol table with its type codes and in a class
 * table with the C++ method that runs. Counters add themselves to one process-wide count while
 * they exist, so a test can ask the service how many are still held.
 */
#include "MessagingTestService.h"

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Protocol.h>
#include <platform/core/values/String.h>

CORE_DEFINE_PROTOCOL(FBTestServiceProtocol)
{
    // The first code is the result's type and the rest are the arguments': "iii" for add:to: is an
    // int made from two ints, "v@" for fail: returns nothing and takes an object.
    p.method("echo:", "@@");
    p.method("add:to:", "iii");
    p.method("isPositive:", "ci");
    p.method("half:", "dd");
    p.method("nothing", "v");
    p.method("nilResult", "@");
    p.method("fail:", "v@");
    p.method("makeCounter", "@");
    p.method("sharedCounter", "@");
    p.method("valueOfCounter:", "i@");
    p.method("liveCounters", "i");
    p.method("makeUnserved", "@");
    p.method("itself", "@");
    p.method("description", "@");
}

CORE_DEFINE_PROTOCOL(FBTestWideProtocol)
{
    p.inherits(QStringLiteral("FBTestServiceProtocol"));
    p.method("secret", "@");
}

CORE_DEFINE_PROTOCOL(FBTestCounterProtocol)
{
    p.method("increment", "i");
    p.method("value", "i");
}

namespace {
int &liveCounters()
{
    static int n = 0;
    return n;
}
} // namespace

CORE_DEFINE_CLASS(MessagingTestCounter, core::Object, "MessagingTestCounter")
{
    c.method("increment", &MessagingTestCounter::increment);
    c.method("value", &MessagingTestCounter::value);
    // The protocol is looked up by name, so this text must match the name in the protocol's
    // definition above.
    keelstone::FBConnection::setRemoteProtocolForClass(
        core::Protocol::named(QStringLiteral("FBTestCounterProtocol")), c.classObject());
}

MessagingTestCounter::MessagingTestCounter()
{
    ++liveCounters();
}

MessagingTestCounter::~MessagingTestCounter()
{
    --liveCounters();
}

int MessagingTestCounter::liveCount()
{
    return liveCounters();
}

CORE_DEFINE_CLASS(MessagingTestUnserved, core::Object, "MessagingTestUnserved") {}

CORE_DEFINE_CLASS(MessagingTestService, core::Object, "MessagingTestService")
{
    c.method("echo:", &MessagingTestService::echo);
    c.method("add:to:", &MessagingTestService::addTo);
    c.method("isPositive:", &MessagingTestService::isPositive);
    c.method("half:", &MessagingTestService::half);
    c.method("nothing", &MessagingTestService::nothing);
    c.method("nilResult", &MessagingTestService::nilResult);
    c.method("fail:", &MessagingTestService::fail);
    c.method("makeCounter", &MessagingTestService::makeCounter);
    c.method("sharedCounter", &MessagingTestService::sharedCounter);
    c.method("valueOfCounter:", &MessagingTestService::valueOfCounter);
    c.method("liveCounters", &MessagingTestService::liveCounters);
    c.method("makeUnserved", &MessagingTestService::makeUnserved);
    c.method("itself", &MessagingTestService::itself);
    c.method("secret", &MessagingTestService::secret);
    c.method("description", &MessagingTestService::description);
}

void MessagingTestService::fail(const QString &reason)
{
    core::Exception::raise(
        QStringLiteral("TestFailure"), reason,
        core::Dictionary::with({{QStringLiteral("detail"), core::str(QStringLiteral("more"))}}));
}

core::Ref<MessagingTestCounter> MessagingTestService::makeCounter()
{
    // The service keeps no reference, so the counter lives just as long as its receivers hold it.
    return core::make<MessagingTestCounter>();
}

core::Ref<MessagingTestCounter> MessagingTestService::sharedCounter()
{
    // Made on the first call and kept, so later calls answer the same object and it stays in the
    // live count.
    if (!_shared)
        _shared = core::make<MessagingTestCounter>();
    return _shared;
}

int MessagingTestService::valueOfCounter(const core::Ref<MessagingTestCounter> &counter)
{
    // A counter starts at 0 and goes up, so -1 can be told from a real value.
    return counter ? counter->value() : -1;
}

core::Id MessagingTestService::makeUnserved()
{
    return core::make<MessagingTestUnserved>();
}

const core::Protocol *messagingTestServiceProtocol()
{
    return core::Protocol::named(QStringLiteral("FBTestServiceProtocol"));
}

const core::Protocol *messagingTestWideProtocol()
{
    return core::Protocol::named(QStringLiteral("FBTestWideProtocol"));
}

const core::Protocol *messagingTestCounterProtocol()
{
    return core::Protocol::named(QStringLiteral("FBTestCounterProtocol"));
}

core::Ref<keelstone::FBConnection> openMessagingTestServer(int *port)
{
    for (int p = 7000; p < 8000; ++p) {
        if (auto connection = keelstone::FBConnection::connectionWithPort(p)) {
            // The ports tried before were taken: nothing to report.
            keelstone::FBErrorManager::clear();
            *port = p;
            return connection;
        }
    }
    // No port could be bound: *port keeps the caller's value and the recorded errors are not
    // cleared.
    return {};
}
