// The archive dictionary is outside input: before a reader makes or changes a stored object,
// every value it will read is checked for its type, every index for its range, and the
// objects' ownership for being a shallow forest, so that the read cannot fail half way for
// anything the archive holds, and the recursive rebuilds and containment questions end.
#include "ArchiveStructure.h"

#include <document/model/Bibliography.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Geometry.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace tessaline {

// The names are part of the stored format: check() appends "PropDic" and "RecordDic" to them to
// find a kind's dictionaries. After a change of spelling the old keys would no longer be found,
// and check() would take the kind as absent instead of failing.
QString archiveKindName(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Book:
        return QStringLiteral("book");
    case ArchiveKind::Folder:
        return QStringLiteral("folder");
    case ArchiveKind::Chapter:
        return QStringLiteral("chapter");
    case ArchiveKind::File:
        return QStringLiteral("file");
    case ArchiveKind::Section:
        return QStringLiteral("section");
    case ArchiveKind::Category:
        return QStringLiteral("category");
    case ArchiveKind::Body:
        return QStringLiteral("body");
    case ArchiveKind::Property:
        return QStringLiteral("property");
    case ArchiveKind::Link:
        return QStringLiteral("link");
    case ArchiveKind::Bibliography:
        return QStringLiteral("bibliography");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return {};
}

// The comparison is exact and case-sensitive. An empty name, which is what textOr gives for a
// missing class, is no match, so checkBodies refuses a body that names such a property.
bool isArchivedPropertyClass(const QString &name)
{
    return name == QLatin1String("Figure") || name == QLatin1String("Formula") ||
           name == QLatin1String("Wrapper") || name == QLatin1String("Theorem");
}

bool isArchivedLinkClass(const QString &name)
{
    return name == QLatin1String("Reference") || name == QLatin1String("Footnote");
}

