#pragma once

// The objects that the messaging tests serve: a root service and counters that are
// handed out by handle. The service's protocol is "FBTestServiceProtocol"; clients may
// also hold the root under "FBTestWideProtocol", which adds operations the service has
// but does not serve remotely. Counters serve "FBTestCounterProtocol".

#include <persistence/messaging/FBConnection.h>

#include <platform/core/runtime/Object.h>

namespace core {
class Protocol;
}

class MessagingTestCounter : public core::Object
{
    CORE_OBJECT(MessagingTestCounter)
public:
    MessagingTestCounter();
    ~MessagingTestCounter() override;
    int increment() { return ++_value; }
    [[nodiscard]] int value() const { return _value; }
    static int liveCount();

private:
    int _value = 0;
};

// Not codable and serving no protocol: it cannot be handed out.
class MessagingTestUnserved : public core::Object
{
    CORE_OBJECT(MessagingTestUnserved)
};

class MessagingTestService : public core::Object
{
    CORE_OBJECT(MessagingTestService)
public:
    core::Id echo(const core::Id &object) { return object; }
    int addTo(int a, int b) { return a + b; }
    bool isPositive(int a) { return a > 0; }
    double half(double d) { return d / 2; }
    void nothing() { ++_calls; }
    core::Id nilResult() { return {}; }
    [[noreturn]] void fail(const QString &reason);
    core::Ref<MessagingTestCounter> makeCounter();
    core::Ref<MessagingTestCounter> sharedCounter();
    int valueOfCounter(const core::Ref<MessagingTestCounter> &counter);
    int liveCounters() { return MessagingTestCounter::liveCount(); }
    core::Id makeUnserved();
    core::Id itself() { return core::Id(this); }
    QString secret() { return QStringLiteral("not for clients"); }
    QString description() const override { return QStringLiteral("the test service"); }
    [[nodiscard]] int calls() const { return _calls; }

private:
    core::Ref<MessagingTestCounter> _shared;
    int _calls = 0;
};

const core::Protocol *messagingTestServiceProtocol();
const core::Protocol *messagingTestWideProtocol();
const core::Protocol *messagingTestCounterProtocol();

// A server on the first port from 7000 upward that can be bound; nil when none up to 7999.
core::Ref<keelstone::FBConnection> openMessagingTestServer(int *port);
