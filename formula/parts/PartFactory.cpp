#include "PartFactory.h"

#include "ParentPart.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

namespace tessaline {

namespace {

PartFactory::Makers &table()
{
    static PartFactory::Makers makers;
    return makers;
}

} // namespace

PartFactory::Makers PartFactory::setMakers(Makers makers)
{
    return std::exchange(table(), std::move(makers));
}

const PartFactory::Makers &PartFactory::makers()
{
    return table();
}

core::Ref<ParentPart> PartFactory::newSubPart()
{
    return table().subPart ? table().subPart() : nullptr;
}

core::Ref<ParentPart> PartFactory::newPowerPart()
{
    return table().powerPart ? table().powerPart() : nullptr;
}

core::Ref<ParentPart>
PartFactory::vectorPartWithArrayDictionary(const core::Ref<core::Array> &rows,
                                           const core::Ref<core::Dictionary> &qualifiers)
{
    const auto &make = table().vectorPartWithArrayDictionary;
    return make ? make(rows, qualifiers) : nullptr;
}

core::Ref<ParentPart> PartFactory::matrixPartWithMatrixRows(const core::Ref<core::Array> &rows)
{
    const auto &make = table().matrixPartWithMatrixRows;
    return make ? make(rows) : nullptr;
}

core::Ref<ParentPart> PartFactory::vectorPartWithNumberOfRows(int rows)
{
    const auto &make = table().vectorPartWithNumberOfRows;
    return make ? make(rows) : nullptr;
}

core::Ref<ParentPart> PartFactory::matrixPartWithNumberOfRowsColumns(int rows, int columns)
{
    const auto &make = table().matrixPartWithNumberOfRowsColumns;
    return make ? make(rows, columns) : nullptr;
}

} // namespace tessaline
