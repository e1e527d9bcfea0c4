/*
 * Keeps named boards of typed data and connects them to Qt's clipboard and drags. A declaration
 * makes a shared contents record; the setters fill it, and the QMimeData handed to Qt holds the
 * same record, so data set after the declaration still reaches it. Reads first choose a source,
 * either such a record or another program's QMimeData, and ask a living owner when a declared type
 * has no data yet. Types have to be declared before their data is set, because the setters refuse
 * undeclared ones.
 */
#include "Pasteboard.h"

#include "FileNameList.h"
#include "PasteboardOwner.h"
#include "Pasteboard_p.h"

#include <platform/ui/app/Guard_p.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include <map>
#include <unordered_set>

namespace ui {

CORE_DEFINE_CLASS(Pasteboard, core::Object, "Pasteboard")
{
    c.alias(QStringLiteral("NSPasteboard"));
}

// Owners: the pasteboard keeps plain pointers and asks here whether one still lives.

namespace {

// The set is built on first use, so an owner constructed during static initialization already
// finds it.
std::unordered_set<const PasteboardOwner *> &liveOwners()
{
    static std::unordered_set<const PasteboardOwner *> owners;
    return owners;
}

const QString PlainTextMime = QStringLiteral("text/plain");
const QString PrivateMimePrefix = QStringLiteral("application/x-quillary-pboard-");

// The types whose MIME types are fixed: other programs know them.
const std::pair<QString, QString> KnownTypes[] = {
    {StringPboardType, QStringLiteral("text/plain;charset=utf-8")},
    {RTFPboardType, QStringLiteral("text/rtf")},
    {TIFFPboardType, QStringLiteral("image/tiff")},
    {FilenamesPboardType, QStringLiteral("text/uri-list")},
    {QStringLiteral("FBObjectIDPboardType"), QStringLiteral("application/x-quillary-object-ids")},
    {QStringLiteral("FBArchivedObjectsPboardType"),
     QStringLiteral("application/x-quillary-archived-objects")},
};

} // namespace

PasteboardOwner::PasteboardOwner()
{
    liveOwners().insert(this);
}

// A copy has its own address, so it registers itself; the original's entry would not cover it.
PasteboardOwner::PasteboardOwner(const PasteboardOwner &)
{
    liveOwners().insert(this);
}

PasteboardOwner::~PasteboardOwner()
{
    liveOwners().erase(this);
}

// Compares the address only and never dereferences it, so a pointer to a destroyed owner may be
// passed. Null answers false.
bool PasteboardOwner::isAlive(const PasteboardOwner *owner)
{
    return owner && liveOwners().count(owner) > 0;
}

// Types and MIME types.

QString Pasteboard::mimeTypeForType(const QString &type)
{
    for (const auto &[name, mime] : KnownTypes)
        if (name == type)
            return mime;
    // Percent-encoding lets any type name fit in a MIME type and be recovered by typeForMimeType:
    // "My Type" travels as the prefix followed by "My%20Type".
    return PrivateMimePrefix + QString::fromLatin1(QUrl::toPercentEncoding(type));
}

QString Pasteboard::typeForMimeType(const QString &mimeType)
{
    // The table lists the string type only with its charset, so bare "text/plain" has to be
    // matched separately.
    if (mimeType == PlainTextMime)
        return StringPboardType;
    for (const auto &[name, mime] : KnownTypes)
        if (mime == mimeType)
            return name;
    if (mimeType.startsWith(PrivateMimePrefix)) {
        const QString type =
            QUrl::fromPercentEncoding(mimeType.mid(PrivateMimePrefix.size()).toLatin1());
        // A MIME type that is the bare prefix decodes to an empty name and is answered like an
        // unknown one.
        if (!type.isEmpty())
            return type;
    }
    return {};
}

// The contents as Qt carries them.

namespace detail {

PasteboardMimeData::PasteboardMimeData(Pasteboard *board,
                                       std::shared_ptr<PasteboardContents> contents)
    : _board(board), _contents(std::move(contents))
{
}

// Built from the declared types, not from the data present, so a lazy type is offered without
// asking its owner. A declared string type followed by RTF gives "text/plain;charset=utf-8",
// "text/plain", "text/rtf".
QStringList PasteboardMimeData::formats() const
{
    QStringList list;
    for (const QString &type : _contents->types) {
        list.append(Pasteboard::mimeTypeForType(type));
        // Plain text too, so that every other program can paste the string.
        if (type == StringPboardType)
            list.append(PlainTextMime);
    }
    return list;
}

bool PasteboardMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant PasteboardMimeData::retrieveData(const QString &mimeType, QMetaType) const
{
    const QString type = Pasteboard::typeForMimeType(mimeType);
    if (type.isEmpty() || !_contents->types.contains(type))
        return {};
    // This may call the owner, which fills the record, so the lookup has to come after it.
    _board->impl().provide(_contents, type);
    const auto it = _contents->data.constFind(type);
    if (it == _contents->data.constEnd())
        return {};
    return *it;
}

} // namespace detail

// Pasteboard.

Pasteboard::Pasteboard(const QString &name) : d(std::make_unique<Impl>())
{
    d->self = this;
    d->name = name;
    d->contents = std::make_shared<detail::PasteboardContents>();
}

Pasteboard::~Pasteboard() = default;

core::Ref<Pasteboard> Pasteboard::generalPasteboard()
{
    return pasteboardWithName(GeneralPboard);
}

core::Ref<Pasteboard> Pasteboard::pasteboardWithName(const QString &name)
{
    // The map holds a reference to every board, which keeps valid the plain pointers in
    // PasteboardMimeData and in the lambda below.
    static std::map<QString, core::Ref<Pasteboard>> boards;
    auto &board = boards[name];
    if (!board) {
        board = core::Ref<Pasteboard>(new Pasteboard(name));
        if (name == GeneralPboard) {
            board->d->general = true;
            // Another program took the clipboard: new contents.
            Pasteboard *general = board.get();
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                             QGuiApplication::clipboard(), [general] {
                                 auto *ours = dynamic_cast<const detail::PasteboardMimeData *>(
                                     QGuiApplication::clipboard()->mimeData());
                                 // The signal also follows our own setMimeData, which
                                 // declareTypesOwner has already counted; only contents that are
                                 // not this board's add one here.
                                 if (!ours || ours->board() != general)
                                     ++general->d->changeCount;
                             });
        }
    }
    return board;
}

