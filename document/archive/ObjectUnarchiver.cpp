/*
 * Turns a document archive back into objects in an editing context, either whole roots or a text
 * range pasted into a body. Loading checks the structure first and copies the entries into tables
 * per kind; a pass over the kinds then has each object rebuilt, and the roots are collected before
 * superfluous sections are deleted. For an index the reader settles on an object already made, a
 * stored one named by a provenance record of this database, or a new one. A text fragment must be
 * in place before loading, because it decides which objects are made new and which stored ones
 * keep their values.
 */
#include "ObjectUnarchiver.h"

#include "DocumentArchiveData.h"
#include "ObjectUnarchiving_p.h"

#include <document/bodytext/NSAttributedStringBodyExtension.h>
#include <document/model/Body.h>
#include <document/model/Link.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(ObjectUnarchiver, core::Object, "ObjectUnarchiver") {}

namespace {

// Makes one key of kind and index, the kind in the upper 32 bits. A kind of value 2 with index 5
// gives 2 * 4294967296 + 5 = 8589934597. The casts through quint32 keep a negative index from
// spreading its sign into the kind's half.
quint64 packed(ArchiveObject o)
{
    return (quint64(quint32(o.kind)) << 32) | quint32(o.index);
}

// Turns a reading error into an exception, so callers hold a dictionary or do not go on at all.
core::Ref<core::Dictionary> decoded(QByteArrayView data)
{
    auto archive = readDocumentArchive(data);
    if (!archive)
        core::Exception::raise(core::InvalidArgumentException, archive.error());
    return archive.value();
}

// The kinds in the order the read rebuilds them: what others name comes first.
constexpr ArchiveKind RebuildOrder[] = {
    ArchiveKind::Bibliography, ArchiveKind::File,    ArchiveKind::Folder,
    ArchiveKind::Property,     ArchiveKind::Body,    ArchiveKind::Category,
    ArchiveKind::Section,      ArchiveKind::Chapter, ArchiveKind::Book};

} // namespace

// load adds to these tables and does not empty them; the static entry points make a new reader for
// each call.
ObjectUnarchiver::ObjectUnarchiver()
{
    for (KindState &state : _kinds) {
        state.fields = core::MutableDictionary::with();
        state.records = core::MutableDictionary::with();
    }
    _superfluousSections = core::MutableArray::with();
    _neededSections = core::MutableArray::with();
    _older.emphasisDic = core::MutableDictionary::with();
    _older.attachmentDic = core::MutableDictionary::with();
    // These two are the same dictionaries as the fields of their kinds, not copies, so what load
    // puts into the fields shows up here as well. Replacing a fields dictionary later would break
    // that tie.
    _older.propertyPropDic = _kinds[size_t(ArchiveKind::Property)].fields;
    _older.linkPropDic = _kinds[size_t(ArchiveKind::Link)].fields;
}

ObjectUnarchiver::~ObjectUnarchiver() = default;

core::Ref<core::Array> ObjectUnarchiver::unarchivedObjectsEditingContextIgnoreRecords(
    QByteArrayView data, const core::Ref<keelstone::FBEditingContext> &context, bool ignoreRecords)
{
    auto reader = core::make<ObjectUnarchiver>();
    return reader->unarchivedObjectsEditingContextIgnoreRecords(decoded(data), context,
                                                                ignoreRecords);
}

core::Ref<core::MutableAttributedString>
ObjectUnarchiver::attributedStringFromArchiveBodyEditingContextSubsectionsCountCenter(
    QByteArrayView data, const core::Ref<Body> &body,
    const core::Ref<keelstone::FBEditingContext> &context, core::Ref<core::Array> *subsections,
    CountCenter *countCenter)
{
    // Empty data or a missing body answers nil quietly, while data that is there but cannot be
    // read raises in decoded.
    if (data.isEmpty() || !body)
        return {};
    auto reader = core::make<ObjectUnarchiver>();
    return reader->attributedStringFromArchiveBodyEditingContextSubsectionsCountCenter(
        decoded(data), body, context, subsections, countCenter);
}

