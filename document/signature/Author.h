#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Dictionary.h>

#include <QString>

namespace tessaline {

// One author of a signature: a name fixed at creation, and organisation, thanks and address.
// A null text means the field is unset (its key is then absent from the property list); an
// empty text is set. Two authors are equal when their names are.
class TESSALINE_EXPORT Author : public core::Object
{
    CORE_OBJECT(Author)
public:
    Author() = default;
    static core::Ref<Author> authorWithNameOrganization(const QString &name,
                                                        const QString &organization);
    // Reads "name", "organization", "thanks" and "address"; a missing key, or a value that
    // is no text, leaves the field unset.
    static core::Ref<Author> initWithPropertyList(const core::Ref<core::Dictionary> &plist);

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &organization() const { return _organization; }
    void setOrganization(const QString &organization) { _organization = organization; }
    [[nodiscard]] const QString &thanks() const { return _thanks; }
    void setThanks(const QString &thanks) { _thanks = thanks; }
    [[nodiscard]] const QString &address() const { return _address; }
    void setAddress(const QString &address) { _address = address; }

    // The set fields under their keys.
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;

    bool isEqual(const core::Object *other) const override;
    size_t hash() const override;
    QString description() const override { return _name; }

private:
    QString _name;
    QString _organization;
    QString _thanks;
    QString _address;
};

} // namespace tessaline
