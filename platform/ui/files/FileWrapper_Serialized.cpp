// The serialized representation of file wrappers, version 1:
//   "QFWR", version (1 byte), then the root node;
//   node: kind (1 byte: 1 file, 2 folder, 3 link), preferred file name (text),
//         flags (1 byte: 1 a modification date follows, 2 permissions follow),
//         [date: 8 bytes, signed nanoseconds since 1970], [permissions: 2 bytes],
//         file: length (8 bytes) and contents; link: destination (text);
//         folder: count (4 bytes), then per entry its file name (text) and its node.
//   text: length (4 bytes) and UTF-8. All numbers big-endian.
// A reader of a later version keeps reading every earlier one.
#include "FileWrapper.h"

#include <platform/core/values/Data.h>

#include <QStringDecoder>
#include <QtEndian>

namespace ui {

namespace {
// No terminating zero follows the four letters, so each use passes the length 4 along with the
// array.
constexpr char Magic[4] = {'Q', 'F', 'W', 'R'};
constexpr quint8 Version = 1;
// Reading recurses once per folder level, and this bounds the stack that the input can claim. The
// root has depth 0, so a node 100 levels below it is still read and one at 101 fails.
constexpr int MaximumDepth = 100;

// These numbers are stored in the data and are mapped by hand from FileWrapper::Kind, so that enum
// may be reordered freely while these values must stay.
enum : quint8
{
    KindFile = 1,
    KindFolder = 2,
    KindLink = 3
};
enum : quint8
{
    HasDate = 1,
    HasPermissions = 2
};

// Appends to one growing buffer and has no failed state; the order of the calls is the format.
class Writer
{
public:
    void u8(quint8 v) { _out.append(char(v)); }
    // The width written is the size of T, so callers name T instead of leaving it to the argument:
    // number<quint32>(5) appends 00 00 00 05.
    template <class T> void number(T v)
    {
        char bytes[sizeof(T)];
        qToBigEndian(v, bytes);
        _out.append(bytes, sizeof(T));
    }
    // The length counts UTF-8 bytes, not UTF-16 units: "é" is one unit but is written as 00 00 00
    // 02 C3 A9.
    void text(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        number<quint32>(quint32(utf8.size()));
        _out.append(utf8);
    }
    void raw(QByteArrayView b) { _out.append(b.data(), b.size()); }
    void reserve(qsizetype size) { _out.reserve(size); }
    QByteArray take() { return std::move(_out); }

private:
    QByteArray _out;
};

// A cursor over bytes it does not own, which must outlive it. The first error sticks: from then on
// need() refuses, reads give zero or empty values and the position stays, so a caller can read
// several fields in a row and check failed() once.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : _in(bytes) {}

    [[nodiscard]] bool failed() const { return !_error.isEmpty(); }
    [[nodiscard]] const QString &error() const { return _error; }
    [[nodiscard]] qsizetype offset() const { return _pos; }
    [[nodiscard]] bool atEnd() const { return _pos == _in.size(); }

    // Only the first reason is kept, since later ones may merely follow from it. The offset is
    // where the cursor stands at that moment, which is after a field that was read and then
    // refused.
    void fail(const QString &why)
    {
        if (_error.isEmpty())
            _error = QStringLiteral("serialized file wrapper: %1 at offset %2").arg(why).arg(_pos);
    }
    bool need(quint64 n)
    {
        if (failed())
            return false;
        // Compares with what is left rather than adding to the position, so a huge length cannot
        // overflow: with 10 bytes left, a stored length of 2^64 - 1 is simply refused.
        if (n > quint64(_in.size() - _pos)) {
            fail(QStringLiteral("data ends early"));
            return false;
        }
        return true;
    }
    QByteArrayView bytes(quint64 n)
    {
        if (!need(n))
            return {};
        // The casts lose nothing because need() has bounded n by the remaining size. The view
        // points into the input; nothing is copied.
        QByteArrayView b = _in.sliced(_pos, qsizetype(n));
        _pos += qsizetype(n);
        return b;
    }
    // Zero can be a stored value or a failed read; only failed() tells them apart.
    template <class T> T number()
    {
        QByteArrayView b = bytes(sizeof(T));
        return b.isNull() ? T(0) : qFromBigEndian<T>(b.data());
    }
    quint8 u8() { return number<quint8>(); }
    QString text()
    {
        const quint32 n = number<quint32>();
        const QByteArrayView b = bytes(n);
        if (failed())
            return {};
        // Stateless makes a sequence cut off at the end an error instead of a state kept for more
        // input. Decoding runs on conversion to QString, so s must be built before hasError() is
        // asked.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = decoder(b);
        if (decoder.hasError())
            fail(QStringLiteral("a name is not UTF-8"));
        return s;
    }

private:
    QByteArrayView _in;
    qsizetype _pos = 0;
    QString _error;
};

} // namespace

