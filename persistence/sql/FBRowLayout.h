#pragma once

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <vector>

namespace keelstone {

class FBAttribute;
class FBEntity;

// One object of a fetched row, as a SELECT lays out its columns.
struct FBRowLayoutEntry
{
    core::Ref<FBEntity> entity;
    // The attributes whose columns the object occupies, in column order.
    std::vector<core::Ref<FBAttribute>> attributes;
    // The object's first column in the row; its columns run up to end().
    qsizetype location = 0;
    // A joined object: the index of the entry that refers to it and the name of that
    // entry's to-one relationship; -1 and a null text for the others.
    int ownerIndex = -1;
    QString detailKey;
    // Where the key values stand among the object's columns (offsets from location), in
    // the key order of the entity's root; empty when a key attribute is not among them.
    std::vector<qsizetype> keyColumns;

    [[nodiscard]] qsizetype length() const { return qsizetype(attributes.size()); }
    [[nodiscard]] qsizetype end() const { return location + length(); }
};

// The objects of a fetched row, in column order; the fetched entity's first.
using FBRowLayout = std::vector<FBRowLayoutEntry>;

} // namespace keelstone