// Booleans and doubles are refused even when their value is whole, so 3.0 is no index. Negative
// integers are allowed.
std::optional<int> archiveIndexOf(const core::Id &value)
{
    const auto number = core::cast<core::Number>(value);
    if (!number || number->kind() == core::Number::Kind::Double ||
        number->kind() == core::Number::Kind::Bool)
        return std::nullopt;
    // Large unsigned values are compared before any signed conversion, since 18446744073709551615
    // converted to a signed 64-bit number would become -1 and pass the range test below.
    if (number->kind() == core::Number::Kind::UnsignedLongLong)
        return number->unsignedLongLongValue() <= (unsigned long long)(INT_MAX)
                   ? std::optional<int>(int(number->unsignedLongLongValue()))
                   : std::nullopt;
    const long long v = number->longLongValue();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

namespace {

// Puts the kind in the high 32 bits and the index in the low 32, so one integer serves as hash key
// and sort key. Section is 4, so section 7 becomes 4 * 2^32 + 7 = 17179869191. The index goes
// through quint32 first because a negative one would otherwise be sign-extended over the kind.
quint64 packed(ArchiveObject o)
{
    return (quint64(quint32(o.kind)) << 32) | quint32(o.index);
}

// The exact reverse of packed(): narrowing to quint32 drops the kind, and the conversion to int
// brings a negative index back.
ArchiveObject unpacked(quint64 v)
{
    return {ArchiveKind(int(v >> 32)), int(quint32(v))};
}

// Carries the text of the first refusal out of nested checks. It is thrown by refuse() and
// checkDepths() and caught in ArchiveStructure::check, which turns it into an error result, so
// callers of check() do not see it as an exception.
struct Failure
{
    QString text;
};

// Being noreturn matters to the callers: indexOr dereferences its optional right after the test,
// and dictionaryOr returns its pointer without another branch.
[[noreturn]] void refuse(const QString &where, const QString &key, const QString &what)
{
    throw Failure{QStringLiteral("%1: \"%2\" %3").arg(where, key, what)};
}

// Names an object for a message, such as "section 7". The text fragment has no index of its own;
// check() passes -1 for it, which gives the name of its key instead.
QString place(ArchiveKind kind, int index)
{
    if (index < 0)
        return QStringLiteral("textPropDic");
    return QStringLiteral("%1 %2").arg(archiveKindName(kind)).arg(index);
}

// Keeps absent and wrong apart: no value gives nullptr, which the caller may accept, while a value
// of another type is refused. The pointer is borrowed and does not keep the dictionary alive.
const core::Dictionary *dictionaryOr(const core::Id &value, const QString &where,
                                     const QString &key)
{
    if (!value)
        return nullptr;
    const auto *d = dynamic_cast<const core::Dictionary *>(value.get());
    if (!d)
        refuse(where, key, QStringLiteral("is not a dictionary"));
    return d;
}

const core::Array *arrayOr(const core::Id &value, const QString &where, const QString &key)
{
    if (!value)
        return nullptr;
    const auto *a = dynamic_cast<const core::Array *>(value.get());
    if (!a)
        refuse(where, key, QStringLiteral("is not an array"));
    return a;
}

// Has no branch of its own for an absent value, unlike dictionaryOr and arrayOr. Where a key is
// optional the caller tests for the value first, as ownEach and checkAttachments do.
int indexOr(const core::Id &value, const QString &where, const QString &key)
{
    const auto index = archiveIndexOf(value);
    if (!index)
        refuse(where, key, QStringLiteral("is not a whole 32-bit number"));
    return *index;
}

// An absent array gives an empty list, while one bad element refuses the whole array. Order and
// duplicates are kept, so own() can notice an index that is listed twice.
std::vector<int> indexesOr(const core::Id &value, const QString &where, const QString &key)
{
    std::vector<int> indexes;
    if (const core::Array *a = arrayOr(value, where, key))
        for (const core::Id &element : *a)
            indexes.push_back(indexOr(element, where, key));
    return indexes;
}

// An absent value passes, since this checks only the type of what is there. Subclasses of the
// class pass too.
void expectClass(const core::Id &value, const core::Class *c, const QString &where,
                 const QString &key, const char *what)
{
    if (value && !value->isKindOfClass(c))
        refuse(where, key, QStringLiteral("is not %1").arg(QLatin1String(what)));
}

// Gives an empty string both for no value and for a value that is no string. On its own it would
// hide a wrong type, so the keys read through it are first put through checkFieldTypes or
// expectClass.
QString textOr(const core::Id &value)
{
    const auto s = core::cast<core::String>(value);
    return s ? s->string() : QString();
}

// The value types the reader expects of the keys it reads; other keys are never read.
void checkFieldTypes(ArchiveKind kind, int index, const core::Dictionary &fields)
{
    static const QSet<QString> texts = {QStringLiteral("title"), QStringLiteral("name"),
                                        QStringLiteral("text"),  QStringLiteral("denotation"),
                                        QStringLiteral("class"), QStringLiteral("entityName"),
                                        QStringLiteral("range")};
    // Built on the first call and kept, since the field names are the same for each entry. They
    // are applied to bibliography entries only; the same key in an entry of another kind is not
    // checked by this set.
    static const QSet<QString> bibliographyTexts = [] {
        QSet<QString> names;
        const auto fieldNames = Bibliography::fields();
        for (const core::Id &name : *fieldNames)
            names.insert(core::textOf(name));
        return names;
    }();
    const QString where = place(kind, index);
    for (const auto &e : fields) {
        const auto keyText = core::cast<core::String>(e.key);
        // A key that is not a string cannot equal one of the names looked up, so it is passed over
        // and not refused.
        if (!keyText)
            continue;
        const QString key = keyText->string();
        // The suffix alone decides, whatever the kind: "chapterIndexes" in a body must still be an
        // array of whole numbers. The results are dropped because the calls are made for their
        // refusals.
        if (key.endsWith(QLatin1String("Indexes")))
            (void)indexesOr(e.value, where, key);
        else if (key.endsWith(QLatin1String("Index")))
            (void)indexOr(e.value, where, key);
        else if (key == QLatin1String("data") || key == QLatin1String("signature"))
            expectClass(e.value, core::Data::staticClass(), where, key, "data");
        else if (key == QLatin1String("kind") || key == QLatin1String("inputType"))
            expectClass(e.value, core::Number::staticClass(), where, key, "a number");
        else if (texts.contains(key) ||
                 (kind == ArchiveKind::Bibliography && bibliographyTexts.contains(key)))
            expectClass(e.value, core::String::staticClass(), where, key, "a string");
    }
}

// An absent or empty record list is fine, but each record present must be a dictionary with a
// string databaseIdent and a whole 32-bit primKey. A null record is refused like an incomplete
// one. The index serves only the message.
void checkRecords(ArchiveKind kind, int index, const core::Id &value, const QString &key)
{
    const QString where = place(kind, index);
    const core::Array *records = arrayOr(value, where, key);
    if (!records)
        return;
    for (const core::Id &record : *records) {
        const core::Dictionary *d = dictionaryOr(record, where, key);
        if (!d || !core::cast<core::String>(d->objectForKey(QStringLiteral("databaseIdent"))) ||
            !archiveIndexOf(d->objectForKey(QStringLiteral("primKey"))))
            refuse(where, key, QStringLiteral("holds a record without a database and a key"));
    }
}

// The field dictionaries of one kind by index, in the archive's order.
struct KindTable
{
    std::vector<std::pair<int, const core::Dictionary *>> entries;
    QHash<int, const core::Dictionary *> byIndex;
};

// The working state of one check. The tables in kinds must be filled for all kinds before
// collectOwners runs, because entries refer to objects of other kinds. collectOwners then fills
// owners, which checkDepths walks; checkBodies needs only the tables.
struct Checker
{
    std::array<KindTable, ArchiveKindCount> kinds;
    // From packed owned object to packed owner. The direction allows one owner per object and
    // makes climbing from an object to its root a chain of single lookups.
    QHash<quint64, quint64> owners;

    // Gives nullptr for an index the archive has no entry for, which callers must test.
    const core::Dictionary *entry(ArchiveKind kind, int index) const
    {
        return kinds[size_t(kind)].byIndex.value(index);
    }

    // Records one ownership and keeps the rule that an object has at most one owner. The second
    // claim is refused even when it comes from the same owner: propertyIndexes of [3, 3] fails at
    // the second 3. Only direct self-ownership is caught here; longer loops wait for checkDepths.
    void own(ArchiveObject owner, ArchiveObject owned, const QString &key)
    {
        if (owned == owner)
            refuse(place(owner.kind, owner.index), key, QStringLiteral("names itself"));
        if (owners.contains(packed(owned)))
            refuse(place(owner.kind, owner.index), key,
                   QStringLiteral("names %1, which has another owner")
                       .arg(place(owned.kind, owned.index)));
        owners.insert(packed(owned), packed(owner));
    }

    // The key's ending chooses between a list and a single index, so a new ownership key must
    // follow that naming. An absent key claims nothing.
    void ownEach(ArchiveObject owner, const core::Dictionary &fields, const char *key,
                 ArchiveKind kind)
    {
        const QString name = QString::fromLatin1(key);
        const core::Id value = fields.objectForKey(name);
        if (name.endsWith(QLatin1String("Indexes"))) {
            for (int index : indexesOr(value, place(owner.kind, owner.index), name))
                own(owner, {kind, index}, name);
        } else if (value) {
            own(owner, {kind, indexOr(value, place(owner.kind, owner.index), name)}, name);
        }
    }

    // Gathers every key that means ownership, and so decides what contains() can answer. Root
    // lists, the text fragment and attachment captions are not entered here. When two objects
    // claim the same one, the order of these loops decides which of them the message names.
    void collectOwners()
    {
        for (const auto &[index, fields] : kinds[size_t(ArchiveKind::Section)].entries) {
            const ArchiveObject section{ArchiveKind::Section, index};
            ownEach(section, *fields, "subsectionIndexes", ArchiveKind::Section);
            ownEach(section, *fields, "titleIndex", ArchiveKind::Body);
            ownEach(section, *fields, "bodyIndex", ArchiveKind::Body);
            ownEach(section, *fields, "abstractIndex", ArchiveKind::Body);
        }
        for (const auto &[index, fields] : kinds[size_t(ArchiveKind::Book)].entries)
            ownEach({ArchiveKind::Book, index}, *fields, "chapterIndexes", ArchiveKind::Chapter);
        for (const auto &[index, fields] : kinds[size_t(ArchiveKind::Folder)].entries)
            ownEach({ArchiveKind::Folder, index}, *fields, "fileIndexes", ArchiveKind::File);
        for (const auto &[index, fields] : kinds[size_t(ArchiveKind::Body)].entries) {
            ownEach({ArchiveKind::Body, index}, *fields, "propertyIndexes", ArchiveKind::Property);
            ownEach({ArchiveKind::Body, index}, *fields, "linkIndexes", ArchiveKind::Link);
        }
        for (const auto &[index, fields] : kinds[size_t(ArchiveKind::Property)].entries)
            ownEach({ArchiveKind::Property, index}, *fields, "captionIndex", ArchiveKind::Body);
        for (const auto &[index, fields] : kinds[size_t(ArchiveKind::Link)].entries)
            if (textOr(fields->objectForKey(QStringLiteral("class"))) == QLatin1String("Footnote"))
                ownEach({ArchiveKind::Link, index}, *fields, "bodyIndex", ArchiveKind::Body);
    }

    // Every chain of owners ends, within the depth bound; walked without recursion.
    void checkDepths() const
    {
        QHash<quint64, int> depths;
        std::vector<quint64> chain;
        // In key order, so that a refusal names the same object on every run.
        std::vector<quint64> owned(owners.keyBegin(), owners.keyEnd());
        // The kind is in the high bits, so the order is by kind first and by index within a kind.
        std::sort(owned.begin(), owned.end());
        for (quint64 start : owned) {
            chain.clear();
            quint64 at = start;
            int depth = 0;
            // Holds only the objects of the current climb. Meeting one of them again means a loop:
            // if section 1 owns section 2 and section 2 owns section 1, the climb from 1 comes
            // back to 1 and is refused.
            QSet<quint64> onChain;
            while (true) {
                // An object measured in an earlier climb ends this one, so shared ancestors are
                // not climbed again and the work grows with the number of objects, not with the
                // lengths of all chains.
                if (auto known = depths.constFind(at); known != depths.cend()) {
                    depth = *known;
                    break;
                }
                if (onChain.contains(at)) {
                    const ArchiveObject o = unpacked(at);
                    throw Failure{QStringLiteral("%1: owns itself").arg(place(o.kind, o.index))};
                }
                onChain.insert(at);
                chain.push_back(at);
                const auto owner = owners.constFind(at);
                // An object without an owner is a root at depth 0. It is taken off the chain again
                // because the loop below would otherwise count it as level 1.
                if (owner == owners.cend()) {
                    depth = 0;
                    chain.pop_back();
                    depths.insert(at, 0);
                    break;
                }
                at = *owner;
            }
            // Goes back down from the object nearest the root, adding one level each time. If
            // section 1 owns section 2 and that owns body 3, section 2 gets 1 and body 3 gets 2.
            for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
                ++depth;
                // Depth 200 still passes and 201 is refused.
                if (depth > MaxArchiveOwnershipDepth) {
                    const ArchiveObject o = unpacked(*c);
                    throw Failure{QStringLiteral("%1: lies deeper than %2 levels")
                                      .arg(place(o.kind, o.index))
                                      .arg(MaxArchiveOwnershipDepth)};
                }
                depths.insert(*c, depth);
            }
        }
    }

    // A body takes every property and link it names into its relationships: each must be
    // one the reader makes (an older layout's emphasis entries are set aside instead).
    void checkBodies() const
    {
        for (const auto &[index, fields] : kinds[size_t(ArchiveKind::Body)].entries) {
            const QString where = place(ArchiveKind::Body, index);
            for (int p : indexesOr(fields->objectForKey(QStringLiteral("propertyIndexes")), where,
                                   QStringLiteral("propertyIndexes"))) {
                const core::Dictionary *property = entry(ArchiveKind::Property, p);
                const QString c =
                    property ? textOr(property->objectForKey(QStringLiteral("class"))) : QString();
                if (!isArchivedPropertyClass(c) && c != QLatin1String("Emphasis"))
                    refuse(where, QStringLiteral("propertyIndexes"),
                           QStringLiteral("names property %1, which is not rebuilt").arg(p));
            }
            for (int l : indexesOr(fields->objectForKey(QStringLiteral("linkIndexes")), where,
                                   QStringLiteral("linkIndexes"))) {
                const core::Dictionary *link = entry(ArchiveKind::Link, l);
                if (!link ||
                    !isArchivedLinkClass(textOr(link->objectForKey(QStringLiteral("class")))))
                    refuse(where, QStringLiteral("linkIndexes"),
                           QStringLiteral("names link %1, which is not rebuilt").arg(l));
            }
            checkEmphases(index, *fields);
        }
    }

    // Older layout: the emphases of one body lie inside its text and apart.
    void checkEmphases(int index, const core::Dictionary &fields) const
    {
        const QString where = place(ArchiveKind::Body, index);
        // Counted in UTF-16 units, as QString counts, so a character outside the basic plane takes
        // two.
        const qsizetype length = textOr(fields.objectForKey(QStringLiteral("text"))).size();
        std::vector<core::Range> ranges;
        for (int p : indexesOr(fields.objectForKey(QStringLiteral("propertyIndexes")), where,
                               QStringLiteral("propertyIndexes"))) {
            const core::Dictionary *property = entry(ArchiveKind::Property, p);
            if (!property || textOr(property->objectForKey(QStringLiteral("class"))) !=
                                 QLatin1String("Emphasis"))
                continue;
            const core::Range range =
                core::Range::fromString(textOr(property->objectForKey(QStringLiteral("range"))));
            if (!range.isWithin(length))
                refuse(place(ArchiveKind::Property, p), QStringLiteral("range"),
                       QStringLiteral("lies outside the text of body %1").arg(index));
            ranges.push_back(range);
        }
        // Once sorted by start, comparing neighbours is enough to find an overlap. A range that
        // ends at 5 and one that starts at 5 pass, while one that starts at 4 is refused.
        std::sort(ranges.begin(), ranges.end(),
                  [](core::Range a, core::Range b) { return a.location < b.location; });
        for (size_t i = 1; i < ranges.size(); ++i)
            if (ranges[i].location < ranges[i - 1].max())
                refuse(where, QStringLiteral("propertyIndexes"),
                       QStringLiteral("names emphases that overlap"));
    }
};

// A file without a name passes, but a name that is there must be one plain path component: "a/b",
// ".." and an empty name are refused. A zero character is refused too, since C path functions
// would end the name there. checkFieldTypes must run first, so that a name of the wrong type is
// reported as such.
void checkFolderFileName(int index, const core::Dictionary &fields)
{
    const core::Id name = fields.objectForKey(QStringLiteral("name"));
    if (!name)
        return;
    const QString text = textOr(name);
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..") ||
        text.contains(u'/') || text.contains(QChar(0)))
        refuse(place(ArchiveKind::File, index), QStringLiteral("name"),
               QStringLiteral("is not a single path component"));
}