// Fills the tables that the rest of the reader looks into, so it must run before any lookup. The
// structure check also carries the later code: indexes are dereferenced without a test because a
// faulty archive has been refused here.
void ObjectUnarchiver::load(const core::Ref<core::Dictionary> &archive,
                            const core::Ref<keelstone::FBEditingContext> &context,
                            bool ignoreRecords)
{
    if (!archive || !context)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("no archive or no editing context to read into"));
    // Every refusal the archive or the target can cause comes here, before any change.
    auto structure = ArchiveStructure::check(*archive);
    if (!structure)
        core::Exception::raise(core::InvalidArgumentException, structure.error());
    // Kept beyond the check because insideFragment and rebuildAll ask it for the owner of an
    // object.
    _structure = std::move(structure.value());
    _context = context;
    _ignoreRecords = ignoreRecords;
    // The name of the target database serves only to compare provenance records, so it is not
    // fetched when records are ignored.
    if (!ignoreRecords)
        _databaseIdent = context->perform("databaseIdent").description();
    for (int k = 0; k < ArchiveKindCount; ++k) {
        KindState &state = _kinds[size_t(k)];
        const QString name = archiveKindName(ArchiveKind(k));
        // Keys are normalized to int numbers: the check let through whole 32-bit numbers of
        // any kind.
        if (const auto fields = core::cast<core::Dictionary>(
                archive->objectForKey(name + QStringLiteral("PropDic"))))
            for (const auto &e : *fields) {
                const int index = *archiveIndexOf(e.key);
                state.fields->setObjectForKey(e.value, core::Number::withInt(index));
                // Remembers the indexes in the order the dictionary yields them, which need not be
                // numeric; rebuildAll follows this order within a kind.
                state.order.append(index);
            }
        // The records stay unread here, and recordsForIndex answers nil as well, so no stored
        // object can be matched through them.
        if (ignoreRecords)
            continue;
        if (const auto records = core::cast<core::Dictionary>(
                archive->objectForKey(name + QStringLiteral("RecordDic"))))
            for (const auto &e : *records)
                state.records->setObjectForKey(e.value,
                                               core::Number::withInt(*archiveIndexOf(e.key)));
    }
    if (const auto attachments = core::cast<core::Dictionary>(
            archive->objectForKey(QStringLiteral("attachmentPropDic"))))
        for (const auto &e : *attachments)
            _older.attachmentDic->setObjectForKey(e.value,
                                                  core::Number::withInt(*archiveIndexOf(e.key)));
    // Collects the objects the fragment names directly. insideFragment climbs from a part to its
    // owners until it meets one of these, so the set must be complete before rebuildAll starts.
    if (_textFragment) {
        const struct
        {
            const char *key;
            ArchiveKind kind;
        } tops[] = {{"propertyIndexes", ArchiveKind::Property},
                    {"linkIndexes", ArchiveKind::Link},
                    {"sectionIndexes", ArchiveKind::Section}};
        for (const auto &top : tops)
            if (const auto list = core::cast<core::Array>(
                    _textFragment->objectForKey(QString::fromLatin1(top.key))))
                for (const core::Id &element : *list)
                    _fragmentTops.insert(packed({top.kind, *archiveIndexOf(element)}), true);
    }
}

// Has every kind in RebuildOrder rebuilt through the free objectForIndex; the namespace is needed
// because the member of that name would only look up. Links are not in that order, so this pass
// starts none itself.
void ObjectUnarchiver::rebuildAll()
{
    for (ArchiveKind kind : RebuildOrder) {
        // Loops over its own copy of the list, so nothing a nested rebuild does to the reader's
        // tables can disturb the loop.
        const QList<int> order = _kinds[size_t(kind)].order;
        for (int index : order) {
            // An object may have been made already while another one that refers to it was
            // rebuilt.
            if (_kinds[size_t(kind)].map.contains(index))
                continue;
            // A paste reaches an owned object only through its owner: the owner either is made
            // new with it or is a stored object whose parts stay as they are.
            if (_textFragment && _structure.ownerOf({kind, index}) &&
                !insideFragment({kind, index}))
                continue;
            (void)tessaline::objectForIndex(kind, index, *this);
        }
    }
}

// Only looks up, so it has to follow rebuildAll. The answer runs through the kinds in the order of
// the table below, not in that of the archive.
core::Ref<core::Array> ObjectUnarchiver::roots(const core::Ref<core::Dictionary> &archive) const
{
    auto result = core::MutableArray::with();
    const struct
    {
        const char *key;
        ArchiveKind kind;
    } lists[] = {{"bookRootIndexes", ArchiveKind::Book},
                 {"sectionRootIndexes", ArchiveKind::Section},
                 {"propertyRootIndexes", ArchiveKind::Property},
                 {"bibliographyRootIndexes", ArchiveKind::Bibliography},
                 {"folderRootIndexes", ArchiveKind::Folder}};
    for (const auto &list : lists) {
        const auto indexes =
            core::cast<core::Array>(archive->objectForKey(QString::fromLatin1(list.key)));
        if (!indexes)
            continue;
        // Each list counts as a whole or not at all. If the books are 0 and 1 and book 1 was not
        // made, book 0 is left out too, while the sections and the other lists still contribute.
        std::vector<core::Id> found;
        for (const core::Id &element : *indexes) {
            const auto object = objectForIndex(list.kind, *archiveIndexOf(element));
            if (!object) {
                found.clear();
                break;
            }
            found.push_back(object);
        }
        for (const core::Id &object : found)
            result->addObject(object);
    }
    return result;
}

