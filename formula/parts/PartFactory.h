#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Ref.h>

#include <QtGlobal>

#include <functional>

namespace core {
class Array;
class Dictionary;
} // namespace core

namespace tessaline {

class ParentPart;

// The two-dimensional parts that the MathML reader and the expression row make before
// their classes exist in the order of building: one table of make-functions, filled by the
// scheme parts when Tessaline loads. A function that is not filled answers nil, and so does
// the part it stands for: the reader then reads the element as nothing, as an element it
// does not know.
//
// The classes of the binding table ("PowerPart", "FractionPart", "IntegralPart",
// "RootPart") are made by name through the class registry instead; each registers the class
// operations "acceptedQualifiers" (an array of qualifier element names, or nil) and
// "initWithArray:dictionary:" (a new part of the class from an array of part arrays for the
// plain slots and a dictionary from qualifier name to part array; nil when it makes none).
class TESSALINE_EXPORT PartFactory
{
public:
    PartFactory() = delete;

    // The largest vectors and matrices: neither typing nor reading makes a larger one, and
    // the makers below answer nil for one.
    static constexpr qint64 MaximumRows = 1000;
    static constexpr qint64 MaximumColumns = 1000;
    static constexpr qint64 MaximumCells = 100000;
    // Whether a matrix of that many rows and columns (a vector: one column) may be made;
    // counts of any size, the product taken without overflow.
    [[nodiscard]] static bool allowsRowsColumns(qint64 rows, qint64 columns)
    {
        return rows >= 0 && columns >= 0 && rows <= MaximumRows && columns <= MaximumColumns &&
               rows * columns <= MaximumCells;
    }

    struct Makers
    {
        // A new SubPart: children 0 and 1 are its base and subscript text parts.
        std::function<core::Ref<ParentPart>()> subPart;
        // A new PowerPart with its two empty rows.
        std::function<core::Ref<ParentPart>()> powerPart;
        // A VectorPart: one row per array of parts; the dictionary may be nil. Sizes beyond
        // the largest are refused before the makers are asked.
        std::function<core::Ref<ParentPart>(const core::Ref<core::Array> &rows,
                                            const core::Ref<core::Dictionary> &qualifiers)>
            vectorPartWithArrayDictionary;
        // A MatrixPart from rows of cells, each cell an array of parts; nil for rows of
        // unequal length.
        std::function<core::Ref<ParentPart>(const core::Ref<core::Array> &rows)>
            matrixPartWithMatrixRows;
        // A VectorPart of empty rows, and a MatrixPart of empty cells.
        std::function<core::Ref<ParentPart>(int rows)> vectorPartWithNumberOfRows;
        std::function<core::Ref<ParentPart>(int rows, int columns)>
            matrixPartWithNumberOfRowsColumns;
    };

    // Replaces the table; answers the one it replaced (tests put it back).
    static Makers setMakers(Makers makers);
    [[nodiscard]] static const Makers &makers();

    [[nodiscard]] static core::Ref<ParentPart> newSubPart();
    [[nodiscard]] static core::Ref<ParentPart> newPowerPart();
    [[nodiscard]] static core::Ref<ParentPart>
    vectorPartWithArrayDictionary(const core::Ref<core::Array> &rows,
                                  const core::Ref<core::Dictionary> &qualifiers);
    [[nodiscard]] static core::Ref<ParentPart>
    matrixPartWithMatrixRows(const core::Ref<core::Array> &rows);
    [[nodiscard]] static core::Ref<ParentPart> vectorPartWithNumberOfRows(int rows);
    [[nodiscard]] static core::Ref<ParentPart> matrixPartWithNumberOfRowsColumns(int rows,
                                                                                 int columns);
};

} // namespace tessaline
