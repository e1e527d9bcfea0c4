#pragma once

#include <cstdint>

namespace modelry {

// What an attribute of the object model becomes in the database model. The names used
// in the property list and shown to users are OBAttribute::categories(), in this order.
enum OBAttributeCategory : std::int32_t
{
    OBCategory_Attribute = 0,
    OBCategory_Attributes = 1,
    OBCategory_AttributesWithBack = 2,
    OBCategory_Reference = 3,
    OBCategory_References = 4,
    OBCategory_ReferencesWithBack = 5,
    OBCategory_AttachmentsWithBack = 6,
    OBCategory_PossessionsWithBack = 7,
    OBCategory_ManyToMany = 8,
    OBCategory_History = 9,
};

// How an object holds a role: one role object it takes and drops, or dated periods. A
// property list may carry any integer; the converter shapes these two only.
enum ROLEMODE : std::int32_t
{
    OBToOneRole = 0,
    OBToManyRole = 1,
};

} // namespace modelry