// Deletes the sections reported as superfluous unless they were also reported as needed. They are
// compared by identity, so an equal but different section does not save one.
void ObjectUnarchiver::deleteSuperfluousSections()
{
    for (const core::Id &section : *_superfluousSections)
        if (_neededSections->indexOfObjectIdenticalTo(section) < 0)
            (void)_context->deleteObject(core::cast<keelstone::FBObject>(section));
    // Both lists are emptied so that a later call does not delete the same sections again.
    _superfluousSections->removeAllObjects();
    _neededSections->removeAllObjects();
}

// The order of the steps matters: one object may give up a section that another, rebuilt later,
// still needs, so deletion waits until everything has been rebuilt.
core::Ref<core::Array> ObjectUnarchiver::unarchivedObjectsEditingContextIgnoreRecords(
    const core::Ref<core::Dictionary> &archive,
    const core::Ref<keelstone::FBEditingContext> &context, bool ignoreRecords)
{
    load(archive, context, ignoreRecords);
    rebuildAll();
    auto result = roots(archive);
    deleteSuperfluousSections();
    return result;
}

core::Ref<core::Array> ObjectUnarchiver::unarchivedObjectsEditingContext(
    const core::Ref<core::Dictionary> &archive,
    const core::Ref<keelstone::FBEditingContext> &context)
{
    return unarchivedObjectsEditingContextIgnoreRecords(archive, context, false);
}

core::Ref<core::MutableAttributedString>
ObjectUnarchiver::attributedStringFromArchiveBodyEditingContextSubsectionsCountCenter(
    const core::Ref<core::Dictionary> &archive, const core::Ref<Body> &body,
    const core::Ref<keelstone::FBEditingContext> &context, core::Ref<core::Array> *subsections,
    CountCenter *countCenter)
{
    if (!archive || !body)
        return {};
    // Set before the archive is loaded, since load derives the fragment's top objects from it and
    // targetForIndex takes its presence as the sign of a paste.
    _textFragment =
        core::cast<core::Dictionary>(archive->objectForKey(QStringLiteral("textPropDic")));
    // Resets the paste state on each way out, exceptions included. It runs after the returned
    // string has been built, so the text is still read with the fragment in place.
    struct Forget
    {
        ObjectUnarchiver &reader;
        ~Forget()
        {
            reader._textFragment = nullptr;
            reader._fragmentTops.clear();
        }
    } forget{*this};
    (void)unarchivedObjectsEditingContextIgnoreRecords(archive, context, false);
    // An archive without a text fragment has been read into the context by now; only the string is
    // missing.
    if (!_textFragment)
        return {};
    // A missing list yields no indexes, so the loops below simply do nothing.
    const auto indexes = [&](const char *key) {
        std::vector<int> list;
        if (const auto array =
                core::cast<core::Array>(_textFragment->objectForKey(QString::fromLatin1(key))))
            for (const core::Id &element : *array)
                list.push_back(*archiveIndexOf(element));
        return list;
    };
    auto properties = core::MutableArray::with();
    // Looks up what the rebuild has made; a property that is not there is skipped without stopping
    // the paste.
    for (int p : indexes("propertyIndexes"))
        if (auto property = objectForIndex(ArchiveKind::Property, p))
            properties->addObject(property);
    body->addObjectsToBothSidesOfRelationshipWithKey(properties, QStringLiteral("properties"));
    auto links = core::MutableArray::with();
    // Links are asked for through the function that rebuilds them, because rebuildAll has not
    // visited their kind.
    for (int l : indexes("linkIndexes"))
        if (auto link = tessaline::linkForLinkIndex(l, *this))
            links->addObject(link);
    body->addObjectsToBothSidesOfRelationshipWithKey(links, QStringLiteral("links"));
    if (subsections) {
        auto sections = core::MutableArray::with();
        for (int s : indexes("sectionIndexes")) {
            auto section = objectForIndex(ArchiveKind::Section, s);
            // One missing section makes the whole answer nil, so the caller does not take a
            // partial list for the full one. With sections 0 and 1 where 1 is missing, section 0
            // is not reported either.
            if (!section) {
                sections = nullptr;
                break;
            }
            sections->addObject(section);
        }
        *subsections = sections;
    }
    const auto text = core::cast<core::String>(_textFragment->objectForKey(QStringLiteral("text")));
    // Built last, when the properties and links have been made and joined to the body; a fragment
    // without text gives the body text of an empty string.
    return attributedStringForBodyTextCountCenterUnarchiverPropertyObserver(
        body, text ? text->string() : QString(), countCenter, this, nullptr);
}

