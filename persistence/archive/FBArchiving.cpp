/*
 * Decides how an object or class name met by the text archive is written, compared and read back.
 * Objects whose class declares FBArchiving are handed to their own methods; platform values are
 * sorted by class into a Kind, and a switch on that Kind picks their fields. Reading turns a name
 * into an ArchiveClass and works in two steps, createObjectForFBUnarchiver for the instance and
 * initWithFBUnarchiver for its contents, so both need the same ArchiveClass. The field names used
 * there must match those written by encodeObjectWithFBArchiver. The kinds of classes and the
 * meanings of names are kept in tables shared by the whole process.
 */
#include "FBArchiving.h"

#include "FBArchiver.h"
#include "FBArchivingSupport_p.h"
#include "FBTextHash_p.h"
#include "FBUnarchiver.h"

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Number.h>
#include <platform/core/runtime/Protocol.h>
#include <platform/core/values/String.h>
#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Value.h>

#include <QHash>

namespace keelstone {

using core::Id;
using core::Ref;
using Kind = detail::ArchiveClass::Kind;

namespace {

// Calendar dates travel with their milliseconds, without their zone.
const QString ArchiveDateFormat = QStringLiteral("%Y.%m.%d %H:%M:%S:%F");

// The platform value of the vocabulary that objects of a class are; Unknown for any
// other class. Asked once per class (the answer is kept): the archive asks it of every
// object it meets.
Kind platformKindOfClass(const core::Class *cls)
{
    // Objects of one class come in runs (the texts of a row, its numbers): the last answer
    // is kept in front of the table.
    static const core::Class *lastClass = nullptr;
    static Kind lastKind = Kind::Unknown;
    if (cls == lastClass)
        return lastKind;
    static QHash<const core::Class *, Kind> known;
    auto it = known.constFind(cls);
    if (it != known.constEnd()) {
        lastClass = cls;
        lastKind = it.value();
        return lastKind;
    }
    // Rows are compared by class identity, so a subclass is not found here directly; the walk up
    // the superclasses below brings it to its row.
    static const std::pair<const core::Class *, Kind> table[] = {
        {core::MutableString::staticClass(), Kind::MutableString},
        {core::String::staticClass(), Kind::String},
        {core::Array::staticClass(), Kind::Array},
        {core::Dictionary::staticClass(), Kind::Dictionary},
        {core::Data::staticClass(), Kind::Data},
        // Numbers take their own entry although they are values (decimals included).
        {core::Number::staticClass(), Kind::Number},
        {core::CalendarDate::staticClass(), Kind::CalendarDate},
        {core::Exception::staticClass(), Kind::Exception},
        {core::Value::staticClass(), Kind::Value},
    };
    Kind kind = Kind::Unknown;
    // The nearest listed ancestor wins, whatever the order of the rows: an unlisted subclass of
    // MutableString reaches MutableString before String. The inner break leaves only the table
    // loop; the test of kind ends the walk.
    for (const core::Class *k = cls; k && kind == Kind::Unknown; k = k->superclass())
        for (const auto &[c, kindOfClass] : table)
            if (k == c) {
                kind = kindOfClass;
                break;
            }
    // Unknown is kept as well, so a class outside the vocabulary is walked only once. The front
    // entry is left alone here and changes when the class is next found in the table.
    known.insert(cls, kind);
    return kind;
}

Kind platformKindOf(const core::Object *o)
{
    return platformKindOfClass(o->classObject());
}

const core::Protocol *archivingProtocol()
{
    static const core::Protocol *p = core::Protocol::named(FBArchivingProtocolName);
    return p;
}

// The archiving operations of an object of the system; nullptr for any other object.
const FBArchiving *archivingOf(const core::Object *o)
{
    // Both conditions must hold: the class declares the protocol, and the object implements the
    // C++ interface. An object that fails either one is treated by its platform kind instead.
    if (!o->classObject()->conformsToProtocol(archivingProtocol()))
        return nullptr;
    return dynamic_cast<const FBArchiving *>(o);
}

// Arrays, dictionaries and data get the mutable names whatever the class of the object, which fits
// the reader: it makes a mutable instance and then fills it. Kinds without a name give a null
// string, which archiveClassNameForObject tests for.
QString archiveNameOfKind(Kind kind)
{
    switch (kind) {
    case Kind::String:
        return QStringLiteral("NSString");
    case Kind::MutableString:
        return QStringLiteral("NSMutableString");
    case Kind::Array:
        return QStringLiteral("NSMutableArray");
    case Kind::Dictionary:
        return QStringLiteral("NSMutableDictionary");
    case Kind::Data:
        return QStringLiteral("NSMutableData");
    case Kind::Number:
        return QStringLiteral("NSNumber");
    case Kind::CalendarDate:
        return QStringLiteral("NSCalendarDate");
    case Kind::Exception:
        return QStringLiteral("NSException");
    case Kind::Value:
        return QStringLiteral("NSValue");
    case Kind::Unknown:
    case Kind::NotArchived:
    case Kind::System:
        break;
    }
    return QString();
}

// The inverse of archiveNameOfKind, built from it on first use so that the two cannot disagree.
// Only names that are written count: "NSArray" is not among them and goes through the ordinary
// class lookup.
const QHash<QString, Kind> &vocabulary()
{
    static const QHash<QString, Kind> names = [] {
        QHash<QString, Kind> h;
        for (Kind k : {Kind::String, Kind::MutableString, Kind::Array, Kind::Dictionary, Kind::Data,
                       Kind::Number, Kind::CalendarDate, Kind::Exception, Kind::Value})
            h.insert(archiveNameOfKind(k), k);
        return h;
    }();
    return names;
}

// For class Foo and selector "encodeWithFBArchiver:" the reason reads "-[Foo
// encodeWithFBArchiver:]: unrecognized selector sent to instance". It never returns, so a switch
// case may end with this call.
[[noreturn]] void raiseUnrecognized(const QString &className, const char *selector)
{
    core::Exception::raise(core::InvalidArgumentException,
                           QStringLiteral("-[%1 %2]: unrecognized selector sent to instance")
                               .arg(className, QString::fromLatin1(selector)));
}

bool isCodableAtDepth(const core::Object *o, int depth);

// Stops at the first element that fails. Each enclosing container logs in turn, so a bad element
// inside an inner array gives one warning with the element's class and a second with the class of
// the inner array.
bool elementsAreCodable(const std::vector<Id> &items, int depth)
{
    for (const Id &element : items) {
        if (!isCodableAtDepth(element.get(), depth + 1)) {
            core::Log::warning(QStringLiteral("%1 is not codable!")
                                   .arg(element ? element->className() : QStringLiteral("nil")));
            return false;
        }
    }
    return true;
}

bool isCodableAtDepth(const core::Object *o, int depth)
{
    // The outermost object has depth 0, so depth 512 is still examined and 513 is refused. This
    // bound is also what ends the recursion for a container that contains itself, which therefore
    // counts as not codable.
    if (!o || depth > FBArchiver::MaxNesting)
        return false;
    // An object of the system answers for itself, before its platform kind is considered; what it
    // holds is not examined from here.
    if (auto *a = archivingOf(o))
        return a->isCodable();
    switch (platformKindOf(o)) {
    case Kind::String:
    case Kind::MutableString:
    case Kind::Data:
    case Kind::Number:
    case Kind::CalendarDate:
    case Kind::Exception:
    case Kind::Value:
        return true;
    case Kind::Array:
        return elementsAreCodable(static_cast<const core::Array *>(o)->items(), depth);
    case Kind::Dictionary: {
        // The keys are not asked.
        std::vector<Id> values;
        for (const auto &e : *static_cast<const core::Dictionary *>(o))
            values.push_back(e.value);
        return elementsAreCodable(values, depth);
    }
    case Kind::Unknown:
    case Kind::NotArchived:
    case Kind::System:
        break;
    }
    return false;
}

} // namespace

FBArchiving::~FBArchiving() = default;

core::Class *FBArchiving::classForFBArchiver() const
{
    return nullptr;
}

Id FBArchiving::replacementObjectForFBArchiver(FBArchiver &) const
{
    return {};
}

// Taking part in the archive does not make an object codable: a class has to override this, or its
// objects, and every array holding one, are refused.
bool FBArchiving::isCodable() const
{
    return false;
}

// Asks once only: the replacement is not asked for a replacement of its own. Nil and platform
// values come back unchanged.
Id replacementObjectForFBArchiver(const Id &object, FBArchiver &archiver)
{
    if (auto *a = object ? archivingOf(object.get()) : nullptr)
        if (Id replacement = a->replacementObjectForFBArchiver(archiver))
            return replacement;
    return object;
}

QString archiveClassNameForObject(const core::Object *object)
{
    if (!object)
        return QString();
    // The FBArchiving test comes first here, as in encodeObjectWithFBArchiver and archiveKindOf,
    // so that the name, the fields and the kind of one object follow the same choice.
    if (auto *a = archivingOf(object)) {
        core::Class *cls = a->classForFBArchiver();
        return cls ? cls->name() : object->className();
    }
    QString name = archiveNameOfKind(platformKindOf(object));
    return name.isNull() ? object->className() : name;
}

// A null object writes nothing. The casts that remove const are there because the archiver's
// writers take references to non-const objects.
void encodeObjectWithFBArchiver(const core::Object *object, FBArchiver &archiver)
{
    if (!object)
        return;
    if (auto *a = archivingOf(object)) {
        a->encodeWithFBArchiver(archiver);
        return;
    }
    switch (platformKindOf(object)) {
    case Kind::String:
    case Kind::MutableString:
        archiver.encodeStringWithName(static_cast<const core::String *>(object)->string(),
                                      QStringLiteral("string"));
        return;
    case Kind::Array:
        archiver.encodeArrayWithName(
            Ref<core::Array>(const_cast<core::Array *>(static_cast<const core::Array *>(object))),
            QStringLiteral("elements"));
        return;
    case Kind::Dictionary:
        archiver.encodeDictionaryWithName(Ref<core::Dictionary>(const_cast<core::Dictionary *>(
                                              static_cast<const core::Dictionary *>(object))),
                                          QStringLiteral("elements"));
        return;
    case Kind::Data:
        archiver.encodeDataWithName(
            Ref<core::Data>(const_cast<core::Data *>(static_cast<const core::Data *>(object))),
            QStringLiteral("data"));
        return;
    // Written as the number's text and parsed as a double by createObjectForFBUnarchiver, so an
    // integer also comes back as a number made from a double.
    case Kind::Number:
        archiver.encodeStringWithName(object->description(), QStringLiteral("number"));
        return;
    case Kind::CalendarDate:
        archiver.encodeStringWithName(
            static_cast<const core::CalendarDate *>(object)->descriptionWithCalendarFormat(
                ArchiveDateFormat),
            QStringLiteral("date"));
        return;
    case Kind::Exception: {
        auto *e = static_cast<const core::Exception *>(object);
        archiver.encodeStringWithName(e->name(), QStringLiteral("name"));
        archiver.encodeStringWithName(e->reason(), QStringLiteral("reason"));
        archiver.encodeDictionaryWithName(e->userInfo(), QStringLiteral("userInfo"));
        return;
    }
    // Other values have no field form of their own: the platform archiver turns the whole value
    // into bytes, which are stored as one data field and unpacked again when the instance is
    // created.
    case Kind::Value:
        archiver.encodeDataWithName(
            core::make<core::Data>(
                core::Archiver::archivedDataWithRootObject(Id(const_cast<core::Object *>(object)))),
            QStringLiteral("archivedData"));
        return;
    case Kind::Unknown:
    case Kind::NotArchived:
    case Kind::System:
        break;
    }
    // Reached for Unknown only, since platformKindOf gives no other kind without a case that
    // returns above.
    raiseUnrecognized(object->className(), "encodeWithFBArchiver:");
}

bool isCodable(const core::Object *object)
{
    return isCodableAtDepth(object, 0);
}

namespace detail {

ArchiveClass lookUpArchiveClass(const QString &name);

namespace {

// Containers hash by their contents, a few levels deep: rows of equal size then land in
// different buckets, which they did not while a container hashed by its count. Equal
// objects hash alike (a dictionary's entries in any order); below the last level a
// container counts by its size alone.
size_t contentHash(const core::Object *object, int levels)
{
    if (!object)
        return 0;
    switch (platformKindOf(object)) {
    // Both kinds of text share one hash, since a mutable and an immutable string with the same
    // characters can be equal and must then land in the same bucket.
    case Kind::String:
    case Kind::MutableString:
        return FBTextHash()(static_cast<const core::String *>(object)->string());
    case Kind::Data: {
        const QByteArray &bytes = static_cast<const core::Data *>(object)->bytes();
        return FBTextHash::bytes(bytes.constData(), size_t(bytes.size()));
    }
    case Kind::Array: {
        // The first elements tell arrays apart well enough; a long array is not read whole
        // for its hash (equal arrays still agree on it).
        const auto &items = static_cast<const core::Array *>(object)->items();
        // The size is mixed with a constant that differs from the dictionary's, so an empty array
        // and an empty dictionary start from different values. The chaining below makes the order
        // of elements count. Arrays that have the same size and differ only from the 17th element
        // on share a hash and are told apart by archiveEqual.
        quint64 h = FBTextHash::mix(items.size() + 0x9e3779b97f4a7c15ull);
        if (levels > 0)
            for (size_t i = 0; i < items.size() && i < 16; ++i)
                h = FBTextHash::mix(h ^ contentHash(items[i].get(), levels - 1)) + items.size();
        return size_t(h);
    }
    case Kind::Dictionary: {
        const auto &entries = static_cast<const core::Dictionary *>(object)->entries();
        // Entries are summed, which makes their order irrelevant. Within an entry the key's hash
        // is multiplied before it meets the value's, so that swapping a key with its value gives a
        // different result.
        quint64 h = FBTextHash::mix(entries.size() + 0x632be59bd9b4e019ull);
        if (levels > 0)
            for (const auto &e : entries)
                h += FBTextHash::mix(contentHash(e.key.get(), levels - 1) * 0x9e3779b97f4a7c15ull ^
                                     contentHash(e.value.get(), levels - 1));
        return size_t(h);
    }
    case Kind::Number:
    case Kind::CalendarDate:
    case Kind::Exception:
    case Kind::Value:
    case Kind::Unknown:
    case Kind::NotArchived:
    case Kind::System:
        break;
    }
    // For these kinds the object's own hash has to agree with its equality, or equal objects would
    // get separate entries in the archive.
    return object->hash();
}

} // namespace

// With two levels, for an array in an array in an array, the outer one is read at level 2 and the
// middle one at level 1, while the innermost, at level 0, adds only its size. This also ends the
// recursion for containers that contain themselves.
size_t archiveHashOf(const core::Object *object)
{
    return contentHash(object, 2);
}

bool archiveEqual(const Id &a, const Id &b)
{
    // Settles the same object before any contents are compared, so a container that contains
    // itself still matches its own entry.
    if (a == b)
        return true;
    try {
        return core::isEqual(a, b);
    } catch (const core::Exception &) {
        // Collections that contain each other cannot be compared: they are distinct.
        return false;
    }
}

ArchiveClass::Kind archiveKindOf(const core::Object *object)
{
    if (!object)
        return Kind::Unknown;
    if (archivingOf(object))
        return Kind::System;
    return platformKindOf(object);
}

ArchiveClass archiveClassNamed(const QString &name)
{
    // Names met before are answered from here; a name that names no class yet is asked
    // again, as a library loaded later may bring it.
    static std::unordered_map<QString, ArchiveClass, FBTextHash> known;
    if (auto it = known.find(name); it != known.end())
        return it->second;
    ArchiveClass found = lookUpArchiveClass(name);
    // The limit bounds the memory that names read from archives can take. Past 4096 entries new
    // names are still resolved correctly, but looked up each time.
    if (found.kind != Kind::Unknown && known.size() < 4096)
        known.emplace(name, found);
    return found;
}

ArchiveClass lookUpArchiveClass(const QString &name)
{
    ArchiveClass found;
    // The vocabulary goes first because its classes need not declare FBArchiving; by the protocol
    // test alone they could end as NotArchived. For these kinds cls is not used by the create and
    // init steps.
    auto it = vocabulary().constFind(name);
    if (it != vocabulary().constEnd()) {
        found.kind = it.value();
        found.cls = core::Class::named(name);
        return found;
    }
    found.cls = core::Class::named(name);
    if (!found.cls)
        found.kind = Kind::Unknown;
    else if (found.cls->conformsToProtocol(archivingProtocol()))
        found.kind = Kind::System;
    else
        found.kind = Kind::NotArchived;
    return found;
}

// Containers are made empty here, so that they can be registered before their elements are read
// and a reference back to them resolves. Numbers, dates, exceptions and other values are built
// from their fields at once and are already complete when initWithFBUnarchiver gets them.
Id createObjectForFBUnarchiver(const ArchiveClass &cls, FBUnarchiver &unarchiver)
{
    switch (cls.kind) {
    case Kind::String:
        return core::make<core::String>();
    case Kind::MutableString:
        return core::make<core::MutableString>();
    case Kind::Array:
        return core::make<core::MutableArray>();
    case Kind::Dictionary:
        return core::make<core::MutableDictionary>();
    case Kind::Data:
        return core::make<core::MutableData>();
    case Kind::Number: {
        QString text = unarchiver.decodeStringWithName(QStringLiteral("number"));
        return core::Number::withDouble(core::String(text).doubleValue());
    }
    case Kind::CalendarDate: {
        QString text = unarchiver.decodeStringWithName(QStringLiteral("date"));
        if (text.isNull())
            return {};
        return core::CalendarDate::dateWithStringCalendarFormat(text, ArchiveDateFormat);
    }
    case Kind::Exception:
        return core::make<core::Exception>(
            unarchiver.decodeStringWithName(QStringLiteral("name")),
            unarchiver.decodeStringWithName(QStringLiteral("reason")),
            unarchiver.decodeDictionaryWithName(QStringLiteral("userInfo")));
    case Kind::Value: {
        Ref<core::Data> data = unarchiver.decodeDataWithName(QStringLiteral("archivedData"));
        if (!data)
            return {};
        // Bytes that cannot be unpacked cost only this value: the exception is logged and nil is
        // answered, so the reading of the archive is not broken off here.
        try {
            // Only a value may come out of it, whatever the bytes say.
            return core::cast<core::Value>(
                core::Unarchiver::unarchiveObjectWithData(data->bytes()));
        } catch (const core::Exception &e) {
            core::Log::warning(
                QStringLiteral("Cannot read the value of an archive: %1").arg(e.reason()));
            return {};
        }
    }
    case Kind::System: {
        static const core::Selector create("createObjectForFBUnarchiver:");
        // The class operation receives the unarchiver as its one argument, so it can choose the
        // instance by the fields. Without it the class's factory makes a plain instance.
        if (cls.cls->classMethod(create)) {
            core::Argument arg{Id(&unarchiver)};
            return cls.cls->perform(create, std::span<const core::Argument>(&arg, 1)).object();
        }
        return cls.cls->createInstance();
    }
    case Kind::NotArchived:
        raiseUnrecognized(cls.cls->name(), "initWithFBUnarchiver:");
    case Kind::Unknown:
        break;
    }
    return {};
}

// Expects the instance that createObjectForFBUnarchiver made for the same cls, as the casts below
// depend on its type. The answer may be a different object or nil, so the caller has to go on with
// the answer and not with the instance passed in.
Id initWithFBUnarchiver(const ArchiveClass &cls, const Id &object, FBUnarchiver &unarchiver)
{
    switch (cls.kind) {
    // The empty string made earlier is only a placeholder: a new string with the text takes its
    // place, and a missing text gives nil.
    case Kind::String: {
        QString text = unarchiver.decodeStringWithName(QStringLiteral("string"));
        return text.isNull() ? Id() : Id(core::str(text));
    }
    case Kind::MutableString: {
        QString text = unarchiver.decodeStringWithName(QStringLiteral("string"));
        return text.isNull() ? Id() : Id(core::MutableString::with(text));
    }
    case Kind::Array: {
        auto array = core::cast<core::MutableArray>(object);
        // All elements are decoded before the first is added, so an object read meanwhile that
        // refers back to this array finds it still empty. Without the field the array stays empty.
        if (auto elements = unarchiver.decodeArrayWithName(QStringLiteral("elements")))
            array->addObjectsFromArray(elements);
        return array;
    }
    case Kind::Dictionary: {
        auto dictionary = core::cast<core::MutableDictionary>(object);
        if (auto elements = unarchiver.decodeDictionaryWithName(QStringLiteral("elements")))
            for (const auto &e : *elements)
                dictionary->setObjectForKey(e.value, e.key);
        return dictionary;
    }
    case Kind::Data: {
        auto data = core::cast<core::MutableData>(object);
        if (auto bytes = unarchiver.decodeDataWithName(QStringLiteral("data")))
            data->appendData(bytes->bytes());
        return data;
    }
    case Kind::Number:
    case Kind::CalendarDate:
    case Kind::Exception:
    case Kind::Value:
        return object;
    case Kind::System: {
        // Declaring the protocol by name does not prove that the instance implements the C++
        // interface, so the cast is tested before use.
        auto *a = dynamic_cast<FBArchiving *>(object.get());
        if (!a)
            raiseUnrecognized(object->className(), "initWithFBUnarchiver:");
        return a->initWithFBUnarchiver(unarchiver);
    }
    case Kind::NotArchived:
    case Kind::Unknown:
        break;
    }
    return {};
}

} // namespace detail

} // namespace keelstone
