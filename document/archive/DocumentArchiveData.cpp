#include "DocumentArchiveData.h"

#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/Archiver.h>
#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Dictionary.h>

namespace tessaline {

QByteArray documentArchiveData(const core::Ref<core::Dictionary> &dictionary)
{
    return core::Archiver::archivedDataWithRootObject(dictionary);
}

core::Result<core::Ref<core::Dictionary>> readDocumentArchive(QByteArrayView bytes)
{
    // Refusals happen inside the unarchiver, before an object of another class or a cycle
    // exists; the unarchiver also checks every length and count against the bytes left.
    core::UnarchiverLimits limits;
    limits.classes = {QStringLiteral("Dictionary"), QStringLiteral("MutableDictionary"),
                      QStringLiteral("Array"),      QStringLiteral("MutableArray"),
                      QStringLiteral("String"),     QStringLiteral("MutableString"),
                      QStringLiteral("Number"),     QStringLiteral("Data"),
                      QStringLiteral("MutableData")};
    limits.uniqueContainers = true;
    limits.maxDepth = MaxDocumentArchiveDepth;
    core::Id root;
    try {
        root = core::Unarchiver::unarchiveObjectWithData(bytes, limits);
    } catch (const core::Exception &e) {
        return core::Error{e.reason()};
    }
    auto dictionary = core::cast<core::Dictionary>(root);
    if (!dictionary)
        return core::Error{QStringLiteral("the archive's root is not a dictionary")};
    return dictionary;
}

} // namespace tessaline