// Ignores nil, so an index found in the map stands for a real object and rebuildAll can go by
// contains alone.
void ObjectUnarchiver::setObjectForIndex(ArchiveKind kind,
                                         const core::Ref<keelstone::FBObject> &object, int index)
{
    if (object)
        _kinds[size_t(kind)].map.insert(index, object);
}

// Nil for an index not made yet; nothing is built here.
core::Ref<keelstone::FBObject> ObjectUnarchiver::objectForIndex(ArchiveKind kind, int index) const
{
    return _kinds[size_t(kind)].map.value(index);
}

core::Ref<core::Dictionary> ObjectUnarchiver::propForIndex(ArchiveKind kind, int index) const
{
    // The lookup key is an int number, the form load gave to the keys whatever number type the
    // archive used.
    return core::cast<core::Dictionary>(
        _kinds[size_t(kind)].fields->objectForKey(core::Number::withInt(index)));
}

core::Ref<core::Array> ObjectUnarchiver::recordsForIndex(ArchiveKind kind, int index) const
{
    if (_ignoreRecords)
        return {};
    return core::cast<core::Array>(
        _kinds[size_t(kind)].records->objectForKey(core::Number::withInt(index)));
}

// Finds the primary key the object has in this very database, nil if no record names it. The loop
// does not stop at a match, so the last one counts: with records A/7, B/3 and A/9 read into
// database A the answer is 9.
core::Id ObjectUnarchiver::idForIndex(ArchiveKind kind, int index) const
{
    core::Id key;
    if (const auto records = recordsForIndex(kind, index))
        for (const core::Id &record : *records)
            if (core::textOf(record->valueForKey(QStringLiteral("databaseIdent"))) ==
                _databaseIdent)
                key = record->valueForKey(QStringLiteral("primKey"));
    return key;
}

// Climbs from the object through its owners. A body owned by section 2 is inside if the fragment
// lists section 2, even though the body itself is not listed. Outside a paste the answer is no.
bool ObjectUnarchiver::insideFragment(ArchiveObject object) const
{
    if (!_textFragment)
        return false;
    for (std::optional<ArchiveObject> at = object; at; at = _structure.ownerOf(*at))
        if (_fragmentTops.contains(packed(*at)))
            return true;
    return false;
}

// Applies the rule that its siblings for links, bodies and sections share: what the pasted text
// brings along is made new, while something merely referred to from it may be matched with a
// stored object.
bool ObjectUnarchiver::shouldCreateNewPropertyForPropertyIndex(int index) const
{
    return _ignoreRecords || insideFragment({ArchiveKind::Property, index});
}

bool ObjectUnarchiver::shouldCreateNewLinkForLinkIndex(int index) const
{
    return _ignoreRecords || insideFragment({ArchiveKind::Link, index});
}

// A footnote's body counts as inside the footnote, so a footnote the paste makes new never
// shares the stored body of the footnote it copies.
bool ObjectUnarchiver::shouldCreateNewBodyForBodyIndex(int index) const
{
    return _ignoreRecords || insideFragment({ArchiveKind::Body, index});
}

bool ObjectUnarchiver::shouldCreateNewSectionForSectionIndex(int index) const
{
    return _ignoreRecords || insideFragment({ArchiveKind::Section, index});
}

