/*
 * Asserts that a host keeps the name it was made from, that address() agrees with the first entry
 * of addresses(), and that names differing in letter case make equal hosts.
 */
#include <platform/core/io/Host.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace core;

// Names that resolve without the network: the loopback name and numeric addresses.
TEST(Host, AddressesAreLookedUpWhenAsked)
{
    const Ref<Host> localhost = Host::hostWithName(QStringLiteral("localhost"));
    EXPECT_EQ(localhost->name(), QStringLiteral("localhost"));
    const QStringList addresses = localhost->addresses();
    EXPECT_TRUE(addresses.contains(QStringLiteral("127.0.0.1")) ||
                addresses.contains(QStringLiteral("::1")))
        << addresses.join(u' ').toStdString();
    // value(0) answers a null string for an empty list, where at(0) would assert.
    EXPECT_EQ(localhost->address(), addresses.value(0));

    struct Case
    {
        const char *name;
        QStringList addresses;
    } cases[] = {
        {"127.0.0.1", {QStringLiteral("127.0.0.1")}},
        {"::1", {QStringLiteral("::1")}},
        {"", {}},
    };
    for (const Case &c : cases) {
        const Ref<Host> host = Host::hostWithName(QString::fromLatin1(c.name));
        EXPECT_EQ(host->addresses(), c.addresses) << c.name;
        // An empty name has no addresses, so address() must be null rather than some default.
        EXPECT_EQ(host->address().isNull(), c.addresses.isEmpty()) << c.name;
    }
}

TEST(Host, HostsOfOneNameAreEqual)
{
    const Ref<Host> a = Host::hostWithName(QStringLiteral("Server.example"));
    EXPECT_TRUE(a->isEqual(Host::hostWithName(QStringLiteral("server.EXAMPLE")).get()));
    // Hosts that compare equal must hash alike, or a hashed container would hold both.
    EXPECT_EQ(a->hash(), Host::hostWithName(QStringLiteral("server.example"))->hash());
    EXPECT_FALSE(a->isEqual(Host::hostWithName(QStringLiteral("other.example")).get()));
}
