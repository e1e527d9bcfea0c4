/*
 * Writes a node's fields under fixed names and reads them back under the same names.
 */
#include "ArchiveNode.h"

#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBUnarchiver.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>

CORE_DEFINE_CLASS(ArchiveNode, core::Object, "ArchiveNode")
{
    c.conformsTo("FBArchiving");
}

void ArchiveNode::encodeWithFBArchiver(keelstone::FBArchiver &archiver) const
{
    // Runs while the enclosing root write is still open, which the archiver answers with an
    // exception.
    if (writesRootInside)
        archiver.encodeRootObjectWithName(next, QStringLiteral("again"));
    archiver.encodeStringWithName(name, QStringLiteral("name"));
    archiver.encodeObjectWithName(next, QStringLiteral("next"));
    archiver.encodeConditionalObjectWithName(weak, QStringLiteral("weak"));
    archiver.encodeArrayWithName(items, QStringLiteral("items"));
}

core::Id ArchiveNode::initWithFBUnarchiver(keelstone::FBUnarchiver &unarchiver)
{
    name = unarchiver.decodeStringWithName(QStringLiteral("name"));
    next = unarchiver.decodeObjectWithName(QStringLiteral("next"));
    // Written conditionally but read like next; it comes back nil when nothing else caused its
    // target to be archived.
    weak = unarchiver.decodeObjectWithName(QStringLiteral("weak"));
    items = unarchiver.decodeArrayWithName(QStringLiteral("items"));
    return core::Id(this);
}
