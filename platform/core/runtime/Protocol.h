#pragma once

#include "platform/core/CoreExport.h"

#include "Object.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace core {

struct CORE_EXPORT MethodDescription
{
    Selector selector;
    QByteArray types; // return type first, then one code per argument
    bool required = true;
};

// A named list of operations with their signatures, inheriting other protocols.
// Protocols are registered at library load; `named` creates the descriptor on first
// mention so that classes can declare conformance before the protocol's definition runs.
class CORE_EXPORT Protocol
{
public:
    static Protocol *named(const QString &name);
    static Protocol *existing(const QString &name); // nullptr when never mentioned

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] bool isDefined() const { return _defined; }
    // The description for this selector, searched through inherited protocols too.
    [[nodiscard]] const MethodDescription *descriptionFor(Selector sel) const;
    [[nodiscard]] bool conformsTo(const Protocol *other) const;
    [[nodiscard]] const std::vector<MethodDescription> &methods() const { return _methods; }
    [[nodiscard]] const std::vector<Protocol *> &inherited() const { return _inherited; }

    Protocol &inherits(const QString &name);
    Protocol &method(const char *sel, const char *types, bool required = true);
    Protocol &define()
    {
        _defined = true;
        return *this;
    }

    explicit Protocol(QString name) : _name(std::move(name)) {}

private:
    QString _name;
    bool _defined = false;
    std::vector<MethodDescription> _methods;
    std::vector<Protocol *> _inherited; // not owned: protocols live for the process
};

struct CORE_EXPORT ProtocolRegistrar
{
    explicit ProtocolRegistrar(void (*definer)()) { definer(); }
};

} // namespace core

// Defines a protocol at load: CORE_DEFINE_PROTOCOL(ProcessGateProtocol) { p.method(...); }
#define CORE_DEFINE_PROTOCOL(Name)                                                                 \
    static void Name##_protocolSetup_(core::Protocol &p);                                          \
    namespace {                                                                                    \
    const core::ProtocolRegistrar Name##_protocolRegistrar_{                                       \
        [] { Name##_protocolSetup_(core::Protocol::named(QStringLiteral(#Name))->define()); }};    \
    }                                                                                              \
    static void Name##_protocolSetup_([[maybe_unused]] core::Protocol &p)
