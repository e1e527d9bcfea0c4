#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

#include <QString>

#include <cstdint>

namespace keelstone {
class FBObject;
}

namespace tessaline {

// The numbering of one document's theorems, formulas and figures. Numbers are given in the
// order in which labels are asked for and never change while the centre lives: a theorem
// counts within its key word, formulas and figures each in one sequence. The document number
// counts the documents whose centres this process made, in order, from 1; a document keeps
// its number for the life of the process. Objects are read by key-value access ("propertyId",
// and a theorem's "key"), so stored rows of any class can be numbered.
class TESSALINE_EXPORT CountCenter : public core::Object
{
    CORE_OBJECT(CountCenter)
public:
    CountCenter() = default;
    // The number of the document of that primary key, given on first request.
    static core::Ref<core::Number> documentNumberForPrimaryKey(const core::Id &primaryKey);
    static core::Ref<CountCenter> initWithPrimaryKey(const core::Id &primaryKey);

    [[nodiscard]] std::uint32_t documentNumber() const { return _documentNumber; }

    // "<document>.<number within the key word>"; "" for a theorem without key word.
    [[nodiscard]] QString labelForTheorem(keelstone::FBObject &theorem);
    // "<number>", without the document number.
    [[nodiscard]] QString labelForFormula(keelstone::FBObject &formula);
    // "<document>.<number>".
    [[nodiscard]] QString labelForFigure(keelstone::FBObject &figure);

private:
    std::uint32_t _documentNumber = 0;
    core::Ref<core::MutableDictionary> _theoremDic;
    core::Ref<core::MutableDictionary> _formulaNumberDic;
    core::Ref<core::MutableDictionary> _figureNumberDic;
};

} // namespace tessaline
