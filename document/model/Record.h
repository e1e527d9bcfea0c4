#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>

namespace tessaline {

// Where an imported object came from (entity "Record"): the database identifier and the
// primary key it had there. The document archive writes these as provenance records.
class TESSALINE_EXPORT Record : public keelstone::FBObject
{
    CORE_OBJECT(Record)
public:
    Record();
    ~Record() override;

    // {"databaseIdent", "primKey"}; nil unless both are set.
    [[nodiscard]] core::Ref<core::Dictionary> propertyList();
};

} // namespace tessaline
