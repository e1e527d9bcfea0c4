/*
 * Describes one property of an entity and converts its values between the form the program uses
 * and the raw form of the database. Both conversions look up an operation by the names kept here
 * and hand the value back unchanged when that lookup fails. A dotted definition makes the
 * attribute a flattened one, which takes its type fields from the attribute at the end of the
 * path; that walk starts at the entity, so the entity must be set first. The two coder methods
 * share one fixed order of items.
 */
#include "FBAttribute.h"

#include "FBEntity.h"
#include "FBRelationship.h"
#include "ModelCoding_p.h"
#include "ModelLog_p.h"
#include "ModelResources_p.h"
#include "PropertyListValues_p.h"

#include <persistence/model/FrontBaseTypes.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBAttribute, core::Object, "FBAttribute") {}

core::Selector FBAttribute::valueFactoryMethod() const
{
    // Without a name the answer is an empty selector, not one built from a nil text.
    return _factoryMethodName.isNull() ? core::Selector() : core::Selector(_factoryMethodName);
}

core::Selector FBAttribute::adaptorValueConversionMethod() const
{
    return _conversionMethodName.isNull() ? core::Selector()
                                          : core::Selector(_conversionMethodName);
}

core::Id FBAttribute::adaptorValueByConvertingAttributeValue(const core::Id &value) const
{
    if (_conversionMethodName.isNull() || !value)
        return value;
    // The operation's name comes from the model: only a registered, argument-less
    // operation of the value may run.
    core::Selector sel(_conversionMethodName);
    QByteArray types = value->methodSignatureForSelector(sel);
    // The signature gives the result type first and then the arguments. So "@" passes, "@@" fails
    // because it wants an argument, and "v" fails because it answers nothing to store. An empty
    // signature fails the size test too.
    if (types.size() != 1 || types.at(0) == 'v') {
        detail::logModelErrorOnce(QStringLiteral("Attribute %1: %2 has no conversion operation %3")
                                      .arg(_name, value->className(), _conversionMethodName));
        return value;
    }
    return value->perform(sel).object();
}

core::Id FBAttribute::attributeValueByConvertingAdaptorValue(const core::Id &raw) const
{
    if (_factoryMethodName.isNull() || !raw)
        return raw;
    // Class and initialiser are named by the model: both must be registered.
    core::Class *cls = core::Class::named(_valueClassName);
    core::Selector sel(_factoryMethodName);
    // The class may be unknown or unable to make instances, so both are tested before the method
    // is looked up. The raw value is the single argument, hence the test for exactly one.
    const core::Method *m = cls && cls->canCreateInstances() ? cls->instanceMethod(sel) : nullptr;
    if (!m || m->argumentCount() != 1) {
        detail::logModelErrorOnce(QStringLiteral("Attribute %1: %2 has no initialiser %3")
                                      .arg(_name, _valueClassName, _factoryMethodName));
        return raw;
    }
    core::Id instance = cls->createInstance();
    core::Argument arg(raw);
    core::Argument result = instance->perform(sel, std::span<const core::Argument>(&arg, 1));
    // An initialiser may answer its receiver, another object, or nothing at all.
    if (result.isObject())
        return result.object();
    return instance;
}

void FBAttribute::setDefinition(const QString &definition)
{
    QStringList path = definition.split(u'.');
    // A text without a dot makes the attribute plain again. Only the path and the flag are reset;
    // type, width and the other fields keep their values, and no entity is needed.
    if (path.size() < 2) {
        _definitionArray.clear();
        _isFlattened = false;
        return;
    }
    if (!_entity)
        core::Exception::raise(
            core::InternalInconsistencyException,
            QStringLiteral(
                "attribute must have been added to an entity before setDefinition: can be called"));
    FBEntity *e = _entity;
    // For "customer.address.city" the loop follows "customer" and "address" and leaves "city" for
    // the attribute lookup. Each step sees only the own relationships of the entity reached, and
    // an unknown step makes e null, which ends the walk.
    for (qsizetype i = 0; i + 1 < path.size() && e; ++i) {
        core::Ref<FBRelationship> r = e->relationshipNamed(path.at(i));
        e = r ? r->destinationEntity().get() : nullptr;
    }
    core::Ref<FBAttribute> target = e ? e->attributeNamed(path.last()) : nullptr;
    if (target) {
        // The fields are copied at this moment; a later change to the target is not seen until the
        // definition is set again.
        _externalType = target->_externalType;
        _valueClassName = target->_valueClassName;
        _valueType = target->_valueType;
        _factoryMethodName = target->_factoryMethodName;
        _conversionMethodName = target->_conversionMethodName;
        _allowsNull = target->_allowsNull;
        _width = target->_width;
        _scale = target->_scale;
        _precision = target->_precision;
    } else {
        // An unresolved path still makes the attribute flattened, with the path kept and the type
        // fields emptied. Setting the definition again once the target exists fills them.
        _externalType = QString();
        _valueClassName = QString();
        _valueType = QString();
        _factoryMethodName = QString();
        _conversionMethodName = QString();
        _allowsNull = false;
        _width = 0;
        _scale = 0;
        _precision = 0;
    }
    // propertyList tests the column name before the path, so a name left here would keep the
    // definition out of the written entry.
    _columnName = QString();
    _definitionArray = path;
    _isFlattened = true;
}

