// How a stored object is told to write itself into the archive writer or to rebuild itself
// from the reader, and the helpers the topic files share.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"
#include "ObjectUnarchiver.h"
#include "ObjectUnarchiving_p.h"

#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/Folder.h>
#include <document/model/FolderFile.h>
#include <document/model/Link.h>
#include <document/model/Property.h>
#include <document/model/Section.h>
#include <document/signature/SignedRoot.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace tessaline {

// Tests the classes one after the other, and the first cast that succeeds decides the kind. Both
// encoders below rely on the answer: a kind with a class of its own is given only after its cast
// succeeded.
std::optional<ArchiveKind> archiveKindOf(keelstone::FBObject &object)
{
    if (dynamic_cast<Book *>(&object))
        return ArchiveKind::Book;
    if (dynamic_cast<Folder *>(&object))
        return ArchiveKind::Folder;
    if (dynamic_cast<Chapter *>(&object))
        return ArchiveKind::Chapter;
    if (dynamic_cast<FolderFile *>(&object))
        return ArchiveKind::File;
    if (dynamic_cast<Section *>(&object))
        return ArchiveKind::Section;
    if (dynamic_cast<Body *>(&object))
        return ArchiveKind::Body;
    if (dynamic_cast<Property *>(&object))
        return ArchiveKind::Property;
    if (dynamic_cast<Link *>(&object))
        return ArchiveKind::Link;
    if (dynamic_cast<Bibliography *>(&object))
        return ArchiveKind::Bibliography;
    // A category is recognised by the name of its entity, not by a class, so an object without an
    // entity cannot be one.
    if (object.entity() && object.entity()->name() == QLatin1StringView("Category"))
        return ArchiveKind::Category;
    return std::nullopt;
}

// Has a case for each kind archiveKindOf can answer, so a kind added there needs a branch here
// too. The static casts hold because archiveKindOf has just proved the class with a dynamic cast;
// a category is passed on as a plain FBObject because only its entity name was tested.
void encodeObjectWithArchiver(keelstone::FBObject &object, ObjectArchiver &archiver)
{
    const auto kind = archiveKindOf(object);
    if (!kind)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("%1 cannot be archived").arg(object.className()));
    switch (*kind) {
    case ArchiveKind::Book:
        return encodeBookWithArchiver(static_cast<Book &>(object), archiver);
    case ArchiveKind::Folder:
        return encodeFolderWithArchiver(static_cast<Folder &>(object), archiver);
    case ArchiveKind::Chapter:
        return encodeChapterWithArchiver(static_cast<Chapter &>(object), archiver);
    case ArchiveKind::File:
        return encodeFileWithArchiver(static_cast<FolderFile &>(object), archiver);
    case ArchiveKind::Section:
        return encodeSectionWithArchiver(static_cast<Section &>(object), archiver);
    case ArchiveKind::Category:
        return encodeCategoryWithArchiver(object, archiver);
    case ArchiveKind::Body:
        return encodeBodyWithArchiver(static_cast<Body &>(object), archiver);
    case ArchiveKind::Property:
        return encodePropertyWithArchiver(static_cast<Property &>(object), archiver);
    case ArchiveKind::Link:
        return encodeLinkWithArchiver(static_cast<Link &>(object), archiver);
    case ArchiveKind::Bibliography:
        return encodeBibliographyWithArchiver(static_cast<Bibliography &>(object), archiver);
    }
}

// The kind is checked before anything is written, so a refused object leaves the archiver as it
// was.
void encodeRootWithArchiver(keelstone::FBObject &object, ObjectArchiver &archiver)
{
    const auto kind = archiveKindOf(object);
    if (!kind || (*kind != ArchiveKind::Book && *kind != ArchiveKind::Folder &&
                  *kind != ArchiveKind::Section && *kind != ArchiveKind::Bibliography))
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("%1 %2 cannot be an archive's root")
                                   .arg(object.className(), core::textOf(object.primaryKey())));
    // Writing comes first because addRootId finds the root by its primary key, and the object has
    // its index only once the archiver has been asked about it.
    encodeObjectWithArchiver(object, archiver);
    archiver.addRootId(*kind, object.primaryKey());
}

void raiseMissingValue(keelstone::FBObject &object, const QString &key)
{
    core::Exception::raise(core::InvalidArgumentException,
                           QStringLiteral("%1 %2 has no %3 to archive")
                               .arg(object.className(), core::textOf(object.primaryKey()), key));
}

core::Id storedValue(keelstone::FBObject &object, const QString &key)
{
    // Asks for a dictionary of just this one key and picks the value out of it, which goes around
    // a valueForKey that a subclass may have overridden.
    return object.keyValueDicForKeys({key})->objectForKey(key);
}

void setStoredValueWhenSet(core::MutableDictionary &fields, keelstone::FBObject &object,
                           const QString &key)
{
    // An unset value leaves its key out of the fields altogether, so the archive shows it by
    // absence and not by a placeholder.
    if (core::Id value = storedValue(object, key))
        fields.setObjectForKey(value, key);
}

core::Id requiredValue(keelstone::FBObject &object, const QString &key)
{
    // Reads the same stored form as setStoredValueWhenSet, but an unset value ends the archiving
    // here, since raiseMissingValue does not return.
    core::Id value = storedValue(object, key);
    if (!value)
        raiseMissingValue(object, key);
    return value;
}

core::Ref<core::Array> relationshipObjects(const core::Id &objects)
{
    // Anything that is not an array, nil included, counts as no destinations, so callers can loop
    // over the answer without a test.
    if (auto array = core::cast<core::Array>(objects))
        return array;
    return core::Array::with({});
}