const QString &Pasteboard::name() const
{
    return d->name;
}

long Pasteboard::declareTypesOwner(const QStringList &types, PasteboardOwner *owner)
{
    // A new record instead of a cleared one: a QMimeData that still carries the previous
    // declaration keeps its types and data.
    auto contents = std::make_shared<detail::PasteboardContents>();
    d->contents = contents;
    d->foreign = nullptr;
    d->foreignIsSet = false;
    ++d->changeCount;
    addTypesOwner(types, owner);
    // Done after the types are added, so that the formats are complete when the clipboard
    // announces the change. The clipboard takes ownership of the object.
    if (d->general)
        QGuiApplication::clipboard()->setMimeData(new detail::PasteboardMimeData(this, contents));
    return d->changeCount;
}

long Pasteboard::addTypesOwner(const QStringList &types, PasteboardOwner *owner)
{
    auto &contents = *d->contents;
    for (const QString &type : types) {
        // A type declared again keeps its place in the order. A non-null owner replaces the
        // earlier one, while null leaves it in place; the change count stays as it was.
        if (!contents.types.contains(type))
            contents.types.append(type);
        if (owner)
            contents.owners.insert(type, owner);
    }
    return d->changeCount;
}

long Pasteboard::changeCount() const
{
    return d->changeCount;
}

Pasteboard::Impl::Source Pasteboard::Impl::source() const
{
    // The clipboard is consulted on each read, since another program may have replaced what this
    // board last declared.
    if (general) {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        if (auto *ours = dynamic_cast<const detail::PasteboardMimeData *>(mime))
            return {ours->contents(), nullptr};
        return {nullptr, mime};
    }
    // The flag is kept apart from the pointer: once the foreign QMimeData is destroyed the
    // QPointer turns null, and reads then find nothing instead of falling back to the board's own
    // older contents.
    if (foreignIsSet)
        return {nullptr, foreign.data()};
    return {contents, nullptr};
}

void Pasteboard::Impl::provide(const std::shared_ptr<detail::PasteboardContents> &from,
                               const QString &type)
{
    if (from->data.contains(type) || from->asked.contains(type))
        return;
    PasteboardOwner *owner = from->owners.value(type);
    if (!PasteboardOwner::isAlive(owner))
        return;
    // Marked before the call, so an owner that reads this same type while providing it does not
    // recurse, and one that provides nothing is not asked again.
    from->asked.insert(type);
    core::Ref<Pasteboard> keep(self);
    // The record being read may be older than the current contents; setDataForType writes to this
    // one while it is set, so the data lands where the reader looks.
    auto previous = std::exchange(providing, from);
    struct Restore
    {
        Impl &d;
        std::shared_ptr<detail::PasteboardContents> previous;
        // Restores the previous record rather than null: when an owner providing one type reads
        // another lazy type, its own later writes still go to the right record.
        ~Restore() { d.providing = std::move(previous); }
    } restore{*this, std::move(previous)};
    // Another program may be reading through Qt's clipboard: nothing may escape to it.
    detail::guarded([&] { owner->pasteboardProvideDataForType(self, type); });
}

