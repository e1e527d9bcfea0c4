#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>

namespace tessaline {

// A category (entity "Category") that documents, books and folders are filed under: its
// "denotation" and the records of where it was copied from.
class TESSALINE_EXPORT Category : public keelstone::FBObject
{
    CORE_OBJECT(Category)
public:
    Category();
    ~Category() override;

    [[nodiscard]] QString denotation();
    void setDenotation(const QString &denotation);
};

} // namespace tessaline