void checkAttachments(const core::Dictionary &archive)
{
    const QString where = QStringLiteral("attachments");
    const core::Dictionary *attachments =
        dictionaryOr(archive.objectForKey(QStringLiteral("attachmentPropDic")), where,
                     QStringLiteral("attachmentPropDic"));
    if (!attachments)
        return;
    for (const auto &e : *attachments) {
        const int index = indexOr(e.key, where, QStringLiteral("attachmentPropDic"));
        const QString at = QStringLiteral("attachment %1").arg(index);
        // An entry may be a bare index instead of a dictionary; then there is nothing more to
        // check in it.
        if (archiveIndexOf(e.value))
            continue;
        const core::Dictionary *entry = dictionaryOr(e.value, at, QStringLiteral("entry"));
        if (!entry)
            refuse(at, QStringLiteral("entry"), QStringLiteral("is missing"));
        expectClass(entry->objectForKey(QStringLiteral("class")), core::String::staticClass(), at,
                    QStringLiteral("class"), "a string");
        expectClass(entry->objectForKey(QStringLiteral("data")), core::Data::staticClass(), at,
                    QStringLiteral("data"), "data");
        // The caption is optional, and indexOr must not be asked about an absent one.
        if (core::Id caption = entry->objectForKey(QStringLiteral("captionIndex")))
            (void)indexOr(caption, at, QStringLiteral("captionIndex"));
        // Option values are written into the tag of the converted text.
        for (const char *key : {"placementOptions", "figureOptions", "captionWidth",
                                "captionPosition", "figureBoxed"}) {
            const core::Id value = entry->objectForKey(QString::fromLatin1(key));
            if (value && !value->isKindOfClass(core::Number::staticClass()) &&
                !value->isKindOfClass(core::String::staticClass()))
                refuse(at, QString::fromLatin1(key), QStringLiteral("is not a number or string"));
        }
    }
}

} // namespace