// No value means the type is absent or nobody provided it; a present but empty value is returned
// as empty bytes.
std::optional<QByteArray> Pasteboard::Impl::bytesForType(const QString &type)
{
    const Source from = source();
    if (from.own) {
        if (!from.own->types.contains(type))
            return std::nullopt;
        provide(from.own, type);
        const auto it = from.own->data.constFind(type);
        if (it == from.own->data.constEnd())
            return std::nullopt;
        return *it;
    }
    if (!from.foreign)
        return std::nullopt;
    const QString mime = mimeTypeForType(type);
    if (from.foreign->hasFormat(mime))
        return from.foreign->data(mime);
    // Some programs offer only bare "text/plain"; the text is re-encoded as UTF-8, which
    // stringForType expects.
    if (type == StringPboardType && from.foreign->hasFormat(PlainTextMime))
        return from.foreign->text().toUtf8();
    return std::nullopt;
}

QStringList Pasteboard::types() const
{
    const Impl::Source from = d->source();
    if (from.own)
        return from.own->types;
    QStringList list;
    if (from.foreign)
        for (const QString &mime : from.foreign->formats()) {
            const QString type = typeForMimeType(mime);
            // Several MIME types can map to one type, as both plain-text forms do, so duplicates
            // are dropped; formats without a type are left out.
            if (!type.isEmpty() && !list.contains(type))
                list.append(type);
        }
    return list;
}

QString Pasteboard::availableTypeFromArray(const QStringList &wanted) const
{
    const QStringList have = types();
    // The caller's order decides, not the declared order: wanting RTF then string yields RTF even
    // if the string was declared first.
    for (const QString &type : wanted)
        if (have.contains(type))
            return type;
    return {};
}

bool Pasteboard::setDataForType(const core::Ref<core::Data> &data, const QString &type)
{
    auto &contents = d->providing ? *d->providing : *d->contents;
    if (!contents.types.contains(type))
        return false;
    // Null data removes the stored bytes but leaves the type declared.
    if (data)
        contents.data.insert(type, data->bytes());
    else
        contents.data.remove(type);
    return true;
}

bool Pasteboard::setStringForType(const QString &string, const QString &type)
{
    return setDataForType(core::Data::with(string.toUtf8()), type);
}

bool Pasteboard::setPropertyListForType(const core::Id &plist, const QString &type)
{
    // File names are stored as a URI list, not a property list, because that is the form their
    // MIME type promises to other programs.
    if (type == FilenamesPboardType) {
        auto paths = core::cast<core::Array>(plist);
        CORE_ASSERT(paths);
        QStringList list;
        for (qsizetype i = 0; i < paths->count(); ++i)
            list.append(core::describe(paths->objectAtIndex(i)));
        return setDataForType(core::Data::with(writeFileNameList(list)), type);
    }
    return setDataForType(core::Data::with(core::writePropertyList(plist)), type);
}

core::Ref<core::Data> Pasteboard::dataForType(const QString &type)
{
    auto bytes = d->bytesForType(type);
    return bytes ? core::Data::with(std::move(*bytes)) : nullptr;
}

core::Ref<core::String> Pasteboard::stringForType(const QString &type)
{
    auto bytes = d->bytesForType(type);
    return bytes ? core::String::with(QString::fromUtf8(*bytes)) : nullptr;
}

core::Id Pasteboard::propertyListForType(const QString &type)
{
    auto bytes = d->bytesForType(type);
    if (!bytes)
        return nullptr;
    if (type == FilenamesPboardType) {
        std::vector<core::Id> paths;
        for (const QString &path : readFileNameList(*bytes))
            paths.push_back(core::String::with(path));
        return core::Array::with(std::move(paths));
    }
    // Bytes that cannot be read as a property list answer nil, just as an absent type does.
    auto plist = core::readPropertyList(*bytes);
    return plist ? plist.value() : nullptr;
}

// The drag pasteboard.

QMimeData *Pasteboard::Impl::mimeDataForDrag()
{
    // The drag shares the current record: data set later still reaches it, while a new declaration
    // leaves it untouched.
    return new detail::PasteboardMimeData(self, contents);
}

void Pasteboard::Impl::takeIncomingDrag(const QMimeData *mime)
{
    // A drag of this process brings its own record back, so lazy types still reach their owners.
    // The count rises only when that record differs from the current one.
    if (auto *ours = dynamic_cast<const detail::PasteboardMimeData *>(mime)) {
        if (ours->contents() != contents) {
            contents = ours->contents();
            ++changeCount;
        }
        foreign = nullptr;
        foreignIsSet = false;
        return;
    }
    // Repeated calls with the same QMimeData, as a drag moves, count as one change. Null clears
    // the flag, and reads return to the board's own contents.
    if (!foreignIsSet || foreign.data() != mime)
        ++changeCount;
    foreign = mime;
    foreignIsSet = mime != nullptr;
}

} // namespace ui