core::Ref<core::Array> sortedBySortIndex(const core::Id &objects)
{
    // An object without a numeric "sortIndex" counts as 0. Objects with 2, none and 1 therefore
    // come out as none, 1, 2.
    const auto sortIndex = [](const core::Id &o) {
        auto n = core::cast<core::Number>(o->valueForKey(QStringLiteral("sortIndex")));
        return n ? n->longLongValue() : 0;
    };
    return relationshipObjects(objects)->sortedArrayUsingFunction(
        [&](const core::Id &a, const core::Id &b) {
            // Compares instead of subtracting, because the difference of two long long values can
            // overflow and turn the order round.
            const long long x = sortIndex(a), y = sortIndex(b);
            return x < y ? -1 : x > y ? 1 : 0;
        });
}

// Sends the index to the rebuilding function of its kind. The reader's member of the same name
// only looks up what has been made already, so code inside the reader must qualify this one with
// the namespace.
core::Ref<keelstone::FBObject> objectForIndex(ArchiveKind kind, int index, ObjectUnarchiver &coder)
{
    switch (kind) {
    case ArchiveKind::Book:
        return bookForBookIndex(index, coder);
    case ArchiveKind::Folder:
        return folderForFolderIndex(index, coder);
    case ArchiveKind::Chapter:
        return chapterForChapterIndex(index, coder);
    case ArchiveKind::File:
        return fileForFileIndex(index, coder);
    case ArchiveKind::Section:
        return sectionForSectionIndex(index, coder);
    case ArchiveKind::Category:
        return categoryForCategoryIndex(index, coder);
    case ArchiveKind::Body:
        return bodyForBodyIndex(index, coder);
    case ArchiveKind::Property:
        return propertyForPropertyIndex(index, coder);
    case ArchiveKind::Link:
        return linkForLinkIndex(index, coder);
    case ArchiveKind::Bibliography:
        return bibliographyForBibliographyIndex(index, coder);
    }
    // Reached only by a value that matches no case above; the caller then gets nil.
    return {};
}

// Empty when archiveIndexOf finds no index in the value, so callers must test the answer before
// using it.
std::optional<int> entryIndex(const core::Dictionary &entry, const QString &key)
{
    return archiveIndexOf(entry.objectForKey(key));
}

// Keeps the order of the list and skips each element that has no index or whose object cannot be
// had, so the result may be shorter than the list. With 3, 3, 7 where 7 yields nothing, the object
// of 3 is there twice. A missing list gives an empty array, not nil.
core::Ref<core::Array> rebuiltObjects(const core::Dictionary &entry, const QString &key,
                                      ArchiveKind kind, ObjectUnarchiver &coder)
{
    auto objects = core::MutableArray::with();
    if (const auto indexes = core::cast<core::Array>(entry.objectForKey(key)))
        for (const core::Id &element : *indexes)
            if (const auto index = archiveIndexOf(element))
                if (auto object = objectForIndex(kind, *index, coder))
                    objects->addObject(object);
    return objects;
}

// Gives the owner its rebuilt body and clears away the one it had. No body, or the body it holds
// already, changes nothing; without the second test a new body could be deleted while still in
// use.
void replaceOwnedBody(keelstone::FBObject &owner, const QString &key, const core::Ref<Body> &body)
{
    if (!body)
        return;
    // Read before the new body is set, since afterwards the owner no longer leads to the old one.
    const auto previous = core::cast<keelstone::FBObject>(owner.valueForKey(key));
    if (previous.get() == body.get())
        return;
    owner.takeValueForKey(body, key);
    // The old body is deleted only if the context holds it as inserted, as with one made along
    // with a new owner. A body that came from the database is replaced but not deleted here.
    const auto &context = owner.editingContext();
    if (previous && context && context->isInsertedObject(*previous))
        (void)context->deleteObject(previous);
}

// An entry without a signature leaves the root's present one alone.
void takeSignature(keelstone::FBObject &root, const core::Dictionary &entry)
{
    const core::Id signature = entry.objectForKey(QStringLiteral("signature"));
    if (!signature)
        return;
    // The value is set before loadSignature runs, so that the loading works on the archived
    // signature. A root that is not a SignedRoot just stores the value.
    root.takeValueForKey(signature, QStringLiteral("signature"));
    if (auto *signed_ = dynamic_cast<SignedRoot *>(&root))
        signed_->loadSignature();
}

// Replaces the categories as a whole, but only if the archive can say what they are. No list
// leaves them alone.
void takeCategories(keelstone::FBObject &object, const core::Dictionary &entry,
                    ObjectUnarchiver &coder)
{
    const auto indexes =
        core::cast<core::Array>(entry.objectForKey(QStringLiteral("categoryIndexes")));
    if (!indexes)
        return;
    // An empty list is a statement of its own and clears the categories. A list holding only 4,
    // with no entry for category 4, changes nothing; one index with an entry is enough to let the
    // replacement go ahead.
    bool named = indexes->isEmpty();
    for (const core::Id &element : *indexes)
        if (const auto index = archiveIndexOf(element);
            index && coder.propForIndex(ArchiveKind::Category, *index))
            named = true;
    // A range archive has no category entries: the document keeps its own.
    if (!named)
        return;
    (void)object.setObjectsForRelationshipWithKey(
        rebuiltObjects(entry, QStringLiteral("categoryIndexes"), ArchiveKind::Category, coder),
        QStringLiteral("categories"));
}

} // namespace tessaline