// Runs from local to global: types and indexes of each entry first, then ownership, depth and the
// bodies' references, which rely on those types. The first refusal ends the run, so the error
// names one problem even if the archive has several. The archive is only read.
core::Result<ArchiveStructure> ArchiveStructure::check(const core::Dictionary &archive)
{
    try {
        Checker checker;
        // The loop casts numbers to kinds, so the enumerators must run from 0 without gaps and
        // ArchiveKindCount must match them.
        for (int k = 0; k < ArchiveKindCount; ++k) {
            const auto kind = ArchiveKind(k);
            const QString fieldsKey = archiveKindName(kind) + QStringLiteral("PropDic");
            const QString recordsKey = archiveKindName(kind) + QStringLiteral("RecordDic");
            KindTable &table = checker.kinds[size_t(k)];
            if (const core::Dictionary *fields = dictionaryOr(archive.objectForKey(fieldsKey),
                                                              QStringLiteral("archive"), fieldsKey))
                for (const auto &e : *fields) {
                    const int index = indexOr(e.key, QStringLiteral("archive"), fieldsKey);
                    const core::Dictionary *entry =
                        dictionaryOr(e.value, place(kind, index), fieldsKey);
                    // The tables must hold no null pointers, because collectOwners and checkBodies
                    // dereference the entries without a test.
                    if (!entry)
                        refuse(place(kind, index), fieldsKey, QStringLiteral("is missing"));
                    // Comes before the reads through textOr below; otherwise an entityName of the
                    // wrong type would be reported as an unknown entity. A section with no
                    // entityName at all is refused there.
                    checkFieldTypes(kind, index, *entry);
                    table.entries.emplace_back(index, entry);
                    table.byIndex.insert(index, entry);
                    if (kind == ArchiveKind::Section) {
                        const QString entity =
                            textOr(entry->objectForKey(QStringLiteral("entityName")));
                        if (entity != QLatin1String("Section") &&
                            entity != QLatin1String("Document"))
                            refuse(place(kind, index), QStringLiteral("entityName"),
                                   QStringLiteral("is neither Section nor Document"));
                    }
                    if (kind == ArchiveKind::File)
                        checkFolderFileName(index, *entry);
                }
            if (const core::Dictionary *records = dictionaryOr(
                    archive.objectForKey(recordsKey), QStringLiteral("archive"), recordsKey))
                for (const auto &e : *records)
                    checkRecords(kind, indexOr(e.key, QStringLiteral("archive"), recordsKey),
                                 e.value, recordsKey);
        }
        // These lists are checked for form only and an absent one passes. Being a root is not
        // recorded as ownership.
        for (const char *key : {"bookRootIndexes", "folderRootIndexes", "sectionRootIndexes",
                                "propertyRootIndexes", "bibliographyRootIndexes"})
            (void)indexesOr(archive.objectForKey(QString::fromLatin1(key)),
                            QStringLiteral("archive"), QString::fromLatin1(key));
        if (const core::Dictionary *fragment =
                dictionaryOr(archive.objectForKey(QStringLiteral("textPropDic")),
                             QStringLiteral("archive"), QStringLiteral("textPropDic"))) {
            // The fragment is held to the rules for a body's fields, with -1 so that messages name
            // textPropDic. It is not added to the body table, so checkBodies does not visit it.
            checkFieldTypes(ArchiveKind::Body, -1, *fragment);
            for (const char *key : {"propertyIndexes", "linkIndexes", "sectionIndexes"})
                (void)indexesOr(fragment->objectForKey(QString::fromLatin1(key)),
                                QStringLiteral("textPropDic"), QString::fromLatin1(key));
        }
        checkAttachments(archive);
        checker.collectOwners();
        checker.checkDepths();
        checker.checkBodies();
        ArchiveStructure structure;
        // Only the owner map outlives the check. It holds plain integers, so the result does not
        // depend on the archive staying alive, unlike the checker's tables.
        structure._owners = std::move(checker.owners);
        return structure;
    } catch (const Failure &failure) {
        return core::Error{failure.text};
    }
}

// Gives nothing both for a root and for an object the archive does not mention; the two cannot be
// told apart here.
std::optional<ArchiveObject> ArchiveStructure::ownerOf(ArchiveObject object) const
{
    const auto it = _owners.constFind(packed(object));
    if (it == _owners.cend())
        return std::nullopt;
    return unpacked(*it);
}

// Climbs from inner towards its root and stops at outer. With section 1 owning section 2 and that
// owning body 3, asking whether section 1 contains body 3 takes two steps up and is true; the
// other way round it ends at section 1 and is false. The loop has no guard of its own: it ends
// because check() has refused cycles.
bool ArchiveStructure::contains(ArchiveObject outer, ArchiveObject inner) const
{
    std::optional<ArchiveObject> at = inner;
    while (at) {
        if (*at == outer)
            return true;
        at = ownerOf(*at);
    }
    return false;
}

} // namespace tessaline