// Adds the origins the object does not know yet. Nil records, as recordsForIndex gives when they
// are ignored, change nothing.
void ObjectUnarchiver::updateRecordsForObjectRecords(keelstone::FBObject &object,
                                                     const core::Ref<core::Array> &records)
{
    if (!records)
        return;
    for (const core::Id &record : *records) {
        const core::Id ident = record->valueForKey(QStringLiteral("databaseIdent"));
        const core::Id key = record->valueForKey(QStringLiteral("primKey"));
        // A record of the target database is not added, since there the object is known by its own
        // primary key.
        if (core::textOf(ident) == _databaseIdent)
            continue;
        // Both database and key must agree, so two records of one database with different keys are
        // both kept. Without this test, reading the same archive again would pile up equal
        // records.
        bool known = false;
        if (const auto held =
                core::cast<core::Array>(object.valueForKey(QStringLiteral("records"))))
            for (const core::Id &own : *held)
                if (core::textOf(own->valueForKey(QStringLiteral("databaseIdent"))) ==
                        core::textOf(ident) &&
                    core::textOf(own->valueForKey(QStringLiteral("primKey"))) ==
                        core::textOf(key)) {
                    known = true;
                    break;
                }
        if (known)
            continue;
        auto made = keelstone::FBObject::createObjectForEntity(
            _context->model()->entityNamed(QStringLiteral("Record")));
        made->takeValueForKey(ident, QStringLiteral("databaseIdent"));
        made->takeValueForKey(key, QStringLiteral("primKey"));
        object.addObjectToBothSidesOfRelationshipWithKey(made, QStringLiteral("records"));
    }
}

// Only notes the sections. Deletion comes at the end of the read, so a section may be reported
// here before or after it is reported as needed.
void ObjectUnarchiver::addSuperflousSections(const core::Ref<core::Array> &sections)
{
    if (sections)
        for (const core::Id &section : *sections)
            _superfluousSections->addObject(section);
}

void ObjectUnarchiver::addNeededSection(const core::Ref<keelstone::FBObject> &section)
{
    if (section)
        _neededSections->addObject(section);
}

// Settles which object stands for an index. The caller learns from found that it was made earlier
// in this read, and from keep that it is a stored object whose values a paste must not overwrite.
ObjectUnarchiver::Target ObjectUnarchiver::targetForIndex(ArchiveKind kind, int index,
                                                          const QString &lookupEntity,
                                                          const QString &entityName, bool createNew)
{
    Target target;
    if ((target.object = objectForIndex(kind, index))) {
        target.found = true;
        return target;
    }
    // A stored object is looked for only when the caller allows it and a record of this database
    // gives its key. The lookup may use a different entity name from the one the object must have
    // in the end.
    if (!createNew)
        if (const core::Id key = idForIndex(kind, index)) {
            auto stored = _context->objectWithPrimaryKeyEntityName(key, lookupEntity);
            // An object of another class under that key is not the one the archive means.
            if (stored && stored->entity() && stored->entity()->name() == entityName) {
                target.object = stored;
                target.keep = bool(_textFragment);
            }
        }
    // Also reached when the stored object was gone or of another entity, so a failed match leads
    // to a new object and not to an error.
    if (!target.object) {
        target.object =
            keelstone::FBObject::createObjectForEntity(_context->model()->entityNamed(entityName));
        if (!target.object)
            core::Exception::raise(core::InternalInconsistencyException,
                                   QStringLiteral("the model has no entity %1").arg(entityName));
        _context->insertObject(target.object);
    }
    // Entered before its values are read, so that what refers back to it finds it.
    setObjectForIndex(kind, target.object, index);
    // A stored object gets the archive's origins too, even one whose values are kept.
    updateRecordsForObjectRecords(*target.object, recordsForIndex(kind, index));
    return target;
}

// Joins the object with the entry to fill it from. A nil entry tells the caller to write no
// values, though the object may still be there to refer to.
ObjectUnarchiver::Fill ObjectUnarchiver::fillForIndex(ArchiveKind kind, int index,
                                                      const QString &entityName)
{
    Fill fill;
    fill.entry = propForIndex(kind, index);
    // Without an entry nothing is created: the answer is an object made earlier or nil.
    if (!fill.entry) {
        fill.object = objectForIndex(kind, index);
        return fill;
    }
    const Target target = targetForIndex(kind, index, entityName, entityName, false);
    fill.object = target.object;
    // An object made earlier in this read must not be filled a second time, and a stored one
    // reached by a paste keeps its values.
    if (target.found || target.keep)
        fill.entry = nullptr;
    return fill;
}

core::Ref<Link> ObjectUnarchiver::linkForLinkIndex(const core::Id &linkIndex)
{
    const auto index = archiveIndexOf(linkIndex);
    // A value that holds no index gives nil, as when the link cannot be found.
    return index ? tessaline::linkForLinkIndex(*index, *this) : nullptr;
}

// The context passed in is not used: the reader works in the one it was loaded with, so all its
// objects end up together.
core::Ref<keelstone::FBObject> ObjectUnarchiver::propertyForPropertyIndexEditingContext(
    const core::Id &propertyIndex, const core::Ref<keelstone::FBEditingContext> &)
{
    const auto index = archiveIndexOf(propertyIndex);
    return index ? propertyForPropertyIndex(*index, *this) : nullptr;
}

} // namespace tessaline