bool FBAttribute::isPrimaryKey() const
{
    if (!_entity)
        return false;
    const core::Ref<core::Array> keys = _entity->primaryKeyAttributes();
    // Keys are compared by identity, so another attribute of the same name does not count.
    for (const core::Id &key : *keys)
        if (key.get() == this)
            return true;
    return false;
}

QString FBAttribute::description() const
{
    return core::Object::description() + u' ' + detail::textOrNil(_name);
}

core::Ref<core::Dictionary> FBAttribute::propertyList() const
{
    using namespace detail;
    auto pl = core::make<core::MutableDictionary>();
    plSetText(*pl, "name", _name);
    plSetText(*pl, "externalType", _externalType);
    if (!_columnName.isNull())
        plSetText(*pl, "columnName", _columnName);
    else if (!_definitionArray.isEmpty())
        plSetText(*pl, "definition", definition());
    plSetText(*pl, "valueClassName", _valueClassName);
    plSetText(*pl, "valueType", _valueType);
    plSetText(*pl, "valueFactoryMethodName", _factoryMethodName);
    plSetText(*pl, "adaptorValueConversionMethodName", _conversionMethodName);
    pl->setObjectForKey(plYesNo(_allowsNull), QStringLiteral("allowsNull"));
    // Width, scale and precision are written only for external types that have them. The read and
    // write formats and the read-only flag get no entry here; encodeWithCoder stores those.
    if (FrontBaseTypes::hasWidth(_externalType))
        plSetText(*pl, "width", QString::number(width()));
    if (FrontBaseTypes::hasScale(_externalType))
        plSetText(*pl, "scale", QString::number(scale()));
    if (FrontBaseTypes::hasPrecision(_externalType))
        plSetText(*pl, "precision", QString::number(precision()));
    if (_userInfo)
        pl->setObjectForKey(_userInfo, QStringLiteral("userInfo"));
    return pl;
}

void FBAttribute::encodeWithCoder(core::Coder &coder) const
{
    // The order and integer size of the items are the archive format. initWithCoder reads the same
    // sequence, so a change to one needs the same change in the other.
    coder.encodeString(_name);
    coder.encodeObject(core::Id(_entity));
    coder.encodeString(_externalType);
    coder.encodeString(_columnName);
    detail::encodeStringList(coder, _definitionArray);
    coder.encodeString(_valueClassName);
    coder.encodeString(_valueType);
    coder.encodeString(_readFormat);
    coder.encodeString(_writeFormat);
    coder.encodeString(_factoryMethodName);
    coder.encodeString(_conversionMethodName);
    coder.encodeUnsigned(_width);
    coder.encodeUnsignedShort(_precision);
    coder.encodeShort(_scale);
    coder.encodeBool(_allowsNull);
    coder.encodeBool(_isReadOnly);
    coder.encodeBool(_isFlattened);
    coder.encodeObject(_userInfo);
}

void FBAttribute::initWithCoder(core::Coder &coder)
{
    using namespace detail;
    _name = coder.decodeString();
    _entity = decodeBackReference<FBEntity>(coder);
    _externalType = coder.decodeString();
    _columnName = coder.decodeString();
    _definitionArray = decodeStringList(coder);
    _valueClassName = coder.decodeString();
    _valueType = coder.decodeString();
    _readFormat = coder.decodeString();
    _writeFormat = coder.decodeString();
    _factoryMethodName = coder.decodeString();
    _conversionMethodName = coder.decodeString();
    _width = coder.decodeUnsigned();
    _precision = coder.decodeUnsignedShort();
    _scale = coder.decodeShort();
    _allowsNull = decodeFlag(coder);
    _isReadOnly = decodeFlag(coder);
    _isFlattened = decodeFlag(coder);
    _userInfo = coder.decodeObjectOfClass<core::Dictionary>();
}

} // namespace keelstone