// Works directly on the wrapper's fields. write(), sizeAtMost() and read() each spell out the same
// node layout, so a change to one has to be carried through the other two.
class FileWrapperFormat
{
public:
    static void write(Writer &out, const FileWrapper &w)
    {
        switch (w._kind) {
        case FileWrapper::Kind::RegularFile:
            out.u8(KindFile);
            break;
        case FileWrapper::Kind::Directory:
            out.u8(KindFolder);
            break;
        case FileWrapper::Kind::SymbolicLink:
            out.u8(KindLink);
            break;
        }
        out.text(w._preferredFilename);
        // With both values present the flags are 3, and the date goes before the permissions, as
        // read() expects. An absent value takes no bytes.
        out.u8(quint8((w._modified ? HasDate : 0) | (w._permissions ? HasPermissions : 0)));
        if (w._modified)
            out.number<qint64>(*w._modified);
        if (w._permissions)
            out.number<quint16>(quint16(*w._permissions));
        switch (w._kind) {
        case FileWrapper::Kind::RegularFile:
            out.number<quint64>(quint64(w._contents.size()));
            out.raw(w._contents);
            break;
        case FileWrapper::Kind::SymbolicLink:
            out.text(w._destination);
            break;
        case FileWrapper::Kind::Directory:
            out.number<quint32>(quint32(w._children.size()));
            for (const auto &[name, child] : w._children) {
                out.text(name);
                write(out, *child);
            }
            break;
        }
    }

    // At least the size the node takes written (a name's UTF-8 at most three bytes per
    // UTF-16 unit): the output is allocated once, not grown through a file's contents.
    static qsizetype sizeAtMost(const FileWrapper &w)
    {
        // One UTF-16 unit takes at most three bytes, and a surrogate pair takes four for its two
        // units. "a.txt" is counted as 4 + 15 = 19 bytes and written in 9.
        const auto text = [](const QString &s) { return 4 + 3 * s.size(); };
        // Kind, name, flags, date and permissions, the last two counted even when absent. A file
        // of 100 bytes with an empty name counts 16 + 8 + 100 = 124; without date and permissions
        // it writes 114.
        qsizetype size = 1 + text(w._preferredFilename) + 1 + 8 + 2;
        switch (w._kind) {
        case FileWrapper::Kind::RegularFile:
            return size + 8 + w._contents.size();
        case FileWrapper::Kind::SymbolicLink:
            return size + text(w._destination);
        case FileWrapper::Kind::Directory:
            size += 4;
            for (const auto &[name, child] : w._children)
                size += text(name) + sizeAtMost(*child);
            return size;
        }
        return size;
    }

