/*
 * Writes an object graph into a property list in which each object has an entry of fields under a
 * label, and references are those labels. encodeRootObjectWithName walks the graph twice with the
 * same encode calls: first to learn which objects have conditional references alone, then to
 * write. Fields go through putField or putText into _lastObjectRepresentation, the entry of the
 * object being encoded, which encodeObjectLabel switches on the way down and puts back on the way
 * up.
 */
#include "FBArchiver.h"

#include "FBArchiving.h"
#include "FBArchivingSupport_p.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/runtime/ScalarTypes.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>

namespace keelstone {

using core::Id;
using core::Ref;

CORE_DEFINE_CLASS(FBArchiver, core::Object, "FBArchiver") {}

namespace {

const QString NilMarker = QStringLiteral("nil");

const Ref<core::String> &nilText()
{
    static const Ref<core::String> text = core::str(NilMarker);
    return text;
}

// Labels and class names recur in every archive: one shared text each.
const Ref<core::String> &labelText(int number)
{
    // Numbers are padded to five places, so 7 gives "Object", four spaces and "7". Just 1 to 4096
    // are cached, which bounds the table; any other number goes into the one slot other, which the
    // next such call overwrites. Copy the answered reference at once, as nextLabel does.
    static std::vector<Ref<core::String>> labels;
    static Ref<core::String> other;
    auto make = [number] {
        return core::str(QStringLiteral("Object") +
                         QString::number(number).rightJustified(5, u' '));
    };
    if (number < 1 || number > 4096) {
        other = make();
        return other;
    }
    if (labels.size() < size_t(number))
        labels.resize(size_t(number));
    Ref<core::String> &label = labels[size_t(number - 1)];
    if (!label)
        label = make();
    return label;
}

Ref<core::String> classNameText(const core::Object *object)
{
    static QHash<QString, Ref<core::String>> names;
    QString name = archiveClassNameForObject(object);
    auto it = names.constFind(name);
    if (it != names.constEnd())
        return it.value();
    Ref<core::String> text = core::str(name);
    names.insert(name, text);
    return text;
}

const Ref<core::String> &isaKey()
{
    static const Ref<core::String> key = core::str(QStringLiteral("isa"));
    return key;
}

// Fixed notation with six decimals and no exponent: 0.5 becomes 0.500000 and 0.0000001 becomes
// 0.000000.
QString fixed(double v)
{
    return QString::number(v, 'f', 6);
}

// Restores a flag or counter when a write is left by an exception.
template <class T> class Restore
{
public:
    // The second argument is the value to put back, not the one to set: the caller changes the
    // target afterwards.
    Restore(T &target, T value) : _target(target), _value(value) {}
    ~Restore() { _target = _value; }
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

private:
    T &_target;
    T _value;
};

} // namespace

size_t FBArchiver::EqualHash::operator()(const Id &o) const
{
    return detail::archiveHashOf(o.get());
}

bool FBArchiver::EqualTest::operator()(const Id &a, const Id &b) const
{
    return detail::archiveEqual(a, b);
}

FBArchiver::FBArchiver()
    : _propertyList(core::make<core::MutableDictionary>()),
      _topLevelObjects(core::make<core::MutableArray>())
{
    _propertyList->setObjectForKey(_topLevelObjects, QStringLiteral("TopLevelObjects"));
    _propertyList->setObjectForKey(core::str(QStringLiteral("1")), QStringLiteral("Version"));
    _lastObjectRepresentation = _propertyList;
}

FBArchiver::~FBArchiver() = default;

Ref<core::MutableDictionary> FBArchiver::archivedPropertyList(const Id &object)
{
    auto archiver = core::make<FBArchiver>();
    archiver->encodeRootObjectWithName(object, QStringLiteral("rootObject"));
    return archiver->propertyList();
}

bool FBArchiver::archiveRootObjectToFile(const Id &object, const QString &path)
{
    auto archiver = core::make<FBArchiver>();
    archiver->encodeRootObjectWithName(object, QStringLiteral("RootObject"));
    return archiver->writeToFile(path);
}

QString FBArchiver::newLabel()
{
    return nextLabel()->string();
}

Ref<core::String> FBArchiver::nextLabel()
{
    return labelText(++_counter);
}

bool FBArchiver::writeToFile(const QString &path) const
{
    QByteArray text = core::writePropertyList(_propertyList, core::PlistLayout::Indented);
    return core::FileManager::defaultManager()->createFileAtPathContents(
        path, core::make<core::Data>(std::move(text)));
}

// An object must make the same encode calls in both passes, or the findings of the first do not
// fit the second. Another root may follow once this one has ended: it continues the label numbers
// and writes shared objects again.
QString FBArchiver::encodeRootObjectWithName(const Id &object, const QString &name)
{
    // Raises when an object's own encoding starts another root. The guard below is set up after
    // this check, so a refused call leaves the outer call's flag alone.
    if (_writingRoot)
        core::Exception::raise(QStringLiteral("NSInconsistentArchiveException"),
                               QStringLiteral("CoderHasAlreadyWrittenRootObject"));
    Restore<bool> writing(_writingRoot, false);
    _writingRoot = true;

    // First pass: find the objects met only through conditional references. Nothing
    // written lands anywhere, and the labels handed out are taken back.
    Ref<core::MutableDictionary> root = _propertyList;
    const int counter = _counter;
    {
        Restore<bool> finding(_findingConditionals, false);
        _findingConditionals = true;
        _propertyList = nullptr;
        _lastObjectRepresentation = nullptr;
        _conditionals.clear();
        _objects.clear();
        try {
            encodeObjectWithName(object, name);
        } catch (...) {
            _propertyList = root;
            _lastObjectRepresentation = root;
            _counter = counter;
            throw;
        }
    }
    _counter = counter;
    _propertyList = root;
    _lastObjectRepresentation = root;
    // The first pass left the objects it visited here. Without this the root would count as
    // already written, and the second pass would answer its label and make no entry. _conditionals
    // stays, since the second pass reads it.
    _objects.clear();

    // Second pass: write.
    return encodeObjectWithName(object, name);
}

// A null name marks an element of an array or dictionary: its label goes into the container, not
// into a field of the owner. In the first pass nothing is written at all.
void FBArchiver::putField(const QString &name, const Id &value)
{
    if (_findingConditionals || name.isNull() || !_lastObjectRepresentation)
        return;
    _lastObjectRepresentation->setObjectForKey(value, name);
}

void FBArchiver::putText(const QString &name, const QString &text)
{
    if (_findingConditionals || name.isNull() || !_lastObjectRepresentation)
        return;
    _lastObjectRepresentation->setObjectForKey(core::str(text), name);
}

QString FBArchiver::encodeObjectWithName(const Id &object, const QString &name)
{
    Ref<core::String> label = encodeObjectLabel(object, name);
    return label ? label->string() : QString();
}

Ref<core::String> FBArchiver::encodeObjectLabel(const Id &given, const QString &name)
{
    if (!given) {
        putField(name, nilText());
        return nilText();
    }
    // The replacement is looked up, not the object given, so two objects replaced by the same one
    // share a label and an entry.
    Id object = replacementObjectForFBArchiver(given, *this);
    if (!object) {
        putField(name, nilText());
        return nilText();
    }

    // An object met before yields just its label. As it is registered below before its fields are
    // encoded, a cycle ends here: with A to B and B to A, B's field gets A's label.
    if (auto it = _objects.find(object); it != _objects.end()) {
        putField(name, it->second);
        return it->second;
    }
    if (_findingConditionals && !_conditionals.empty())
        _conditionals.erase(object); // met unconditionally: its fields are visited now

    Ref<core::String> label;
    if (_level == 0) {
        if (name.isNull()) {
            core::Log::warning(QStringLiteral("Can't encode top level object with a nil name!"));
            return {};
        }
        label = core::str(name);
    } else {
        label = nextLabel();
    }
    _objects.emplace(object, label);

    Ref<core::MutableDictionary> fields;
    if (!_findingConditionals) {
        fields = core::make<core::MutableDictionary>();
        // A top-level label is listed in _topLevelObjects; a deeper one goes into the owner's
        // field, which works because _lastObjectRepresentation is still the owner's entry at this
        // point.
        if (_level == 0)
            _topLevelObjects->addObject(label);
        else
            putField(name, label);
        _propertyList->setObjectForKey(fields, label);
        fields->setObjectForKey(classNameText(object.get()), isaKey());
    }

    if (_level >= MaxNesting)
        core::Exception::raise(
            core::InvalidArgumentException,
            QStringLiteral("object graph nested deeper than %1 levels").arg(MaxNesting));
    // The object writes its fields into its own entry; both guards then bring back the owner's
    // entry and level, also when it throws, so the owner's next field lands in the right place.
    Ref<core::MutableDictionary> previous = _lastObjectRepresentation;
    Restore<Ref<core::MutableDictionary>> restoreFields(_lastObjectRepresentation, previous);
    Restore<int> restoreLevel(_level, _level);
    ++_level;
    if (!_findingConditionals)
        _lastObjectRepresentation = fields;
    encodeObjectWithFBArchiver(object.get(), *this);
    return label;
}

// In the first pass a conditional reference is noted, not followed. An object already met is not
// noted, and one met unconditionally later is struck off by encodeObjectLabel. The second pass
// writes nil for those left and encodes the rest as usual: if P refers to C and C conditionally to
// P, C gets P's label, while an X that is named just conditionally becomes nil.
QString FBArchiver::encodeConditionalObjectWithName(const Id &object, const QString &name)
{
    if (_findingConditionals) {
        if (object && _objects.find(object) == _objects.end())
            _conditionals.insert(object);
        return QString();
    }
    // The field gets nil, yet the caller gets a null string, which tells it that no object was
    // written.
    if (!object || _conditionals.count(object)) {
        encodeObjectWithName(Id(), name);
        return QString();
    }
    return encodeObjectWithName(object, name);
}

void FBArchiver::encodeStringWithName(const QString &string, const QString &name)
{
    putText(name, string.isNull() ? NilMarker : string);
}

// The bytes go in directly as a new Data object, with no label, so the same data under two names
// is written twice.
void FBArchiver::encodeDataWithName(const Ref<core::Data> &data, const QString &name)
{
    if (!data)
        putText(name, NilMarker);
    else
        putField(name, core::make<core::Data>(data->bytes()));
}

// Each element is encoded as an object and the field holds their labels: for a, b, a the first and
// third are the same. Call it while an object is being encoded, since at level 0 an unnamed new
// element gets no label.
Id FBArchiver::encodeArrayWithName(const Ref<core::Array> &array, const QString &name)
{
    if (!array) {
        putField(name, nilText());
        return nilText();
    }
    auto labels = core::make<core::MutableArray>();
    labels->mutableItems().reserve(size_t(array->count()));
    // The array may change while its elements write themselves: iterate over a copy.
    const std::vector<Id> items = array->items();
    for (const Id &element : items)
        labels->addObject(encodeObjectLabel(element, QString()));
    putField(name, labels);
    return labels;
}

// Keys and values are both encoded as objects, key first, and the field maps key label to value
// label. The entries are copied for the same reason as in encodeArrayWithName.
Id FBArchiver::encodeDictionaryWithName(const Ref<core::Dictionary> &dictionary,
                                        const QString &name)
{
    if (!dictionary) {
        putField(name, nilText());
        return nilText();
    }
    auto labels = core::make<core::MutableDictionary>();
    const std::vector<core::Dictionary::Entry> entries = dictionary->entries();
    for (const auto &e : entries) {
        Ref<core::String> keyLabel = encodeObjectLabel(e.key, QString());
        Ref<core::String> valueLabel = encodeObjectLabel(e.value, QString());
        labels->setObjectForKey(valueLabel, keyLabel);
    }
    putField(name, labels);
    return labels;
}

void FBArchiver::encodeClassWithName(const core::Class *cls, const QString &name)
{
    encodeStringWithName(cls ? cls->name() : QString(), name);
}

void FBArchiver::encodeSelectorWithName(core::Selector selector, const QString &name)
{
    encodeStringWithName(selector.isNull() ? QString() : selector.string(), name);
}

// The cast to unsigned char keeps a negative char within one byte: -1 becomes U+00FF, not U+FFFF.
void FBArchiver::encodeCharWithName(char value, const QString &name)
{
    putText(name, QString(QChar(char16_t(static_cast<unsigned char>(value)))));
}

// The suffix tells the number from a character: 65 gives 65c here, while encodeCharWithName writes
// A.
void FBArchiver::encodeUnsignedCharWithName(unsigned char value, const QString &name)
{
    putText(name, QString::number(value) + u'c');
}

void FBArchiver::encodeBOOLWithName(bool value, const QString &name)
{
    putText(name, value ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void FBArchiver::encodeShortWithName(short value, const QString &name)
{
    putText(name, QString::number(value));
}

void FBArchiver::encodeUnsignedShortWithName(unsigned short value, const QString &name)
{
    putText(name, QString::number(value) + u's');
}

void FBArchiver::encodeIntWithName(int value, const QString &name)
{
    putText(name, QString::number(value));
}

void FBArchiver::encodeUnsignedIntWithName(unsigned int value, const QString &name)
{
    putText(name, QString::number(value));
}

void FBArchiver::encodeLongWithName(long long value, const QString &name)
{
    putText(name, QString::number(value));
}

void FBArchiver::encodeUnsignedLongWithName(unsigned long long value, const QString &name)
{
    putText(name, QString::number(value));
}

void FBArchiver::encodeFloatWithName(float value, const QString &name)
{
    putText(name, fixed(double(value)));
}

void FBArchiver::encodeDoubleWithName(double value, const QString &name)
{
    putText(name, fixed(value));
}

void FBArchiver::encodePointWithName(core::Point value, const QString &name)
{
    putText(name, QStringLiteral("{x=%1; y=%2}").arg(fixed(value.x), fixed(value.y)));
}

void FBArchiver::encodeSizeWithName(core::Size value, const QString &name)
{
    putText(name,
            QStringLiteral("{width=%1; height=%2}").arg(fixed(value.width), fixed(value.height)));
}

void FBArchiver::encodeRectWithName(core::Rect value, const QString &name)
{
    putText(name, QStringLiteral("{x=%1; y=%2; width=%3; height=%4}")
                      .arg(fixed(value.origin.x), fixed(value.origin.y), fixed(value.size.width),
                           fixed(value.size.height)));
}

// Only the first character of type is looked at. A null type or address, an unknown code or a
// scalar with no archived form writes nothing. The field is called value each time, so a second
// call for the same object replaces the first.
void FBArchiver::encodeValueOfObjCTypeAt(const char *type, const void *address)
{
    const core::ScalarType *scalar = type && address ? core::scalarTypeForCode(type[0]) : nullptr;
    if (!scalar)
        return;
    const core::Argument value = core::scalarAt(*scalar, address);
    const QString name = QStringLiteral("value");
    switch (detail::archivedScalarForm(scalar->code)) {
    case detail::ArchivedScalarForm::None:
        break;
    case detail::ArchivedScalarForm::Character:
        encodeCharWithName(char(value.longLongValue()), name);
        break;
    case detail::ArchivedScalarForm::UnsignedCharacter:
        encodeUnsignedCharWithName((unsigned char)value.unsignedLongLongValue(), name);
        break;
    case detail::ArchivedScalarForm::Integer:
        encodeIntWithName(int(value.longLongValue()), name);
        break;
    }
}

void FBArchiver::encodeClassNameIntoClassName(const QString &trueName, const QString &inArchiveName)
{
    // Classes carry no version of their own here: every one is at version 1.
    _classes.insert(trueName, FBClassInfo::classInfoWithClassNameVersion(inArchiveName, 1));
}

// A class without an entry in _classes keeps its true name.
QString FBArchiver::classNameEncodedForTrueClassName(const QString &trueName) const
{
    auto it = _classes.constFind(trueName);
    return it != _classes.constEnd() ? it.value()->className() : trueName;
}

} // namespace keelstone
