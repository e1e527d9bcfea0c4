#pragma once

#include <persistence/archive/FBArchiving.h>

#include <platform/core/runtime/Object.h>

// A small class of the system that archives itself: a name, a reference, a conditional
// reference and a list.
class ArchiveNode : public core::Object, public keelstone::FBArchiving
{
    CORE_OBJECT(ArchiveNode)
public:
    ArchiveNode() = default;
    explicit ArchiveNode(QString nodeName) : name(std::move(nodeName)) {}

    void encodeWithFBArchiver(keelstone::FBArchiver &archiver) const override;
    core::Id initWithFBUnarchiver(keelstone::FBUnarchiver &unarchiver) override;

    QString name;
    core::Id next;
    core::Id weak; // written conditionally
    core::Ref<core::Array> items;
    // Starts a root write of its own from inside its fields: never allowed.
    bool writesRootInside = false;
};
