// How the embedded properties (formulas, figures, wrapped files, theorems) write themselves
// into a document archive and are rebuilt from it. Their contents travel in the tags of the
// body text.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"
#include "ObjectUnarchiving_p.h"
#include "ObjectUnarchiver.h"

#include <document/model/Body.h>
#include <document/model/Figure.h>
#include <document/model/Property.h>
#include <document/model/Wrapper.h>

#include <persistence/model/FBEntity.h>

#include <persistence/context/FBEditingContext.h>
#include <platform/core/text/Format.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

// Asks the archiver first and hands the finished entry over last, so an entry reaches it only once
// its fields are complete. Only figures and wrappers store "data"; for other classes the entry
// holds just the class name, as their contents are in the tags.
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
        // A figure's entry must name a caption body: a missing one is raised before the entry is
        // set.
        auto caption = core::cast<Body>(property.valueForKey(QStringLiteral("caption")));
        if (!caption)
            raiseMissingValue(property, QStringLiteral("caption"));
        fields->setObjectForKey(archiver.indexForBody(caption.get()),
                                QStringLiteral("captionIndex"));
    }
    archiver.setPropertyListForProperty(fields, property);
}

// Gives null for an index without an entry, for an emphasis and for a class that is not a property
// class, so callers must expect null.
core::Ref<keelstone::FBObject> propertyForPropertyIndex(int index, ObjectUnarchiver &coder)
{
    // An index named several times leads to one and the same object.
    if (auto known = coder.objectForIndex(ArchiveKind::Property, index))
        return known;
    const auto entry = coder.propForIndex(ArchiveKind::Property, index);
    if (!entry)
        return {};
    const QString className = core::textOf(entry->objectForKey(QStringLiteral("class")));
    // An emphasis is a range, not an object: its entry is filed under the index as an int number,
    // the key the older layout's conversion expects.
    if (className == QLatin1String("Emphasis")) {
        coder.emphasisDic()->setObjectForKey(entry, core::Number::withInt(index));
        return {};
    }
    // Only the property classes are ever made from an archive.
    if (!isArchivedPropertyClass(className)) {
        core::Log::warning(
            core::format(QStringLiteral("Warning: no classname (prop) for %@"), index));
        return {};
    }
    const auto target =
        coder.targetForIndex(ArchiveKind::Property, index, QStringLiteral("Property"), className,
                             coder.shouldCreateNewPropertyForPropertyIndex(index));
    // An object that was found or is to be kept is returned as it stands: none of the entry's
    // fields are written over it.
    if (target.found || target.keep)
        return target.object;
    keelstone::FBObject &property = *target.object;
    if (className == QLatin1String("Wrapper")) {
        property.takeValueForKey(entry->objectForKey(QStringLiteral("data")),
                                 QStringLiteral("data"));
    } else if (className == QLatin1String("Figure")) {
        // The archive holds only the caption's index, so the body is rebuilt through the coder
        // before it takes the old caption's place.
        replaceOwnedBody(
            property, QStringLiteral("caption"),
            bodyForBodyIndex(entryIndex(*entry, QStringLiteral("captionIndex")), coder));
        property.takeValueForKey(entry->objectForKey(QStringLiteral("data")),
                                 QStringLiteral("data"));
        // The converted forms are made again when they are needed.
        property.takeValueForKey(nullptr, QStringLiteral("eps"));
        property.takeValueForKey(nullptr, QStringLiteral("pdf"));
    }
    return target.object;
}

} // namespace tessaline
