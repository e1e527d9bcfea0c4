#include "CountCenter.h"

#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(CountCenter, core::Object, "CountCenter") {}

namespace {

// A missing key (an object not yet given one) is a key of its own.
core::Id keyOf(const core::Id &key)
{
    return key ? key : core::Id(core::Null::null());
}

// The number of the key in the numbering, the next one for a key not numbered yet.
core::Ref<core::Number> numberIn(core::MutableDictionary &numbering, const core::Id &key)
{
    const core::Id k = keyOf(key);
    if (auto known = core::cast<core::Number>(numbering.objectForKey(k)))
        return known;
    auto next = core::Number::withLongLong(numbering.count() + 1);
    numbering.setObjectForKey(next, k);
    return next;
}

const QString PropertyId = QStringLiteral("propertyId");

} // namespace

core::Ref<core::Number> CountCenter::documentNumberForPrimaryKey(const core::Id &primaryKey)
{
    static const core::Ref<core::MutableDictionary> documents = core::MutableDictionary::with();
    return numberIn(*documents, primaryKey);
}

core::Ref<CountCenter> CountCenter::initWithPrimaryKey(const core::Id &primaryKey)
{
    auto center = core::make<CountCenter>();
    center->_documentNumber =
        std::uint32_t(documentNumberForPrimaryKey(primaryKey)->longLongValue());
    center->_theoremDic = core::MutableDictionary::with();
    center->_formulaNumberDic = core::MutableDictionary::with();
    center->_figureNumberDic = core::MutableDictionary::with();
    return center;
}

QString CountCenter::labelForTheorem(keelstone::FBObject &theorem)
{
    const QString key = core::textOf(theorem.valueForKey(QStringLiteral("key")));
    if (key.isEmpty())
        return QStringLiteral("");
    auto numbering = core::cast<core::MutableDictionary>(_theoremDic->objectForKey(key));
    if (!numbering) {
        numbering = core::MutableDictionary::with();
        _theoremDic->setObjectForKey(numbering, key);
    }
    return QStringLiteral("%1.%2")
        .arg(_documentNumber)
        .arg(numberIn(*numbering, theorem.valueForKey(PropertyId))->stringValue());
}

QString CountCenter::labelForFormula(keelstone::FBObject &formula)
{
    return numberIn(*_formulaNumberDic, formula.valueForKey(PropertyId))->stringValue();
}

QString CountCenter::labelForFigure(keelstone::FBObject &figure)
{
    return QStringLiteral("%1.%2")
        .arg(_documentNumber)
        .arg(numberIn(*_figureNumberDic, figure.valueForKey(PropertyId))->stringValue());
}

} // namespace tessaline
