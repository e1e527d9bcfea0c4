#pragma once

// Scalars of every type code, for the tests of what Keelstone writes of them (archives, peer
// messages, boxed values), and the golden tables those tests compare with: one line per
// case, its fields apart by tabs, the first naming the case.
#include <platform/core/runtime/Argument.h>
#include <platform/core/runtime/ScalarTypes.h>

#include <QFile>
#include <QStringList>

#include <cstring>
#include <limits>
#include <vector>

namespace keelstone::testkit {

struct ScalarCase
{
    char type;
    core::Argument value;

    [[nodiscard]] QString name() const { return QChar(type) + u' ' + value.description(); }
};

// Each scalar code at the ends of its range (a BOOL char at 0 and 1 too).
inline std::vector<ScalarCase> scalarCases()
{
    using core::Argument;
    using ll = long long;
    using ull = unsigned long long;
    return {
        {'c', Argument::ofType('c', ll(-128))},
        {'c', Argument::ofType('c', ll(1))},
        {'c', Argument::ofType('c', ll(127))},
        {'C', Argument::ofType('C', ull(255))},
        {'s', Argument::ofType('s', ll(-32768))},
        {'S', Argument::ofType('S', ull(65535))},
        {'i', Argument::ofType('i', ll(std::numeric_limits<int>::min()))},
        {'i', Argument::ofType('i', ll(42))},
        {'I', Argument::ofType('I', ull(4294967295U))},
        {'q', Argument::ofType('q', std::numeric_limits<ll>::min())},
        {'Q', Argument::ofType('Q', std::numeric_limits<ull>::max())},
        {'f', Argument::ofType('f', -0.25)},
        {'d', Argument::ofType('d', 0.1)},
        {'B', Argument::ofType('B', ll(1))},
    };
}

// The value as the C type of its code holds it, in a buffer of eight bytes filled with
// `fill` first, aligned for any scalar.
struct NativeScalar
{
    alignas(8) unsigned char bytes[8];

    [[nodiscard]] QByteArray hex() const
    {
        return QByteArray(reinterpret_cast<const char *>(bytes), 8).toHex();
    }
};

inline NativeScalar nativeScalar(const ScalarCase &c, unsigned char fill = 0)
{
    NativeScalar n;
    std::memset(n.bytes, fill, sizeof n.bytes);
    if (const core::ScalarType *type = core::scalarTypeForCode(c.type))
        core::storeScalarAt(*type, c.value, n.bytes);
    return n;
}

// The lines of a golden table under persistence/tests/data; empty when it cannot be read.
inline QStringList goldenLines(const char *path)
{
    QFile file(QStringLiteral(QUILLARY_SOURCE_DIR "/persistence/tests/data/") +
               QLatin1String(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace keelstone::testkit
