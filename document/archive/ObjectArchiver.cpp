/*
 * Walks the objects reachable from a list of roots or a text range and gathers, per archive kind,
 * their indexes, fields and provenance records. The encoders and this class call each other: an
 * encoder asks indexFor for a related object, which runs that object's encoder if its key has no
 * index, and hands its finished fields to setPropertyListFor. Giving the index before the fields
 * are stored is what ends cycles. When the walk is over, archiveDictionary joins the tables and
 * documentArchiveData turns them into bytes. The tables are not reset, so one writer serves one
 * archive.
 */
#include "ObjectArchiver.h"

#include "DocumentArchiveData.h"
#include "NSMutableDictionaryObjectArchiverExtension.h"
#include "ObjectArchiving_p.h"

#include <document/model/FolderFile.h>
#include <document/model/Record.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(ObjectArchiver, core::Object, "ObjectArchiver") {}

namespace {

// Kinds answered with false get no root list: addRootId asserts on them, and the archive has no
// RootIndexes key for them.
bool hasRootList(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Book:
    case ArchiveKind::Folder:
    case ArchiveKind::Section:
    case ArchiveKind::Property:
    case ArchiveKind::Bibliography:
        return true;
    case ArchiveKind::Chapter:
    case ArchiveKind::File:
    case ArchiveKind::Category:
    case ArchiveKind::Body:
    case ArchiveKind::Link:
        return false;
    }
    return false;
}

} // namespace

ObjectArchiver::ObjectArchiver()
{
    for (int k = 0; k < ArchiveKindCount; ++k) {
        // The tables are chained: indexes leads from a primary key to a number, while fields and
        // records lead from that number to the object's entry and its provenance.
        KindState &state = _kinds[size_t(k)];
        state.indexes = core::MutableDictionary::with();
        state.fields = core::MutableDictionary::with();
        state.records = core::MutableDictionary::with();
        if (hasRootList(ArchiveKind(k)))
            state.roots = core::MutableArray::with();
    }
}

ObjectArchiver::~ObjectArchiver() = default;

// A new writer for each call makes the indexes start at 0 for every kind.
QByteArray ObjectArchiver::archivedObjects(const core::Ref<core::Array> &roots)
{
    auto writer = core::make<ObjectArchiver>();
    return documentArchiveData(writer->archiveOfObjects(roots));
}

QByteArray ObjectArchiver::archivedRangeInAttributedString(core::Range range,
                                                           const core::AttributedString &string)
{
    auto writer = core::make<ObjectArchiver>();
    return documentArchiveData(writer->archiveOfRange(range, string));
}

// A null list gives an archive with empty tables. A root that is nil or not a database object
// raises, and no archive comes out, even if earlier roots were already encoded.
core::Ref<core::Dictionary> ObjectArchiver::archiveOfObjects(const core::Ref<core::Array> &roots)
{
    if (roots)
        for (const core::Id &root : *roots) {
            auto object = core::cast<keelstone::FBObject>(root);
            if (!object)
                core::Exception::raise(core::InvalidArgumentException,
                                       QStringLiteral("%1 cannot be archived")
                                           .arg(root ? root->className() : QStringLiteral("nil")));
            encodeRootWithArchiver(*object, *this);
        }
    return archiveDictionary(false);
}

core::Ref<core::Dictionary> ObjectArchiver::archiveOfRange(core::Range range,
                                                           const core::AttributedString &string)
{
    encodeRangeWithArchiver(string, range, *this);
    return archiveDictionary(true);
}

core::Ref<core::Dictionary> ObjectArchiver::archiveDictionary(bool ofRange) const
{
    auto archive = core::MutableDictionary::with();
    for (int k = 0; k < ArchiveKindCount; ++k) {
        // A range's archive carries no category tables, even if categories were encoded on the
        // way.
        if (ofRange && ArchiveKind(k) == ArchiveKind::Category)
            continue;
        const QString name = archiveKindName(ArchiveKind(k));
        archive->setObjectForKey(_kinds[size_t(k)].fields, name + QStringLiteral("PropDic"));
        archive->setObjectForKey(_kinds[size_t(k)].records, name + QStringLiteral("RecordDic"));
    }
    for (int k = 0; k < ArchiveKindCount; ++k)
        if (_kinds[size_t(k)].roots)
            archive->setObjectForKey(_kinds[size_t(k)].roots, archiveKindName(ArchiveKind(k)) +
                                                                  QStringLiteral("RootIndexes"));
    // The fragment is missing when encodeRangeWithArchiver gave up on the range.
    if (ofRange && _textFragment)
        archive->setObjectForKey(_textFragment, QStringLiteral("textPropDic"));
    return archive;
}

// Objects are told apart by primary key within their kind, so an object that has no key yet raises
// here.
core::Id ObjectArchiver::identifyingValue(ArchiveKind kind, keelstone::FBObject &object)
{
    core::Id key = object.primaryKey();
    if (!key)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("%1 without a key cannot be archived as a %2")
                                   .arg(object.className(), archiveKindName(kind)));
    return key;
}

