#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>

#include <QStringList>

#include <cstdint>

namespace keelstone {

class FBEntity;

// One property of an entity: a column of the entity's table, or a flattened attribute
// reached through a dotted path of relationships. Texts are copied, a null QString is
// nil; the user info is the dictionary given. The entity back reference is set by the
// entity's addAttribute and cleared when that entity goes away.
class KEELSTONE_EXPORT FBAttribute : public core::Object, public core::Coding
{
    CORE_OBJECT(FBAttribute)
public:
    FBAttribute() = default;

    [[nodiscard]] const QString &name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    [[nodiscard]] FBEntity *entity() const { return _entity; }
    void setEntity(FBEntity *entity) { _entity = entity; }
    [[nodiscard]] const QString &externalType() const { return _externalType; }
    void setExternalType(const QString &type) { _externalType = type; }
    [[nodiscard]] const QString &columnName() const { return _columnName; }
    void setColumnName(const QString &name) { _columnName = name; }
    [[nodiscard]] const QString &valueClassName() const { return _valueClassName; }
    void setValueClassName(const QString &name) { _valueClassName = name; }
    [[nodiscard]] const QString &valueType() const { return _valueType; }
    void setValueType(const QString &type) { _valueType = type; }
    [[nodiscard]] const QString &readFormat() const { return _readFormat; }
    void setReadFormat(const QString &format) { _readFormat = format; }
    [[nodiscard]] const QString &writeFormat() const { return _writeFormat; }
    void setWriteFormat(const QString &format) { _writeFormat = format; }
    [[nodiscard]] std::uint32_t width() const { return _width; }
    void setWidth(std::uint32_t width) { _width = width; }
    // Only the low 16 bits are kept; the precision reads back zero-extended, the scale
    // sign-extended.
    [[nodiscard]] std::uint32_t precision() const { return _precision; }
    void setPrecision(std::uint32_t precision) { _precision = std::uint16_t(precision); }
    [[nodiscard]] std::int32_t scale() const { return _scale; }
    void setScale(std::int32_t scale) { _scale = std::int16_t(scale); }
    [[nodiscard]] bool allowsNull() const { return _allowsNull; }
    void setAllowsNull(bool allowsNull) { _allowsNull = allowsNull; }
    [[nodiscard]] bool isReadOnly() const { return _isReadOnly; }
    void setReadOnly(bool readOnly) { _isReadOnly = readOnly; }
    [[nodiscard]] core::Ref<core::Dictionary> userInfo() const { return _userInfo; }
    void setUserInfo(const core::Ref<core::Dictionary> &userInfo) { _userInfo = userInfo; }

    // The initialiser of the value class that takes the raw database value.
    [[nodiscard]] const QString &valueFactoryMethodName() const { return _factoryMethodName; }
    void setValueFactoryMethodName(const QString &name) { _factoryMethodName = name; }
    [[nodiscard]] core::Selector valueFactoryMethod() const;
    // The argument-less operation of a value that answers what is stored.
    [[nodiscard]] const QString &adaptorValueConversionMethodName() const
    {
        return _conversionMethodName;
    }
    void setAdaptorValueConversionMethodName(const QString &name) { _conversionMethodName = name; }
    [[nodiscard]] core::Selector adaptorValueConversionMethod() const;

    // The value to store: the conversion operation's answer, or the value itself when the
    // attribute names none. Only a registered operation of the value is called; one it
    // does not have is logged once and the value is answered unchanged.
    [[nodiscard]] core::Id adaptorValueByConvertingAttributeValue(const core::Id &value) const;
    // The reverse, for the stored-object layer: a new instance of the value class made
    // by the factory method from a raw database value; the raw value itself when the
    // attribute names no factory method. A class or initialiser that is not registered
    // is logged once and the raw value is answered.
    [[nodiscard]] core::Id attributeValueByConvertingAdaptorValue(const core::Id &raw) const;

    // Flattening: a dotted path of relationship names ending in an attribute name. Raises
    // the internal-inconsistency exception for a path on an attribute without entity.
    void setDefinition(const QString &definition);
    // The path joined by "."; empty for a plain attribute.
    [[nodiscard]] QString definition() const { return _definitionArray.join(u'.'); }
    [[nodiscard]] const QStringList &definitionArray() const { return _definitionArray; }
    [[nodiscard]] bool isFlattened() const { return _isFlattened; }
    [[nodiscard]] bool isDerived() const { return false; }
    [[nodiscard]] bool isPrimaryKey() const;

    QString description() const override;
    // The attribute's entry of an entity file in a model folder.
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;

    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    friend class FBModel;

    QString _name;
    FBEntity *_entity = nullptr; // not owned: the entity owns its attributes and clears this
    QString _externalType;
    QString _columnName;
    QStringList _definitionArray;
    QString _valueClassName;
    QString _valueType;
    QString _readFormat;
    QString _writeFormat;
    QString _factoryMethodName;
    QString _conversionMethodName;
    std::uint32_t _width = 0;
    std::uint16_t _precision = 0;
    std::int16_t _scale = 0;
    bool _allowsNull = true;
    bool _isReadOnly = false;
    bool _isFlattened = false;
    core::Ref<core::Dictionary> _userInfo;
};

} // namespace keelstone
