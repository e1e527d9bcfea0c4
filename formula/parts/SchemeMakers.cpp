/*
 * Connects the part factory to the concrete scheme classes, so that code using the factory needs
 * none of their headers. The whole table is built locally and installed in one step, replacing
 * whatever was set before.
 */
#include "SchemeClass_p.h"

#include "MatrixPart.h"
#include "PartFactory.h"
#include "PowerPart.h"
#include "SubPart.h"
#include "VectorPart.h"

#include <algorithm>

namespace tessaline {

void fillPartFactory()
{
    PartFactory::Makers makers;
    makers.subPart = [] { return core::Ref<ParentPart>(core::make<SubPart>()); };
    makers.powerPart = [] { return core::Ref<ParentPart>(core::make<PowerPart>()); };
    makers.vectorPartWithArrayDictionary = [](const core::Ref<core::Array> &rows,
                                              const core::Ref<core::Dictionary> &qualified) {
        return core::Ref<ParentPart>(core::make<VectorPart>(rows, qualified));
    };
    makers.matrixPartWithMatrixRows = [](const core::Ref<core::Array> &rows) {
        return core::Ref<ParentPart>(MatrixPart::matrixWithMatrixRows(rows));
    };
    makers.vectorPartWithNumberOfRows = [](int rows) {
        // The factory lets a count of 0 through, and it becomes one row here.
        return core::Ref<ParentPart>(core::make<VectorPart>(std::max(1, rows)));
    };
    makers.matrixPartWithNumberOfRowsColumns = [](int rows, int columns) {
        // Each count is raised separately: 0 by 3 makes a matrix of 1 by 3.
        return core::Ref<ParentPart>(
            core::make<MatrixPart>(std::max(1, rows), std::max(1, columns)));
    };
    PartFactory::setMakers(std::move(makers));
}

} // namespace tessaline
