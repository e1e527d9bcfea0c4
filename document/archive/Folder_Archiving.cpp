// How folders and their files write themselves into a document archive and are rebuilt
// from it.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"
#include "ObjectUnarchiving_p.h"
#include "ObjectUnarchiver.h"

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

core::Ref<keelstone::FBObject> folderForFolderIndex(int index, ObjectUnarchiver &coder)
{
    const auto entry = coder.propForIndex(ArchiveKind::Folder, index);
    if (!entry)
        return coder.objectForIndex(ArchiveKind::Folder, index);
    const auto target = coder.targetForIndex(ArchiveKind::Folder, index, QStringLiteral("Folder"),
                                             QStringLiteral("Folder"), false);
    if (target.found || target.keep)
        return target.object;
    keelstone::FBObject &folder = *target.object;
    folder.takeValueForKey(entry->objectForKey(QStringLiteral("title")), QStringLiteral("title"));
    takeSignature(folder, *entry);
    (void)folder.setObjectsForRelationshipWithKey(
        rebuiltObjects(*entry, QStringLiteral("fileIndexes"), ArchiveKind::File, coder),
        QStringLiteral("files"));
    takeCategories(folder, *entry, coder);
    return target.object;
}

core::Ref<keelstone::FBObject> fileForFileIndex(int index, ObjectUnarchiver &coder)
{
    const auto entry = coder.propForIndex(ArchiveKind::File, index);
    if (!entry)
        return coder.objectForIndex(ArchiveKind::File, index);
    const auto target = coder.targetForIndex(ArchiveKind::File, index, QStringLiteral("FolderFile"),
                                             QStringLiteral("FolderFile"), false);
    if (target.found || target.keep)
        return target.object;
    for (const char *key : {"name", "text", "data"})
        target.object->takeValueForKey(entry->objectForKey(QString::fromLatin1(key)),
                                       QString::fromLatin1(key));
    return target.object;
}

} // namespace tessaline
