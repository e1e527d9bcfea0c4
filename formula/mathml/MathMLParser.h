#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class Array;
class Dictionary;
} // namespace core

namespace tessaline {

class Part;

// The MathML reader: turns a stored formula (one element of the system's content-MathML
// dialect) back into parts, which the caller owns and inserts into a row. It knows exactly
// the elements the system writes and reads an element it does not know, an operation that
// no table names, an unterminated element or an ill-formed start tag as nothing. It never
// raises on what it reads.
//
// An operator application becomes its operands side by side with the operator's sign
// between them (nested applications become one flat sequence; a product has no sign); a
// function application the function name followed by its argument; a unary operator its
// sign followed by its operand, whole. The applications of the binding table ("power",
// "divide", "int", "root") make their class by name from the class registry (see
// PartFactory for the class operations it asks); "msub", "vector" and "matrix" are made
// through the PartFactory. A binding argument that yields nothing is reported: "Parse error:
// tag = ..., contents = ..." goes to the system log and to the error manager's messages,
// and the application reads as nothing. A plain binding argument or a matrix cell that is
// exactly "<ci></ci>" (what an empty slot or cell writes to keep its place) reads as an
// empty slot there. A "ci" holding a function name (a name written without its argument)
// reads as that function name.
//
// A vector of more than PartFactory::MaximumRows rows, or a matrix beyond its rows, columns
// or cells, is refused whole before any of it is read, and reported like a parse error.
//
// A formula nested deeper than MaximumNesting elements is refused whole, after one pass over
// the text and before any of it is read: the answer is nil, and "Formula nested too deeply"
// goes to the system log and to the error manager's messages.
//
// A null text stands for nil and answers nil. Main thread only (the parts schedule their
// change notices on the run loop).
class TESSALINE_EXPORT MathMLParser
{
public:
    MathMLParser() = delete;

    static constexpr qsizetype MaximumNesting = 1000;

    // The parts of the first element of the text; nil when there are none.
    [[nodiscard]] static core::Ref<core::Array> partsForSequence(const QString &sequence);
    // The parts of one element given by its name, contents and attributes.
    [[nodiscard]] static core::Ref<core::Array>
    partsForTagWithContentsAttributes(const QString &tag, const QString &contents,
                                      const core::Ref<core::Dictionary> &attributes);
    // One part of the first element of the text (an "apply" makes none).
    [[nodiscard]] static core::Ref<Part> partForSequence(const QString &sequence);
    [[nodiscard]] static core::Ref<Part>
    partForTagWithContentsAttributes(const QString &tag, const QString &contents,
                                     const core::Ref<core::Dictionary> &attributes);
};

} // namespace tessaline
