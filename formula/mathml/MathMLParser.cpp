/*
 * Reads MathML text into parts by recursive descent. The public functions pass through guarded(),
 * which measures the nesting before the reader starts and turns a refusal into a report and a null
 * answer. In the reader, partsFor takes applications apart through the operator, function and
 * binding tables and hands other elements to partFor, which makes one text, subscript, vector or
 * matrix part. The reader keeps no state: the depth travels as an argument, one more for each
 * element entered. Tokens only borrow from scanned elements, so an element must outlive the
 * reading of its token.
 */
#include "MathMLParser.h"

#include "ElementScanner_p.h"

#include <formula/parts/ParentPart.h>
#include <formula/parts/PartFactory.h>
#include <formula/parts/TextPart.h>
#include <formula/tables/Binding.h>
#include <formula/tables/BindingManager.h>
#include <formula/tables/Function.h>
#include <formula/tables/FunctionManager.h>
#include <formula/tables/Operator.h>
#include <formula/tables/OperatorManager.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <limits>
#include <vector>

namespace tessaline {

namespace {

using mathml::Element;
using mathml::ScanResult;

// Thrown inside the reader when it would go deeper than the limit; the measure taken before
// reading already refuses every text that could, so this only guards that promise.
struct TooDeep
{
};

// An element's attributes: from its scanned start tag, or from a caller's dictionary.
struct Attributes
{
    // Neither pointer is owned. A scanned element wins over a dictionary; with both null, an
    // attribute reads as a null text.
    const Element *element = nullptr;
    const core::Dictionary *dictionary = nullptr;

