// How folders and their files write themselves into a document archive.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"

#include <document/model/Folder.h>
#include <document/model/FolderFile.h>

#include <platform/core/values/Dictionary.h>

namespace tessaline {

void encodeFolderWithArchiver(Folder &folder, ObjectArchiver &archiver)
{
    if (archiver.folderAlreadyEncoded(folder))
        return;
    const core::Id signature = requiredValue(folder, QStringLiteral("signature"));
    const auto files = relationshipObjects(folder.valueForKey(QStringLiteral("files")));
    const auto categories = relationshipObjects(folder.valueForKey(QStringLiteral("categories")));
    auto fields = core::MutableDictionary::with();
    setStoredValueWhenSet(*fields, folder, QStringLiteral("title"));
    fields->setObjectForKey(archiver.indexesForFiles(files), QStringLiteral("fileIndexes"));
    fields->setObjectForKey(archiver.indexesForCategories(categories),
                            QStringLiteral("categoryIndexes"));
    fields->setObjectForKey(signature, QStringLiteral("signature"));
    archiver.setPropertyListForFolder(fields, folder);
}

void encodeFileWithArchiver(FolderFile &file, ObjectArchiver &archiver)
{
    if (archiver.fileAlreadyEncoded(file))
        return;
    auto fields = core::MutableDictionary::with();
    for (const char *key : {"name", "text", "data"})
        setStoredValueWhenSet(*fields, file, QString::fromLatin1(key));
    archiver.setPropertyListForFile(fields, file);
}

} // namespace tessaline
