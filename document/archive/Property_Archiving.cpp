// How the embedded properties (formulas, figures, wrapped files, theorems) write themselves
// into a document archive. Their contents travel in the tags of the body text.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"

#include <document/model/Body.h>
#include <document/model/Figure.h>
#include <document/model/Property.h>
#include <document/model/Wrapper.h>

#include <persistence/model/FBEntity.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

void encodePropertyWithArchiver(Property &property, ObjectArchiver &archiver)
{
    if (archiver.propertyAlreadyEncoded(property))
        return;
    auto fields = core::MutableDictionary::with();
    const bool figure = dynamic_cast<Figure *>(&property) != nullptr;
    if (figure || dynamic_cast<Wrapper *>(&property))
        setStoredValueWhenSet(*fields, property, QStringLiteral("data"));
    fields->setObjectForKey(core::str(property.entity()->name()), QStringLiteral("class"));
    if (figure) {
        auto caption = core::cast<Body>(property.valueForKey(QStringLiteral("caption")));
        if (!caption)
            raiseMissingValue(property, QStringLiteral("caption"));
        fields->setObjectForKey(archiver.indexForBody(caption.get()),
                                QStringLiteral("captionIndex"));
    }
    archiver.setPropertyListForProperty(fields, property);
}

} // namespace tessaline
