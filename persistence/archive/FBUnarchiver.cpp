/*
 * Rebuilds an object graph from a root dictionary that maps labels to field dictionaries.
 * decodeObjectWithName settles which label a name means, and makeObject creates the object,
 * registers it under its label and lets it read itself. While it does so its field dictionary is
 * the current one, so the other decode methods, called back by the object, look their names up
 * there. Nesting is watched in two ways: _level counts the objects being read, and _frames carries
 * the height of finished chains up to their owners.
 */
#include "FBUnarchiver.h"

#include "FBArchivingSupport_p.h"
#include "FBTextHash_p.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/runtime/ScalarTypes.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/text/Scanner.h>
#include <platform/core/values/String.h>

namespace keelstone {

using core::Id;
using core::Ref;

CORE_DEFINE_CLASS(FBUnarchiver, core::Object, "FBUnarchiver") {}

namespace {

// Stands in the text for a nil reference, so a string field that holds just this word reads as nil
// too.
const QString NilMarker = QStringLiteral("nil");

QHash<QString, QString> &substitutions()
{
    // Made at first use, so a substitution may be registered while other static objects are still
    // being set up.
    static QHash<QString, QString> table;
    return table;
}

bool isNilMarker(const Id &o)
{
    auto s = core::cast<core::String>(o);
    return s && s->string() == NilMarker;
}

void warn(const QString &text)
{
    core::Log::warning(text);
}

} // namespace

// Lets the quick value reader decline an archive whose class names need replacing. The empty test
// comes first because it spares making a QString when there are no substitutions.
bool detail::classNameIsSubstituted(QByteArrayView name)
{
    const auto &table = substitutions();
    return !table.isEmpty() && table.contains(QString::fromLatin1(name));
}

FBUnarchiver::FBUnarchiver(const Id &propertyList)
{
    if (propertyList) {
        auto root = core::cast<core::Dictionary>(propertyList);
        if (!root)
            core::Exception::raise(
                core::InvalidArgumentException,
                QStringLiteral("-[%1 objectForKey:]: unrecognized selector sent to instance")
                    .arg(propertyList->className()));
        _propertyList = core::cast<core::Dictionary>(root->copy());
        if (auto version = core::cast<core::String>(_propertyList->objectForKey("Version")))
            _version = version->intValue();
    }
    // The root counts as the current object until one is being read. decodeObjectWithName
    // recognises the top level by this identity, so both members must refer to the same copy.
    _currentDecodedObjectRepresentation = _propertyList;
}

FBUnarchiver::~FBUnarchiver() = default;

Id FBUnarchiver::unarchivedPropertyList(const Id &propertyList)
{
    return unarchiveObjectWithNameFromPropertyList(QStringLiteral("rootObject"), propertyList);
}

Id FBUnarchiver::unarchiveObjectWithNameFromPropertyList(const QString &name,
                                                         const Id &propertyList)
{
    // Each call has its own label table, so decoding one property list twice gives two separate
    // graphs.
    auto unarchiver = core::make<FBUnarchiver>(propertyList);
    return unarchiver->decodeObjectWithName(name);
}

Ref<FBUnarchiver> FBUnarchiver::unarchiverWithContentsOfFile(const QString &path)
{
    Ref<core::Data> bytes = core::FileManager::defaultManager()->contentsAtPath(path);
    if (!bytes)
        return {};
    auto plist = core::readPropertyList(bytes->bytes());
    if (!plist || !*plist)
        return {};
    return core::make<FBUnarchiver>(*plist);
}

Id FBUnarchiver::unarchiveObjectWithNameFromFile(const QString &name, const QString &path)
{
    Ref<FBUnarchiver> unarchiver = unarchiverWithContentsOfFile(path);
    return unarchiver ? unarchiver->decodeObjectWithName(name) : Id();
}

void FBUnarchiver::decodeClassNameAsClassName(const QString &inArchiveName, const QString &trueName)
{
    // A later call for the same archive name replaces the earlier one. Names are looked up when an
    // object is made, so it also affects unarchivers that exist already.
    substitutions().insert(inArchiveName, trueName);
}

QString FBUnarchiver::classNameDecodedForArchiveClassName(const QString &inArchiveName)
{
    const auto &table = substitutions();
    // One step only: with A mapped to B and B mapped to C, A reads as B.
    return table.isEmpty() ? inArchiveName : table.value(inArchiveName, inArchiveName);
}

Id FBUnarchiver::field(const QString &name) const
{
    if (name.isNull() || !_currentDecodedObjectRepresentation)
        return {};
    return _currentDecodedObjectRepresentation->objectForKey(name);
}

void FBUnarchiver::noteHeight(int height)
{
    // The last frame belongs to the innermost object being read. Outside any object there is no
    // frame and nothing to note.
    if (!_frames.empty() && height > _frames.back())
        _frames.back() = height;
}

size_t FBUnarchiver::TextHash::operator()(const QString &text) const noexcept
{
    return detail::FBTextHash()(text);
}

Id FBUnarchiver::known(const QString &name)
{
    auto it = _namesToObjects.find(name);
    if (it == _namesToObjects.end())
        return {};
    // An owner that meets a finished object again still gets its whole chain below it, so the
    // height is passed on here as well as after a fresh read. An object still being read has
    // height 0, so a reference back in a cycle adds nothing.
    noteHeight(it->second.height);
    return it->second.object;
}

Id FBUnarchiver::decodeObjectWithName(const QString &name)
{
    if (name.isNull())
        return {};
    // Inside an object the name may itself be a label, as when decodeArrayWithName hands on an
    // element. One made before is answered without a look at the fields.
    if (_level > 0) {
        if (Id object = known(name))
            return object;
    }

    QString label;
    Ref<core::Dictionary> fields;
    if (Id found = field(name)) {
        auto text = core::cast<core::String>(found);
        if (text) {
            if (Id object = known(text->string()))
                return object;
        }
        // At the top level the entry is the field dictionary itself and its name is the label. A
        // text there is followed like any field, to the label it names.
        if (_currentDecodedObjectRepresentation == _propertyList && !text) {
            label = name;
            fields = core::cast<core::Dictionary>(found);
        } else {
            if (!text)
                core::Exception::raise(
                    core::InternalInconsistencyException,
                    QStringLiteral("label is not a string: '%1'!").arg(core::describe(found)));
            if (text->string() == NilMarker)
                return {};
            label = text->string();
            fields = core::cast<core::Dictionary>(_propertyList->objectForKey(label));
        }
    } else {
        // No such field, so the name is taken for a label. An array element "Object    7" arrives
        // here when the array's own dictionary holds just "isa" and "elements".
        Id top = _propertyList ? _propertyList->objectForKey(name) : Id();
        if (!top)
            return {};
        label = name;
        fields = core::cast<core::Dictionary>(top);
    }

    // The label can differ from the name given, and at the top level the name has not been looked
    // up yet. Decoding "rootObject" a second time is answered here.
    if (Id object = known(label))
        return object;
    if (!fields) {
        warn(QStringLiteral("No object object named '%1' on the top level dictionary! (error "
                            "within object representation '%2')")
                 .arg(label, core::describe(_currentDecodedObjectRepresentation)));
        return {};
    }
    return makeObject(label, fields);
}

Id FBUnarchiver::makeObject(const QString &label, const Ref<core::Dictionary> &fields)
{
    QString className = classNameDecodedForArchiveClassName(fields->stringForKey(u"isa"));
    detail::ArchiveClass cls = detail::archiveClassNamed(className);
    if (cls.kind == detail::ArchiveClass::Kind::Unknown) {
        warn(QStringLiteral("Class %1 not linked into application!")
                 .arg(className.isNull() ? QStringLiteral("(null)") : className));
        return {};
    }
    // Tested before Scope changes anything. _level is the number of objects being read already, so
    // 512 may be open at once and the 513th raises.
    if (_level >= MaxNesting)
        core::Exception::raise(
            core::ArchiverException,
            QStringLiteral("archive nested deeper than %1 objects").arg(MaxNesting));

    // The object's fields are current while it is made and while it reads itself.
    struct Scope
    {
        FBUnarchiver &u;
        Ref<core::Dictionary> previous;
        // Runs on the early return and on an exception as well, so the current dictionary, the
        // level and the frames stay in step however the reading ends.
        ~Scope()
        {
            u._currentDecodedObjectRepresentation = previous;
            --u._level;
            u._frames.pop_back();
        }
    } scope{*this, _currentDecodedObjectRepresentation};
    _currentDecodedObjectRepresentation = fields;
    ++_level;
    _frames.push_back(0);

    Id object = detail::createObjectForFBUnarchiver(cls, *this);
    if (!object)
        return {};
    _namesToObjects.insert_or_assign(label, Made{object, 0});
    Id result = detail::initWithFBUnarchiver(cls, object, *this);
    // Reading may answer another object or nil. Later lookups of the label get the replacement, or
    // try afresh after nil; references taken during the reading keep the first object.
    if (result != object) {
        if (result)
            _namesToObjects[label].object = result;
        else
            _namesToObjects.erase(label);
    }

    // A chain of objects each owning the next is released one inside the other: keep it
    // shorter than the stack can take, however the archive shares its objects.
    const int height = _frames.back() + 1;
    // A leaf has height 1, an array of leaves 2. The test on _level alone would miss sharing: if
    // an array first reads a chain of 400 and then one of 200 whose last object refers to the
    // first chain, _level stays near 400, yet the heights climb towards 601 and raise at 513.
    if (height > MaxNesting)
        core::Exception::raise(
            core::ArchiverException,
            QStringLiteral("archive nested deeper than %1 objects").arg(MaxNesting));
    if (auto it = _namesToObjects.find(label); it != _namesToObjects.end())
        it->second.height = height;
    // Written to the owner's frame by index, because this object's own frame is still on top until
    // Scope ends; noteHeight would reach the wrong one.
    if (_frames.size() >= 2 && height > _frames[_frames.size() - 2])
        _frames[_frames.size() - 2] = height;
    return result;
}

QString FBUnarchiver::decodeStringWithName(const QString &name)
{
    Id value = field(name);
    if (!value)
        return QString();
    auto text = core::cast<core::String>(value);
    if (!text) {
        warn(QStringLiteral("Decoded object is not a string: '%1'! (key '%2', object '%3')")
                 .arg(core::describe(value), name,
                      core::describe(_currentDecodedObjectRepresentation)));
        return QString();
    }
    if (text->string() == NilMarker)
        return QString();
    return text->string();
}

Ref<core::Data> FBUnarchiver::decodeDataWithName(const QString &name)
{
    if (name.isNull())
        return {};
    Id value = field(name);
    if (!value) {
        warn(QStringLiteral("Couldn't find the data value for key '%1' (object '%2')")
                 .arg(name, core::describe(_currentDecodedObjectRepresentation)));
        return {};
    }
    if (isNilMarker(value))
        return {};
    auto data = core::cast<core::Data>(value);
    if (!data)
        warn(QStringLiteral("Decoded object is not a data: '%1'! (key '%2', object '%3')")
                 .arg(core::describe(value), name,
                      core::describe(_currentDecodedObjectRepresentation)));
    return data;
}

Ref<core::MutableArray> FBUnarchiver::decodeArrayWithName(const QString &name)
{
    if (name.isNull())
        return {};
    Id value = field(name);
    if (!value) {
        warn(QStringLiteral("Couldn't find the array value for key '%1' (object '%2')")
                 .arg(name, core::describe(_currentDecodedObjectRepresentation)));
        return {};
    }
    if (isNilMarker(value))
        return {};
    auto labels = core::cast<core::Array>(value);
    if (!labels) {
        warn(QStringLiteral("Decoded object is not an array: '%1'! (key '%2', object '%3')")
                 .arg(core::describe(value), name,
                      core::describe(_currentDecodedObjectRepresentation)));
        return {};
    }
    auto result = core::make<core::MutableArray>();
    result->mutableItems().reserve(size_t(labels->count()));
    for (const Id &entry : *labels) {
        QString label = core::textOf(entry);
        // An entry that is no string, or whose label the root lacks, is left out with a warning,
        // and an element that reads as nil is left out too. The result can thus be shorter than
        // the list, and later elements move up.
        if (!core::cast<core::String>(entry) || !_propertyList->objectForKey(label)) {
            warn(QStringLiteral("warning: couldn't find the description for object labeled '%1' in "
                                "the array description '%2 = %3'!")
                     .arg(label, name, core::describe(labels)));
            continue;
        }
        if (Id element = decodeObjectWithName(label))
            result->addObject(element);
    }
    return result;
}

Ref<core::MutableDictionary> FBUnarchiver::decodeDictionaryWithName(const QString &name)
{
    if (name.isNull())
        return {};
    Id value = field(name);
    if (!value) {
        warn(QStringLiteral("Couldn't find the dictionary value for key '%1' (object '%2')")
                 .arg(name, core::describe(_currentDecodedObjectRepresentation)));
        return {};
    }
    auto labels = core::cast<core::Dictionary>(value);
    // The nil marker is a string, so it fails the cast too and reads as nil without a warning.
    if (!labels)
        return {};
    auto result = core::make<core::MutableDictionary>();
    result->reserve(size_t(labels->count()));
    for (const auto &e : *labels) {
        auto keyLabel = core::cast<core::String>(e.key);
        auto valueLabel = core::cast<core::String>(e.value);
        // Both labels are checked before either is decoded, so a pair with an unknown value does
        // not leave its key object made and registered.
        for (const Id &label : {e.key, e.value}) {
            auto text = core::cast<core::String>(label);
            if (!text || !_propertyList->objectForKey(text->string())) {
                warn(QStringLiteral("warning: couldn't find the description for object labeled "
                                    "'%1' in the dictionary description '%2 = %3'!")
                         .arg(core::describe(label), name, core::describe(labels)));
                // The break leaves just the inner loop; a null keyLabel tells the code below to
                // skip the pair.
                keyLabel = nullptr;
                break;
            }
        }
        if (!keyLabel)
            continue;
        Id key = decodeObjectWithName(keyLabel->string());
        Id object = decodeObjectWithName(valueLabel->string());
        if (key && object)
            result->setObjectForKey(object, key);
    }
    return result;
}

core::Class *FBUnarchiver::decodeClassWithName(const QString &name)
{
    QString className = decodeStringWithName(name);
    return className.isNull() ? nullptr : core::Class::named(className);
}

core::Selector FBUnarchiver::decodeSelectorWithName(const QString &name)
{
    QString selector = decodeStringWithName(name);
    return selector.isNull() ? core::Selector() : core::Selector(selector);
}

QString FBUnarchiver::scalarText(const QString &name) const
{
    // Null stands for a missing field, which the number readers answer with zero and no warning; a
    // text that cannot be scanned gives zero with one.
    Id value = field(name);
    return value ? core::textOf(value) : QString();
}

char FBUnarchiver::decodeCharWithName(const QString &name)
{
    // The character itself is stored, not its code: "65" reads as '6', which is 54.
    // decodeUnsignedCharWithName reads the same text as the number 65.
    QString text = scalarText(name);
    return text.isEmpty() ? char(0) : char(text.at(0).unicode() & 0xFF);
}

unsigned char FBUnarchiver::decodeUnsignedCharWithName(const QString &name)
{
    // Keeps the low eight bits: 300 becomes 44.
    return static_cast<unsigned char>(decodeIntWithName(name));
}

bool FBUnarchiver::decodeBOOLWithName(const QString &name)
{
    // Any other text, "1" and "true" among them, reads as false.
    return scalarText(name).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

short FBUnarchiver::decodeShortWithName(const QString &name)
{
    return static_cast<short>(decodeIntWithName(name));
}

unsigned short FBUnarchiver::decodeUnsignedShortWithName(const QString &name)
{
    return static_cast<unsigned short>(decodeIntWithName(name));
}

int FBUnarchiver::decodeIntWithName(const QString &name)
{
    QString text = scalarText(name);
    if (text.isNull())
        return 0;
    int value = 0;
    if (!core::Scanner(text).scanInt(&value)) {
        warn(QStringLiteral("Cannot scan integer value '%1' from object '%2' under key '%3'")
                 .arg(text, core::describe(_currentDecodedObjectRepresentation), name));
        return 0;
    }
    return value;
}

unsigned int FBUnarchiver::decodeUnsignedIntWithName(const QString &name)
{
    return static_cast<unsigned int>(decodeIntWithName(name));
}

long long FBUnarchiver::decodeLongWithName(const QString &name)
{
    return decodeIntWithName(name);
}

unsigned long long FBUnarchiver::decodeUnsignedLongWithName(const QString &name)
{
    return static_cast<unsigned long long>(decodeIntWithName(name));
}

float FBUnarchiver::decodeFloatWithName(const QString &name)
{
    QString text = scalarText(name);
    if (text.isNull())
        return 0.0f;
    float value = 0;
    if (!core::Scanner(text).scanFloat(&value)) {
        warn(QStringLiteral("Cannot scan float value '%1' from object '%2' under key '%3'")
                 .arg(text, core::describe(_currentDecodedObjectRepresentation), name));
        return 0.0f;
    }
    return value;
}

double FBUnarchiver::decodeDoubleWithName(const QString &name)
{
    QString text = scalarText(name);
    if (text.isNull())
        return 0.0;
    double value = 0;
    if (!core::Scanner(text).scanDouble(&value)) {
        warn(QStringLiteral("Cannot scan double value '%1' from object '%2' under key '%3'")
                 .arg(text, core::describe(_currentDecodedObjectRepresentation), name));
        return 0.0;
    }
    return value;
}

core::Point FBUnarchiver::decodePointWithName(const QString &name)
{
    QString text = scalarText(name);
    return text.isNull() ? core::Point() : core::Point::fromString(text);
}

core::Size FBUnarchiver::decodeSizeWithName(const QString &name)
{
    QString text = scalarText(name);
    return text.isNull() ? core::Size() : core::Size::fromString(text);
}

core::Rect FBUnarchiver::decodeRectWithName(const QString &name)
{
    QString text = scalarText(name);
    return text.isNull() ? core::Rect() : core::Rect::fromString(text);
}

void FBUnarchiver::decodeValueOfObjCTypeAt(const char *type, void *address)
{
    // A null pointer or an unknown code leaves the memory at the address untouched; an accepted
    // code whose field is missing stores zero. Only the first character of the type is looked at.
    const core::ScalarType *scalar = type && address ? core::scalarTypeForCode(type[0]) : nullptr;
    if (!scalar)
        return;
    const QString name = QStringLiteral("value");
    core::Argument value;
    switch (detail::archivedScalarForm(scalar->code)) {
    case detail::ArchivedScalarForm::None:
        return;
    case detail::ArchivedScalarForm::Character:
        value = core::Argument::ofType(scalar->code, (long long)decodeCharWithName(name));
        break;
    case detail::ArchivedScalarForm::UnsignedCharacter:
        value = core::Argument::ofType(scalar->code,
                                       (unsigned long long)decodeUnsignedCharWithName(name));
        break;
    case detail::ArchivedScalarForm::Integer:
        value = core::Argument::ofType(scalar->code, (long long)decodeIntWithName(name));
        break;
    }
    core::storeScalarAt(*scalar, value, address);
}

} // namespace keelstone
