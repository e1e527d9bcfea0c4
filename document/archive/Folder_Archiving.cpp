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

// Files and categories are encoded while their indexes are collected, and the folder's own entry
// follows. Unlike a book's chapters, the files are not sorted by a sort index first.
void encodeFolderWithArchiver(Folder &folder, ObjectArchiver &archiver)
{
    // The folder must have its index before its files are asked for. indexFor encodes a file's
    // folder when that folder has no index, so without this step each would call for the other.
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

// The entry does not name the file's folder. Only the folder's fileIndexes ties the two together,
// which is why indexFor brings the folder along when a file is reached by itself.
void encodeFileWithArchiver(FolderFile &file, ObjectArchiver &archiver)
{
    if (archiver.fileAlreadyEncoded(file))
        return;
    auto fields = core::MutableDictionary::with();
    for (const char *key : {"name", "text", "data"})
        setStoredValueWhenSet(*fields, file, QString::fromLatin1(key));
    archiver.setPropertyListForFile(fields, file);
}

// Rebuilds the files through their indexes and sets them as the folder's whole list, in place of
// what the relationship held.
core::Ref<keelstone::FBObject> folderForFolderIndex(int index, ObjectUnarchiver &coder)
{
    const auto [entry, object] =
        coder.fillForIndex(ArchiveKind::Folder, index, QStringLiteral("Folder"));
    if (!entry)
        return object;
    keelstone::FBObject &folder = *object;
    folder.takeValueForKey(entry->objectForKey(QStringLiteral("title")), QStringLiteral("title"));
    takeSignature(folder, *entry);
    (void)folder.setObjectsForRelationshipWithKey(
        rebuiltObjects(*entry, QStringLiteral("fileIndexes"), ArchiveKind::File, coder),
        QStringLiteral("files"));
    takeCategories(folder, *entry, coder);
    return object;
}

// Fills the file's own values only; joining it to a folder is left to folderForFolderIndex.
core::Ref<keelstone::FBObject> fileForFileIndex(int index, ObjectUnarchiver &coder)
{
    const auto [entry, object] =
        coder.fillForIndex(ArchiveKind::File, index, QStringLiteral("FolderFile"));
    if (!entry)
        return object;
    // The same three keys as in encodeFileWithArchiver. A key that was left out there reads as
    // null here, so an old value does not survive in a file that is filled again.
    for (const char *key : {"name", "text", "data"})
        object->takeValueForKey(entry->objectForKey(QString::fromLatin1(key)),
                                QString::fromLatin1(key));
    return object;
}

} // namespace tessaline