    // Returns null exactly when the Reader has failed, so callers can take the reason from there.
    // A failure anywhere below drops the whole tree; no partial folder comes back.
    static core::Ref<FileWrapper> read(Reader &in, int depth)
    {
        if (depth > MaximumDepth) {
            in.fail(QStringLiteral("folders nested too deeply"));
            return {};
        }
        // Kept for the message about an unknown kind, because reading the kind byte moves the
        // cursor past the start of the node.
        const qsizetype at = in.offset();
        const quint8 kind = in.u8();
        if (in.failed())
            return {};
        core::Ref<FileWrapper> w;
        switch (kind) {
        case KindFile:
            w = core::make<FileWrapper>(FileWrapper::Kind::RegularFile);
            break;
        case KindFolder:
            w = core::make<FileWrapper>(FileWrapper::Kind::Directory);
            break;
        case KindLink:
            w = core::make<FileWrapper>(FileWrapper::Kind::SymbolicLink);
            break;
        default:
            in.fail(QStringLiteral("unknown kind %1 (node at %2)").arg(kind).arg(at));
            return {};
        }
        w->_preferredFilename = in.text();
        // An empty preferred name is allowed: a child then takes the name of its entry, and the
        // root stays without one.
        if (!w->_preferredFilename.isEmpty() &&
            !FileWrapper::isValidFilename(w->_preferredFilename))
            in.fail(QStringLiteral("a file name is not one path component"));
        const quint8 flags = in.u8();
        // An unknown bit could announce a field of unknown length, after which the rest of the
        // node could not be located. Flags 3 pass, flags 4 fail.
        if (flags & ~(HasDate | HasPermissions))
            in.fail(QStringLiteral("unknown flags %1").arg(flags));
        if (flags & HasDate)
            w->_modified = in.number<qint64>();
        if (flags & HasPermissions) {
            const quint16 permissions = in.number<quint16>();
            if (permissions & ~07777)
                in.fail(QStringLiteral("bad permissions"));
            w->_permissions = permissions;
        }
        switch (w->_kind) {
        case FileWrapper::Kind::RegularFile: {
            const quint64 length = in.number<quint64>();
            // The length is checked against the remaining input before anything is allocated, and
            // the copy lets the wrapper outlive the input.
            w->_contents = in.bytes(length).toByteArray();
            break;
        }
        case FileWrapper::Kind::SymbolicLink:
            w->_destination = in.text();
            // symlink() takes a C string, so a zero character would cut the destination short. An
            // empty destination is refused here as it is when a link is read from disk.
            if (!in.failed() && (w->_destination.isEmpty() || w->_destination.contains(QChar(0))))
                in.fail(QStringLiteral("bad link destination"));
            break;
        case FileWrapper::Kind::Directory: {
            const quint32 count = in.number<quint32>();
            // The count is not used to allocate anything, and the loop stops at the first failure,
            // so a count far beyond the data ends at the first missing entry.
            for (quint32 i = 0; i < count && !in.failed(); ++i) {
                const QString name = in.text();
                if (in.failed())
                    break;
                if (!FileWrapper::isValidFilename(name)) {
                    in.fail(QStringLiteral("a file name is not one path component"));
                    break;
                }
                // emplace() would keep the first entry and silently drop the second.
                if (w->_children.count(name)) {
                    in.fail(QStringLiteral("a file name is there twice"));
                    break;
                }
                core::Ref<FileWrapper> child = read(in, depth + 1);
                if (!child)
                    break;
                // The folder's entry name is the file name; the node itself stores only the
                // preferred one.
                child->_filename = name;
                if (child->_preferredFilename.isEmpty())
                    child->_preferredFilename = name;
                w->_children.emplace(name, child);
            }
            break;
        }
        }
        if (in.failed())
            return {};
        return w;
    }
};

// Magic and version are settled before any node is read, since the layout depends on the version.
// Input shorter than four bytes gets the same answer as a wrong magic.
core::Result<core::Ref<FileWrapper>> FileWrapper::readSerializedRepresentation(QByteArrayView bytes)
{
    Reader in(bytes);
    const QByteArrayView magic = in.bytes(4);
    if (in.failed() || magic != QByteArrayView(Magic, 4))
        return core::fail(QStringLiteral("serialized file wrapper: not a serialized file wrapper"));
    const quint8 version = in.u8();
    if (in.failed())
        return core::fail(in.error());
    if (version != Version)
        return core::fail(
            QStringLiteral("serialized file wrapper: unknown version %1").arg(version));
    core::Ref<FileWrapper> root = FileWrapperFormat::read(in, 0);
    if (!root)
        return core::fail(in.error());
    // Success means that the root node used up the input exactly; leftover bytes are an error.
    if (!in.atEnd())
        return core::fail(QStringLiteral("serialized file wrapper: data after the end at offset %1")
                              .arg(in.offset()));
    // No entry names the root, so its file name comes from the preferred name and may be empty.
    root->_filename = root->_preferredFilename;
    return root;
}

// Gives null both for missing data and for unreadable data; readSerializedRepresentation() also
// tells the reason.
core::Ref<FileWrapper>
FileWrapper::initWithSerializedRepresentation(const core::Ref<core::Data> &data)
{
    if (!data)
        return {};
    core::Result<core::Ref<FileWrapper>> read = readSerializedRepresentation(data->bytes());
    return read ? read.value() : nullptr;
}

core::Ref<core::Data> FileWrapper::serializedRepresentation() const
{
    Writer out;
    // The 5 is four bytes of magic and one of version.
    out.reserve(5 + FileWrapperFormat::sizeAtMost(*this));
    out.raw(QByteArrayView(Magic, 4));
    out.u8(Version);
    FileWrapperFormat::write(out, *this);
    return core::Data::with(out.take());
}

} // namespace ui