    [[nodiscard]] QString value(QStringView name) const
    {
        if (element)
            return element->attribute(name);
        return dictionary ? core::textOf(dictionary->objectForKey(name)) : QString();
    }
};

// One element to read.
struct Token
{
    // For a scanned element both views borrow: the name from the element's own string, the
    // contents from the scanned text or from the element's joined text. The element may therefore
    // neither die nor change while the token is in use.
    QStringView name;
    QStringView contents;
    Attributes attributes;
};

Token tokenOf(const Element &element)
{
    return {element.name, element.contents(), {&element, nullptr}};
}

void report(const QString &message)
{
    core::Log::warning(message);
    keelstone::FBErrorManager::addMessage(message);
}

core::Ref<TextPart> textPart(PARTKIND kind, QStringView contents, bool presentation = false)
{
    return core::make<TextPart>(kind, contents.toString(), presentation);
}

core::Ref<core::MutableArray> arrayOf(const core::Ref<Part> &part)
{
    if (!part)
        return {};
    return core::MutableArray::with({core::Id(part)});
}

// The child elements of a text, each scanned from where the one before stopped; no more than
// `limit` + 1 of them.
std::vector<Element> childElements(QStringView contents,
                                   qsizetype limit = std::numeric_limits<qsizetype>::max() - 1)
{
    std::vector<Element> children;
    qsizetype at = 0;
    // With a limit of 2 the loop ends at three children. The one too many is enough for a caller
    // to see that the limit was passed, without scanning a huge rest.
    while (qsizetype(children.size()) <= limit) {
        Element child;
        // Whatever stops the scan ends the list, be it the end of the text or an ill-formed child;
        // the children found so far are still answered.
        if (mathml::scanElement(contents, at, child, mathml::Skipped::Dropped) != ScanResult::Found)
            return children;
        at = child.stop;
        children.push_back(std::move(child));
    }
    return children;
}

// "<ci></ci>" exactly (no attribute, no text): what an empty slot of a scheme part or an
// empty matrix cell writes when it must keep its place. It reads back as an empty row.
bool isEmptySlot(const Element &element)
{
    static const QString written = QStringLiteral("<ci></ci>");
    // Compares the nine characters that end at the element's stop. A ci with an attribute, or one
    // written as an empty element, has other characters there; the length test keeps the start
    // from going negative.
    return element.name == u"ci" && element.stop >= written.size() &&
           element.text.mid(element.stop - written.size(), written.size()) == written;
}

// Every reading function takes the depth of the element it reads (1 for the outermost).
class Reader
{
public:
    static core::Ref<core::MutableArray> partsFor(const Token &token, qsizetype depth);
    static core::Ref<Part> partFor(const Token &token, qsizetype depth);
    static core::Ref<core::MutableArray> partsForFirstElement(QStringView text, qsizetype depth);
    static core::Ref<Part> partForFirstElement(QStringView text, qsizetype depth);

private:
    static void checkDepth(qsizetype depth)
    {
        if (depth > MathMLParser::MaximumNesting)
            throw TooDeep();
    }
    static void appendArgument(core::MutableArray &parts, const Element &argument, qsizetype depth);
    static core::Ref<core::MutableArray>
    boundPart(const Binding &binding, const std::vector<Element> &children, qsizetype depth);
    static core::Ref<Part> subPart(QStringView contents, qsizetype depth);
    static core::Ref<Part> vectorPart(QStringView contents, qsizetype depth);
    static core::Ref<Part> matrixPart(QStringView contents, qsizetype depth);
};

core::Ref<core::MutableArray> Reader::partsForFirstElement(QStringView text, qsizetype depth)
{
    Element element;
    if (mathml::scanElement(text, 0, element, mathml::Skipped::Dropped) != ScanResult::Found)
        return {};
    return partsFor(tokenOf(element), depth);
}

core::Ref<Part> Reader::partForFirstElement(QStringView text, qsizetype depth)
{
    Element element;
    if (mathml::scanElement(text, 0, element, mathml::Skipped::Dropped) != ScanResult::Found)
        return {};
    return partFor(tokenOf(element), depth);
}

// A function's argument, and the operand of a unary operator: an application whole, any
// other element as its one part.
void Reader::appendArgument(core::MutableArray &parts, const Element &argument, qsizetype depth)
{
    // The parts of an application are spliced in one by one, so the row stays flat. An argument
    // that reads as nothing leaves the sign or the function name standing alone.
    if (argument.name == u"apply") {
        if (const core::Ref<core::MutableArray> read = partsFor(tokenOf(argument), depth))
            parts.addObjectsFromArray(read);
    } else if (const core::Ref<Part> part = partFor(tokenOf(argument), depth)) {
        parts.addObject(part);
    }
}

core::Ref<core::MutableArray> Reader::partsFor(const Token &token, qsizetype depth)
{
    checkDepth(depth);
    if (token.name != u"apply")
        return arrayOf(partFor(token, depth));

    const std::vector<Element> children = childElements(token.contents);
    const qsizetype n = qsizetype(children.size());
    const QString operation = n > 0 ? children.front().name : QString();

    // The count includes the operation element: two children mean one operand and a unary minimum,
    // three mean two operands and a binary one, four or more an n-ary one. Further down the arity
    // of the operator found decides, not this count.
    const OPARITY minimum = n <= 2 ? OPUNARY : n == 3 ? OPBINARY : OPNARY;
    if (const core::Ref<Operator> op =
            OperatorManager::operatorForMathMLMinArity(operation, minimum)) {
        const QString &sign = op->screen();
        auto parts = core::MutableArray::with();
        if (op->arity() == OPUNARY) {
            parts->addObject(textPart(PKOPERATOR, sign));
            if (n > 1)
                appendArgument(*parts, children[1], depth + 1);
            return parts;
        }
        for (qsizetype i = 1; i < n; ++i) {
            if (const core::Ref<core::MutableArray> operand =
                    partsFor(tokenOf(children[i]), depth + 1))
                parts->addObjectsFromArray(operand);
            // The sign goes after each operand but the last: for a, b and c (n is 4) it is added
            // at i = 1 and i = 2. An operator with an empty sign puts its operands directly side
            // by side.
            if (!sign.isEmpty() && i < n - 1)
                parts->addObject(textPart(PKOPERATOR, sign));
        }
        return parts;
    }
    // The tables are asked in a fixed order, so a name known to both the operators and the
    // functions is read as an operator.
    if (const core::Ref<Function> function = FunctionManager::functionForMathML(operation)) {
        auto parts = core::MutableArray::with({core::Id(textPart(PKFUNCTION, function->screen()))});
        if (n > 1)
            appendArgument(*parts, children[1], depth + 1);
        return parts;
    }
    if (const core::Ref<Binding> binding = BindingManager::bindingForMathML(operation))
        return boundPart(*binding, children, depth);
    return {};
}

core::Ref<core::MutableArray>
Reader::boundPart(const Binding &binding, const std::vector<Element> &children, qsizetype depth)
{
    core::Class *partClass = core::Class::named(binding.className());
    if (!partClass)
        return {};
    const core::Selector accepted("acceptedQualifiers");
    // A class that does not answer this selector has no qualifiers, so its children are all plain
    // slots.
    const core::Ref<core::Array> qualifiers =
        partClass->respondsToSelector(accepted)
            ? core::cast<core::Array>(partClass->perform(accepted).object())
            : core::Ref<core::Array>();
    auto plainSlots = core::MutableArray::with();
    auto qualified = core::MutableDictionary::with();
    for (size_t i = 1; i < children.size(); ++i) {
        const Element &child = children[i];
        // Qualifiers are told apart by element name alone. The qualifier itself takes depth + 1
        // but makes no part, so the element inside it is read at depth + 2.
        const bool isQualifier = qualifiers && qualifiers->containsObject(core::str(child.name));
        // An empty row is put in to hold the position: for a divide with an empty first child and
        // 2 as the second, the slots become an empty row and a row with 2, and the 2 stays second.
        if (!isQualifier && isEmptySlot(child)) {
            plainSlots->addObject(core::MutableArray::with());
            continue;
        }
        // A qualifier holds one element: the slot row's MathML.
        const core::Ref<core::MutableArray> parts =
            isQualifier ? partsForFirstElement(child.contents(), depth + 2)
                        : partsFor(tokenOf(child), depth + 1);
        // Null means unreadable; an empty array can come from an operator application without
        // operands. Either one drops the whole application, since leaving out one slot would shift
        // the later ones.
        if (!parts || parts->isEmpty()) {
            report(core::format(QStringLiteral("Parse error: tag = %@, contents = %@"), child.name,
                                child.contents().toString()));
            return {};
        }
        if (isQualifier)
            qualified->setObjectForKey(parts, child.name);
        else
            plainSlots->addObject(parts);
    }
    const core::Selector make("initWithArray:dictionary:");
    if (!partClass->respondsToSelector(make))
        return {};
    const core::Argument arguments[] = {core::Argument(plainSlots), core::Argument(qualified)};
    return arrayOf(core::cast<Part>(partClass->perform(make, arguments).object()));
}

core::Ref<Part> Reader::partFor(const Token &token, qsizetype depth)
{
    checkDepth(depth);
    const QStringView name = token.name;
    if (name == u"ci") {
        // A ci around another element only wraps it: the inner element is read in its place, and
        // the type attribute of the ci is not looked at.
        Element inner;
        if (mathml::scanElement(token.contents, 0, inner, mathml::Skipped::Dropped) ==
            ScanResult::Found)
            return partFor(tokenOf(inner), depth + 1);
        // The type is settled first because it bars the function lookup: a vector whose text is
        // also a function's screen name stays an identifier.
        const bool isVector = token.attributes.value(u"type") == u"vector";
        // A function name without its argument is stored as an identifier.
        if (!isVector && FunctionManager::functionForScreen(token.contents.toString()))
            return textPart(PKFUNCTION, token.contents);
        core::Ref<TextPart> identifier = textPart(PKIDENTIFIER, token.contents);
        identifier->setVector(isVector);
        return identifier;
    }
    if (name == u"mi")
        return textPart(PKIDENTIFIER, token.contents, true);
    if (name == u"cn")
        return textPart(PKNUMBER, token.contents);
    if (name == u"mn")
        return textPart(PKNUMBER, token.contents, true);
    if (name == u"msub")
        return subPart(token.contents, depth);
    if (name == u"vector")
        return vectorPart(token.contents, depth);
    if (name == u"matrix")
        return matrixPart(token.contents, depth);
    return {};
}

core::Ref<Part> Reader::subPart(QStringView contents, qsizetype depth)
{
    const core::Ref<ParentPart> sub = PartFactory::newSubPart();
    if (!sub)
        return {};
    // Base, then subscript: the text of the text part each child element reads as.
    qsizetype at = 0;
    // A missing or ill-formed child ends the loop, and slots not reached stay as the factory made
    // them. Children after the second are not scanned.
    for (qsizetype slot = 0; slot < 2; ++slot) {
        Element child;
        if (mathml::scanElement(contents, at, child, mathml::Skipped::Dropped) != ScanResult::Found)
            break;
        at = child.stop;
        // A child that reads as something other than a text part leaves its slot unchanged but
        // still uses it up: the next child goes to the next slot.
        const core::Ref<TextPart> read = core::cast<TextPart>(partFor(tokenOf(child), depth + 1));
        const core::Ref<TextPart> text = core::cast<TextPart>(sub->partAtIndex(slot));
        if (read && text)
            text->setContents(read->contents());
    }
    return sub;
}

// A stored vector or matrix larger than the largest is refused whole, before any of it is read.
bool isTooLarge(qsizetype rows, qsizetype columns, bool isVector)
{
    if (PartFactory::allowsRowsColumns(rows, columns))
        return false;
    report(isVector
               ? QStringLiteral("Vector of more than %1 rows refused").arg(PartFactory::MaximumRows)
               : QStringLiteral("Matrix of more than %1 rows, %2 columns or %3 cells "
                                "refused")
                     .arg(PartFactory::MaximumRows)
                     .arg(PartFactory::MaximumColumns)
                     .arg(PartFactory::MaximumCells));
    return true;
}

core::Ref<Part> Reader::vectorPart(QStringView contents, qsizetype depth)
{
    if (!PartFactory::makers().vectorPartWithArrayDictionary)
        return {};
    // Cut to at most one row beyond the maximum, which is enough for the size test to refuse it.
    const std::vector<Element> rowElements = childElements(contents, PartFactory::MaximumRows);
    if (isTooLarge(qsizetype(rowElements.size()), 1, true))
        return {};
    auto rows = core::MutableArray::with();
    for (const Element &row : rowElements) {
        const core::Ref<core::MutableArray> parts = partsFor(tokenOf(row), depth + 1);
        if (!parts || parts->isEmpty())
            return {};
        rows->addObject(parts);
    }
    return PartFactory::vectorPartWithArrayDictionary(rows, {});
}

core::Ref<Part> Reader::matrixPart(QStringView contents, qsizetype depth)
{
    if (!PartFactory::makers().matrixPartWithMatrixRows)
        return {};
    // All rows are checked by name, then all are cut into cells and measured; only then is the
    // first cell read, so an oversized matrix is refused before any part is built.
    const std::vector<Element> rowElements = childElements(contents, PartFactory::MaximumRows);
    for (const Element &row : rowElements)
        if (row.name != u"matrixrow")
            return {};
    // These cells may view into the joined text of their row, so rowElements must live as long as
    // they do.
    std::vector<std::vector<Element>> cellElements;
    for (const Element &row : rowElements) {
        cellElements.push_back(childElements(row.contents(), PartFactory::MaximumColumns));
        // Tested with each row's own cell count, so one overlong row refuses the matrix at once,
        // whatever the rows before it held.
        if (isTooLarge(qsizetype(rowElements.size()), qsizetype(cellElements.back().size()), false))
            return {};
    }
    auto rows = core::MutableArray::with();
    for (const std::vector<Element> &rowCells : cellElements) {
        auto cells = core::MutableArray::with();
        for (const Element &cell : rowCells) {
            if (isEmptySlot(cell)) {
                cells->addObject(core::MutableArray::with());
                continue;
            }
            // The matrix stands at depth and its row element at depth + 1, so a cell is at depth +
            // 2.
            const core::Ref<core::MutableArray> parts = partsFor(tokenOf(cell), depth + 2);
            if (!parts || parts->isEmpty())
                return {};
            cells->addObject(parts);
        }
        rows->addObject(cells);
    }
    return PartFactory::matrixPartWithMatrixRows(rows);
}

// Reads with the nesting checked first: `outer` levels stand above the text's own elements.
template <class Read> auto guarded(QStringView text, qsizetype outer, Read read) -> decltype(read())
{
    // For a whole sequence outer is 0 and the text may nest 1000 deep; contents passed without
    // their tag have outer 1 and may nest 999 deep, as the tag itself takes a level.
    const qsizetype room = MathMLParser::MaximumNesting - outer;
    if (mathml::nestingDepth(text, room) <= room) {
        try {
            return read();
        } catch (const TooDeep &) {
        }
    }
    report(QStringLiteral("Formula nested too deeply"));
    return {};
}

} // namespace

core::Ref<core::Array> MathMLParser::partsForSequence(const QString &sequence)
{
    if (sequence.isNull())
        return {};
    return guarded(sequence, 0, [&] { return Reader::partsForFirstElement(sequence, 1); });
}

core::Ref<core::Array>
MathMLParser::partsForTagWithContentsAttributes(const QString &tag, const QString &contents,
                                                const core::Ref<core::Dictionary> &attributes)
{
    const Token token{tag, contents, {nullptr, attributes.get()}};
    // Only the contents are measured, while the reading starts with the tag at depth 1; an outer
    // of 1 makes up for the difference.
    return guarded(contents, 1, [&] { return Reader::partsFor(token, 1); });
}

core::Ref<Part> MathMLParser::partForSequence(const QString &sequence)
{
    if (sequence.isNull())
        return {};
    return guarded(sequence, 0, [&] { return Reader::partForFirstElement(sequence, 1); });
}

core::Ref<Part>
MathMLParser::partForTagWithContentsAttributes(const QString &tag, const QString &contents,
                                               const core::Ref<core::Dictionary> &attributes)
{
    const Token token{tag, contents, {nullptr, attributes.get()}};
    return guarded(contents, 1, [&] { return Reader::partFor(token, 1); });
}

} // namespace tessaline