// Whether fields are stored decides the answer, not whether there is an index. An object still
// being encoded therefore answers false, and the call has the side effect of giving it an index.
bool ObjectArchiver::alreadyEncoded(ArchiveKind kind, keelstone::FBObject &object)
{
    KindState &state = _kinds[size_t(kind)];
    return state.fields->objectForKey(
               indexForKey(*state.indexes, identifyingValue(kind, object))) != nullptr;
}

// The first record names the database the object is in now and its key there; the records it
// already carried follow. An object outside an editing context raises.
core::Ref<core::Array> ObjectArchiver::provenanceRecords(keelstone::FBObject &object)
{
    const auto &context = object.editingContext();
    if (!context)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("%1 %2 is in no editing context")
                                   .arg(object.className(), core::textOf(object.primaryKey())));
    // The context keeps the identifier after its first fetch; it raises when there is none.
    const core::Argument ident = context->perform("databaseIdent");
    auto records = core::MutableArray::with();
    records->addObject(
        core::Dictionary::with({{QStringLiteral("databaseIdent"), core::str(ident.description())},
                                {QStringLiteral("primKey"), object.primaryKey()}}));
    const auto stored = relationshipObjects(object.valueForKey(QStringLiteral("records")));
    for (const core::Id &record : *stored)
        if (auto own = core::cast<Record>(record))
            if (auto list = own->propertyList())
                records->addObject(list);
    return records;
}

void ObjectArchiver::setPropertyListFor(ArchiveKind kind, const core::Ref<core::Dictionary> &fields,
                                        keelstone::FBObject &object)
{
    // Without fields no entry is made, though an index given earlier stays in the table.
    if (!fields)
        return;
    KindState &state = _kinds[size_t(kind)];
    auto index = indexForKey(*state.indexes, identifyingValue(kind, object));
    state.records->setObjectForKey(provenanceRecords(object), index);
    state.fields->setObjectForKey(fields, index);
}

// Answers the object's index and encodes the object first if its key is new. A known index is
// returned even while the object's fields are still being gathered.
core::Ref<core::Number> ObjectArchiver::indexFor(ArchiveKind kind, keelstone::FBObject *object)
{
    if (!object)
        return {};
    KindState &state = _kinds[size_t(kind)];
    const core::Id key = identifyingValue(kind, *object);
    if (auto known = core::cast<core::Number>(state.indexes->objectForKey(key)))
        return known;
    // Links are written by whoever meets them in a text, through encodeLinkWithArchiver. Here one
    // without an index just gives nil.
    if (kind == ArchiveKind::Link)
        return {};
    // A file brings its whole folder, unless the folder is being written already (it is
    // asking for its own files).
    if (kind == ArchiveKind::File)
        if (auto file = dynamic_cast<FolderFile *>(object))
            if (auto folder = core::cast<keelstone::FBObject>(
                    file->valueForKey(QStringLiteral("backTo_Folder_files")));
                folder && !_kinds[size_t(ArchiveKind::Folder)].indexes->objectForKey(
                              identifyingValue(ArchiveKind::Folder, *folder)))
                encodeObjectWithArchiver(*folder, *this);
    // If the folder was encoded just above, it may have written this file too; the file's encoder
    // then sees the stored fields and returns at once.
    encodeObjectWithArchiver(*object, *this);
    return core::cast<core::Number>(state.indexes->objectForKey(key));
}

// One object without an index voids the whole list, so a list that is returned matches the objects
// position by position. A null input gives an empty list.
core::Ref<core::Array> ObjectArchiver::indexesFor(ArchiveKind kind,
                                                  const core::Ref<core::Array> &objects)
{
    auto indexes = core::MutableArray::with();
    if (objects)
        for (const core::Id &o : *objects) {
            auto index = indexFor(kind, core::cast<keelstone::FBObject>(o).get());
            if (!index)
                return {};
            indexes->addObject(index);
        }
    return indexes;
}

// Takes a key, not an object, so a root can be listed before it is encoded. The key must be the
// one identifyingValue answers, or the encoder would give the object a second index.
void ObjectArchiver::addRootId(ArchiveKind kind, const core::Id &key)
{
    KindState &state = _kinds[size_t(kind)];
    CORE_ASSERT(state.roots);
    state.roots->addObject(indexForKey(*state.indexes, key));
}

void ObjectArchiver::setPropertyListForTextFragment(const core::Ref<core::Dictionary> &fragment)
{
    _textFragment = fragment;
}

// Reserves indexes in the given order without writing anything. From then on indexFor answers the
// number and does not encode the section, so the caller has to encode each registered section or
// its index will have no entry.
void ObjectArchiver::registerSections(const core::Ref<core::Array> &sections)
{
    if (sections)
        for (const core::Id &s : *sections)
            if (auto section = core::cast<keelstone::FBObject>(s))
                (void)indexForKey(*_kinds[size_t(ArchiveKind::Section)].indexes,
                                  identifyingValue(ArchiveKind::Section, *section));
}

} // namespace tessaline
