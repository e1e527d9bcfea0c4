/*
 * Keeps one process-wide table of make-functions and puts the size limits in front of it. Callers
 * ask for a part here, the request is checked against the largest vector and matrix, and only then
 * does the stored function run. An unfilled entry or a refused size gives nil, so callers must
 * test the result.
 */
#include "PartFactory.h"

#include "ParentPart.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

namespace tessaline {

namespace {

PartFactory::Makers &table()
{
    // Built on first use, so the table can be filled while other files are still being
    // initialised.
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
    if (!make || (rows && !allowsRowsColumns(rows->count(), 1)))
        return nullptr;
    return make(rows, qualifiers);
}

core::Ref<ParentPart> PartFactory::matrixPartWithMatrixRows(const core::Ref<core::Array> &rows)
{
    const auto &make = table().matrixPartWithMatrixRows;
    if (!make)
        return nullptr;
    // Nil or empty rows go to the maker unmeasured. Otherwise the first row gives the width: 1000
    // rows of 101 cells are refused, as 101000 cells exceed 100000.
    if (rows && !rows->isEmpty()) {
        const auto first = core::cast<core::Array>(rows->objectAtIndex(0));
        if (!allowsRowsColumns(rows->count(), first ? first->count() : 0))
            return nullptr;
    }
    return make(rows);
}

core::Ref<ParentPart> PartFactory::vectorPartWithNumberOfRows(int rows)
{
    const auto &make = table().vectorPartWithNumberOfRows;
    return make && allowsRowsColumns(rows, 1) ? make(rows) : nullptr;
}

core::Ref<ParentPart> PartFactory::matrixPartWithNumberOfRowsColumns(int rows, int columns)
{
    const auto &make = table().matrixPartWithNumberOfRowsColumns;
    return make && allowsRowsColumns(rows, columns) ? make(rows, columns) : nullptr;
}

} // namespace tessaline
