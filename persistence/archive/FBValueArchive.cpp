/*
 * Writes and reads archives that hold nothing but strings, numbers, data, arrays and dictionaries,
 * going straight between objects and text without a property list in between. The writer labels
 * the whole graph first and then prints one entry for each label; the reader parses the text into
 * nodes and then makes objects from "rootObject" down. Either side gives up on anything unusual by
 * throwing GoTheGeneralWay, which the two entry points at the end turn into an empty result, so
 * that the caller takes the general path. The working tables are kept for each thread and cleared
 * after each call.
 */
#include "FBValueArchive_p.h"

#include "FBArchivingSupport_p.h"
#include "FBTextHash_p.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/serialization/PropertyListText.h>
#include <platform/core/values/String.h>

#include <cctype>
#include <cstring>
#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace keelstone::detail {

using core::Id;
using core::Ref;
using Kind = ArchiveClass::Kind;

namespace {

// Deeper graphs go the general way, which has the limits for them.
constexpr int MaxDepth = 64;

// Thrown from any depth of the writer or reader and caught in the two entry points below. It says
// that this quick path does not handle the input, not that the input is wrong, so it carries no
// message.
struct GoTheGeneralWay
{
};

// The tables of one call, kept for the next on the same thread: archives come in streams
// of messages, and tables made anew for each would be faulted in again each time. A call
// made while they are in use (from inside another) gets tables of its own.
template <class Tables> class Reused
{
public:
    Reused()
    {
        // One set for each thread and table type. It lives until the thread ends, so what clear()
        // leaves allocated serves the next call.
        thread_local Tables shared;
        if (!shared.busy) {
            _tables = &shared;
        } else {
            _own = std::make_unique<Tables>();
            _tables = _own.get();
        }
        _tables->busy = true;
    }
    ~Reused()
    {
        // Cleared while still marked busy: dropping the held objects can run their destructors,
        // and a call made from one of them must get tables of its own.
        _tables->clear();
        _tables->busy = false;
    }
    Reused(const Reused &) = delete;
    Reused &operator=(const Reused &) = delete;
    Tables &operator*() const { return *_tables; }

private:
    Tables *_tables = nullptr;
    std::unique_ptr<Tables> _own;
};

// Empties a table; one grown past what ordinary messages need gives its memory back.
template <class T> void emptied(std::vector<T> &table)
{
    // The limit counts elements, 1048576 of them, not bytes. Swapping with an empty vector gives
    // the memory back, whereas clear() keeps it.
    if (table.capacity() > (size_t(1) << 20))
        std::vector<T>().swap(table);
    else
        table.clear();
}

using core::plist::isBare;
using core::plist::isBareByte;
using core::plist::Tables;

// ---------------------------------------------------------------------------------
// Writing: as FBArchiver lays the archive out and the compact property-list writer
// writes it.

// An output buffer that grows by doubling and takes small pieces without a library call.
class TextOut
{
public:
    // The size of _buffer is the room there is; _length is how much of it is written.
    explicit TextOut(qsizetype capacity = 256) : _buffer(capacity, Qt::Uninitialized) {}
    char *claim(qsizetype n)
    {
        // Doubles, or takes what is needed if that is more: with 250 of 256 bytes used, a piece of
        // 10 grows the buffer to 512, one of 1000 to 1250. The pointer holds until the next claim,
        // since growing can move the buffer.
        if (_length + n > _buffer.size())
            _buffer.resize(std::max(_buffer.size() * 2, _length + n));
        char *d = _buffer.data() + _length;
        _length += n;
        return d;
    }
    void put(const char *p, qsizetype n) { std::memcpy(claim(n), p, size_t(n)); }
    // N counts the closing zero of the literal, which must not get into the text.
    template <size_t N> void put(const char (&literal)[N]) { put(literal, qsizetype(N - 1)); }
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
    void put(char c) { *claim(1) = c; }
    QByteArray take()
    {
        // Cuts off the unused room. The buffer is moved out, so this object is spent afterwards.
        _buffer.truncate(_length);
        return std::move(_buffer);
    }

private:
    QByteArray _buffer;
    qsizetype _length = 0;
};

void appendString(TextOut &out, QStringView s)
{
    core::plist::writeString(out, s);
}

void appendData(TextOut &out, const QByteArray &bytes)
{
    core::plist::writeData(out, bytes);
}

// Writes the label of a number as it stands in the text: "rootObject" for 0, else
// "Object" and the number right-justified in five places, in quotes while that holds a
// blank.
void putToken(TextOut &out, int n)
{
    // For 7 this gives "Object    7" with its quotes, for 12345 the bare Object12345 and for
    // 123456 Object123456. labelNumber on the reading side relies on this exact form.
    if (n == 0) {
        out.put("rootObject");
        return;
    }
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    const qsizetype length = end - digits;
    const qsizetype blanks = length < 5 ? 5 - length : 0;
    if (blanks > 0)
        out.put('"');
    out.put("Object");
    for (qsizetype i = 0; i < blanks; ++i)
        out.put(' ');
    out.put(digits, length);
    if (blanks > 0)
        out.put('"');
}

// One entry of the archive. first and count mark a run in the children table; a dictionary's run
// has 2 * count labels, as count is its number of pairs.
struct WriterItem
{
    const core::Object *object; // held by the graph being written
    Kind kind;
    quint32 first = 0; // children labels (arrays: elements; dictionaries: key, value)
    quint32 count = 0;
};

struct WriterTables
{
    // items, ids and hashes grow together and share one index, the label number.
    std::vector<WriterItem> items; // by label number; 0 is the root
    std::vector<Id> ids;           // keeps every object met alive while the text is written
    std::vector<size_t> hashes;
    std::vector<int> bySlot; // labels by hash; -1 for a free slot
    std::vector<int> stack;
    std::vector<int> children;
    bool busy = false;

    void clear()
    {
        // busy is left alone, as Reused sets it back after this.
        emptied(items);
        emptied(ids);
        emptied(hashes);
        emptied(bySlot);
        emptied(stack);
        emptied(children);
    }
};

// Labels the graph first (in the order in which FBArchiver meets the objects), then
// writes the entries in label order into one buffer.
class ValueWriter
{
public:
    // The tables must come empty: labels are taken from the size of items, and the root has to get
    // 0 to be written as "rootObject".
    explicit ValueWriter(WriterTables &tables)
        : _items(tables.items), _ids(tables.ids), _hashes(tables.hashes), _slots(tables.bySlot),
          _stack(tables.stack), _children(tables.children)
    {
    }

    QByteArray write(const Id &root)
    {
        (void)labelOf(root);
        // An estimate to save growing: about 64 characters for the frame of each entry, plus the
        // text and data lengths gathered while labelling. Escapes may need more, and the buffer
        // then grows.
        TextOut out(qsizetype(_items.size()) * 64 + _textBytes + 64);
        out.put("{ TopLevelObjects = (rootObject); Version = 1;");
        for (size_t n = 0; n < _items.size(); ++n) {
            out.put(' ');
            putToken(out, int(n));
            out.put(" = ");
            writeEntry(out, _items[n]);
            out.put(';');
        }
        out.put(" }");
        return out.take();
    }

private:
    using Item = WriterItem;

    // Each entry gets "isa" and one more field, the two that the reader's field() insists on.
    void writeEntry(TextOut &out, const Item &item) const
    {
        switch (item.kind) {
        case Kind::String:
        case Kind::MutableString: {
            if (item.kind == Kind::String)
                out.put("{ isa = NSString; string = ");
            else
                out.put("{ isa = NSMutableString; string = ");
            const QString &text = static_cast<const core::String *>(item.object)->string();
            // A null string is written as the bare marker. The quick reader declines that word, so
            // FBUnarchiver reads such an archive.
            if (text.isNull())
                out.put("nil");
            else
                appendString(out, text);
            out.put("; }");
            return;
        }
        case Kind::Number:
            out.put("{ isa = NSNumber; number = ");
            appendString(out, item.object->description());
            out.put("; }");
            return;
        case Kind::Data:
            // Data, arrays and dictionaries are written under the mutable class names, and the
            // reader below makes mutable objects of them.
            out.put("{ isa = NSMutableData; data = ");
            appendData(out, static_cast<const core::Data *>(item.object)->bytes());
            out.put("; }");
            return;
        case Kind::Array:
            out.put("{ isa = NSMutableArray; elements = ");
            if (item.count == 0) {
                out.put("()");
            } else {
                out.put('(');
                for (quint32 i = 0; i < item.count; ++i) {
                    if (i > 0)
                        out.put(", ");
                    putToken(out, _children[item.first + i]);
                }
                out.put(')');
            }
            out.put("; }");
            return;
        case Kind::Dictionary:
            out.put("{ isa = NSMutableDictionary; elements = ");
            if (item.count == 0) {
                out.put("{}");
            } else {
                out.put('{');
                for (quint32 i = 0; i < item.count; ++i) {
                    out.put(' ');
                    putToken(out, _children[item.first + 2 * i]);
                    out.put(" = ");
                    putToken(out, _children[item.first + 2 * i + 1]);
                    out.put(';');
                }
                out.put(" }");
            }
            out.put("; }");
            return;
        case Kind::CalendarDate:
        case Kind::Exception:
        case Kind::Value:
        case Kind::System:
        case Kind::NotArchived:
        case Kind::Unknown:
            return; // never labelled: these go the general way
        }
    }

    // The label of an equal object met before, or -1: an open table of labels by hash,
    // probed from the hash's slot onward.
    int known(const Id &object, size_t hash) const
    {
        if (_slots.empty())
            return -1;
        // The mask replaces a remainder and needs a table size that is a power of two. The search
        // ends because remember() keeps at least half of the slots free.
        for (size_t i = hash & (_slots.size() - 1);; i = (i + 1) & (_slots.size() - 1)) {
            const int n = _slots[i];
            if (n < 0)
                return -1;
            if (_hashes[size_t(n)] == hash && archiveEqual(_ids[size_t(n)], object))
                return n;
        }
    }

    void remember(int n, size_t hash)
    {
        // The first label makes a table of 64 slots. Label 32 would be the 33rd, and 33 * 2 is
        // more than 64, so the table goes to 128. Slots depend on the table size, so the labels
        // before n are placed again from their kept hashes.
        if (size_t(n + 1) * 2 > _slots.size()) {
            _slots.assign(std::max<size_t>(64, _slots.size() * 2), -1);
            for (int k = 0; k < n; ++k)
                place(k, _hashes[size_t(k)]);
        }
        place(n, hash);
    }

    void place(int n, size_t hash)
    {
        size_t i = hash & (_slots.size() - 1);
        while (_slots[i] >= 0)
            i = (i + 1) & (_slots.size() - 1);
        _slots[i] = n;
    }

    // Gives the object's label, and on first sight labels it and what it holds. The object is
    // registered before its children are visited, so a cycle meets its label through known() and
    // ends there. For the array (a, b, a) of strings the root gets 0, a gets 1, b gets 2, and the
    // array's run is 1, 2, 1.
    int labelOf(const Id &object)
    {
        if (!object)
            throw GoTheGeneralWay{};
        // Mixed: numbers hash to their value, and runs of them would crowd the table.
        const size_t hash = size_t(FBTextHash::mix(archiveHashOf(object.get())));
        if (int n = known(object, hash); n >= 0)
            return n;
        const Kind kind = archiveKindOf(object.get());
        const int n = int(_items.size());
        // first and count are filled in once the children are done.
        _items.push_back(Item{object.get(), kind});
        _ids.push_back(object);
        _hashes.push_back(hash);
        remember(n, hash);
        // Counts the objects open on the way down, so the 65th nested one gives up. The throw need
        // not undo the count, as the writer goes with it.
        if (++_depth > MaxDepth)
            throw GoTheGeneralWay{};

        // The children's labels go on a stack shared by all levels: each level takes its
        // own run off the top when its children are done.
        const size_t base = _stack.size();
        switch (kind) {
        case Kind::String:
        case Kind::MutableString:
            _textBytes += static_cast<const core::String *>(object.get())->length();
            break;
        case Kind::Number:
            break;
        case Kind::Data:
            // Four bytes take eight hex digits and a blank, nine characters.
            _textBytes += static_cast<const core::Data *>(object.get())->length() * 9 / 4;
            break;
        case Kind::Array: {
            // The array may change while its elements are met: go over a copy.
            const std::vector<Id> items = static_cast<const core::Array *>(object.get())->items();
            for (const Id &item : items) {
                const int label = labelOf(item);
                _stack.push_back(label);
            }
            break;
        }
        case Kind::Dictionary: {
            const std::vector<core::Dictionary::Entry> entries =
                static_cast<const core::Dictionary *>(object.get())->entries();
            for (const auto &e : entries) {
                const int key = labelOf(e.key);
                _stack.push_back(key);
                const int value = labelOf(e.value);
                _stack.push_back(value);
            }
            break;
        }
        case Kind::CalendarDate:
        case Kind::Exception:
        case Kind::Value:
        case Kind::System:
        case Kind::NotArchived:
        case Kind::Unknown:
            throw GoTheGeneralWay{};
        }
        --_depth;
        const size_t count = _stack.size() - base;
        // Reached by index again, since labelling the children may have moved the items. The run
        // starts at the present end of the children table, behind the runs of the children
        // themselves.
        _items[size_t(n)].first = quint32(_children.size());
        _items[size_t(n)].count = quint32(kind == Kind::Dictionary ? count / 2 : count);
        _children.insert(_children.end(), _stack.begin() + qsizetype(base), _stack.end());
        // Leaves the stack as this level found it, which the levels above count on.
        _stack.resize(base);
        return n;
    }

    std::vector<Item> &_items;
    std::vector<Id> &_ids;
    std::vector<size_t> &_hashes;
    std::vector<int> &_slots;
    std::vector<int> &_stack;
    std::vector<int> &_children;
    qsizetype _textBytes = 0;
    int _depth = 0;
};

// ---------------------------------------------------------------------------------
// Reading: the text is parsed into a table of nodes that point into it, and objects
// are made straight from that.

struct Node
{
    enum Type : quint8
    {
        Text,
        Bytes,
        List,
        Map
    };
    Type type = Text;
    bool escaped = false; // a quoted text with backslash escapes
    qsizetype begin = 0;  // Text, Bytes: the characters in the text
    qsizetype length = 0;
    quint32 first = 0; // List, Map: the first child in the children table
    quint32 count = 0; // List: items; Map: entries (key and value each)
};

// Equality of a text of the archive with a fixed one, without a library call.
template <size_t N> inline bool is(QByteArrayView v, const char (&literal)[N])
{
    return v.size() == qsizetype(N - 1) && std::memcmp(v.data(), literal, N - 1) == 0;
}

inline bool same(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

struct ViewHash
{
    size_t operator()(QByteArrayView v) const noexcept { return FBTextHash()(v); }
};

// The number of a label as the writer writes it ("Object" and the number right-justified
// in five places); -1 for any other text.
qsizetype labelNumber(QByteArrayView key)
{
    // The shortest such label has 11 characters, as in "Object    7", and 16 allow ten digits.
    // "Object7", a leading zero, and blanks in a label longer than 11 are refused, so two
    // different labels cannot give the same number.
    if (key.size() < 11 || key.size() > 16 || !key.startsWith("Object"))
        return -1;
    qsizetype i = 6;
    while (i < key.size() && key[i] == ' ')
        ++i;
    if (i == key.size() || key[i] == '0' || (key.size() > 11 && i > 6))
        return -1;
    qsizetype n = 0;
    for (; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return -1;
        n = n * 10 + (key[i] - '0');
    }
    return n;
}

// Texts of the archive to what was found for them: labels of the writer's form by their
// number, other texts in a list while it is short, with an index by hash once it grows.
template <class T> class ViewTable
{
public:
    // The pointer answered is into _entries and holds until the next insert, which may move them.
    T *find(QByteArrayView key)
    {
        if (const qsizetype n = labelNumber(key); n >= 0) {
            const qsizetype at = size_t(n) < _numbered.size() ? _numbered[size_t(n)] : -1;
            return at < 0 ? nullptr : &_entries[size_t(at)].second;
        }
        if (_index.empty()) {
            for (auto &e : _entries)
                if (same(e.first, key))
                    return &e.second;
            return nullptr;
        }
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    // False when the key is there already.
    bool insert(QByteArrayView key, T value)
    {
        if (find(key))
            return false;
        _entries.emplace_back(key, std::move(value));
        const size_t at = _entries.size() - 1;
        if (const qsizetype n = labelNumber(key); n >= 0) {
            if (_numbered.size() <= size_t(n))
                _numbered.resize(std::max(size_t(n) + 1, _numbered.size() * 2), -1);
            _numbered[size_t(n)] = qsizetype(at);
            return true;
        }
        ++_others;
        // The index is built on the 17th key that is no numbered label, from every such key so
        // far, this one included. From then on find() asks the index alone for these keys, so each
        // later one must go into it at once.
        if (!_index.empty()) {
            _index.emplace(key, at);
        } else if (_others > 16) {
            for (size_t i = 0; i < _entries.size(); ++i)
                if (labelNumber(_entries[i].first) < 0)
                    _index.emplace(_entries[i].first, i);
        }
        return true;
    }

    void clear()
    {
        // The keys are views into the text of the call that is ending, so no entry may outlive it.
        emptied(_entries);
        emptied(_numbered);
        _others = 0;
        _index.clear();
    }

private:
    std::vector<std::pair<QByteArrayView, T>> _entries;
    std::vector<qsizetype> _numbered; // entry of each label number, -1 for none
    size_t _others = 0;
    std::unordered_map<QByteArrayView, size_t, ViewHash> _index;
};

struct ReaderMade
{
    Id object;
    // Objects in the longest chain from this one down; 0 while it is still being read.
    int height = 0;
};

struct ReaderTables
{
    std::vector<Node> nodes;
    std::vector<quint32> children;
    std::vector<quint32> stack;
    ViewTable<quint32> labels; // the root's entries
    ViewTable<ReaderMade> made;
    bool busy = false;

    void clear()
    {
        emptied(nodes);
        emptied(children);
        emptied(stack);
        labels.clear();
        made.clear();
    }
};

class ValueReader
{
public:
    // The text is not copied: nodes and table keys point into it, so it must stay unchanged until
    // read() is done.
    ValueReader(QByteArrayView text, ReaderTables &tables)
        : _text(text), _nodes(tables.nodes), _children(tables.children), _stack(tables.stack),
          _labels(tables.labels), _made(tables.made)
    {
    }

    Id read()
    {
        _p = 0;
        // Archives of values have about one node per 12 characters.
        _nodes.reserve(size_t(_text.size() / 12 + 16));
        _children.reserve(size_t(_text.size() / 12 + 16));
        skipSpace();
        const quint32 root = parseValue(0);
        skipSpace();
        if (_p != _text.size())
            throw GoTheGeneralWay{};
        const Node &top = _nodes[root];
        if (top.type != Node::Map)
            throw GoTheGeneralWay{};
        // Every entry of the root is listed, but objects are made just for those reached from
        // "rootObject"; others, such as Version, are not looked into.
        for (quint32 i = 0; i < top.count; ++i) {
            const Node &key = _nodes[_children[top.first + 2 * i]];
            // view() gives the characters as written, so an escaped key could not be compared with
            // a label.
            if (key.type != Node::Text || key.escaped)
                throw GoTheGeneralWay{};
            if (!_labels.insert(view(key), _children[top.first + 2 * i + 1]))
                throw GoTheGeneralWay{}; // the same key twice
        }
        const QByteArrayView rootName("rootObject", 10);
        const quint32 *rootEntry = _labels.find(rootName);
        if (!rootEntry)
            throw GoTheGeneralWay{};
        int height = 0;
        return make(rootName, *rootEntry, 0, &height);
    }

private:
    QByteArrayView view(const Node &n) const { return _text.sliced(n.begin, n.length); }

    // -- parsing (strict: anything unusual goes the general way)

    void skipSpace()
    {
        while (_p < _text.size()) {
            const char c = _text[_p];
            if (Tables.space[static_cast<unsigned char>(c)]) {
                ++_p;
            } else if (c == '/' && _p + 1 < _text.size() &&
                       (_text[_p + 1] == '/' || _text[_p + 1] == '*')) {
                throw GoTheGeneralWay{}; // comments
            } else {
                return;
            }
        }
    }

    quint32 addNode(Node::Type type, qsizetype begin, qsizetype length, bool escaped = false)
    {
        Node &n = _nodes.emplace_back();
        n.type = type;
        n.escaped = escaped;
        n.begin = begin;
        n.length = length;
        // An index, not a reference: the nodes move when the table grows.
        return quint32(_nodes.size() - 1);
    }

    quint32 parseValue(int depth)
    {
        // Value archives nest three deep: the root, an entry and its elements. Objects refer to
        // each other by label, so a deep graph does not nest deeper in the text; MaxDepth looks
        // after that.
        if (depth > 8 || _p >= _text.size())
            throw GoTheGeneralWay{};
        const char c = _text[_p];
        if (c == '{')
            return parseMap(depth + 1);
        if (c == '(')
            return parseList(depth + 1);
        if (c == '<')
            return parseBytes();
        if (c == '"')
            return parseQuoted();
        if (isBareByte(c)) {
            const qsizetype begin = _p;
            const char *p = _text.data() + _p;
            const char *const end = _text.data() + _text.size();
            while (p < end && isBareByte(*p))
                ++p;
            _p = p - _text.data();
            return addNode(Node::Text, begin, _p - begin);
        }
        throw GoTheGeneralWay{};
    }

    quint32 parseQuoted()
    {
        const qsizetype begin = ++_p;
        bool escaped = false;
        while (_p < _text.size() && _text[_p] != '"') {
            const auto c = static_cast<unsigned char>(_text[_p]);
            if (c >= 0x80)
                throw GoTheGeneralWay{}; // raw UTF-8
            // The character after a backslash is passed over here, so an escaped quote does not
            // end the text, and text() can count on finding one there.
            if (c == '\\') {
                escaped = true;
                if (++_p >= _text.size())
                    throw GoTheGeneralWay{};
            }
            ++_p;
        }
        if (_p >= _text.size())
            throw GoTheGeneralWay{};
        const qsizetype length = _p - begin;
        ++_p;
        return addNode(Node::Text, begin, length, escaped);
    }

    quint32 parseBytes()
    {
        const qsizetype begin = ++_p;
        // The digits are left unchecked here; bytes() checks them when an object asks for the
        // data.
        const void *close = std::memchr(_text.data() + _p, '>', size_t(_text.size() - _p));
        if (!close)
            throw GoTheGeneralWay{};
        _p = static_cast<const char *>(close) - _text.data();
        const qsizetype length = _p - begin;
        ++_p;
        return addNode(Node::Bytes, begin, length);
    }

    quint32 parseList(int depth)
    {
        ++_p;
        // Items of the lists and maps still open share one stack; this one's run starts at base.
        const size_t base = _stack.size();
        skipSpace();
        if (_p < _text.size() && _text[_p] == ')') {
            ++_p;
        } else {
            for (;;) {
                skipSpace();
                _stack.push_back(parseValue(depth));
                skipSpace();
                if (_p >= _text.size())
                    throw GoTheGeneralWay{};
                if (_text[_p] == ',') {
                    // A comma before the closing bracket is allowed and adds no item.
                    ++_p;
                    skipSpace();
                    if (_p < _text.size() && _text[_p] == ')') {
                        ++_p;
                        break;
                    }
                    continue;
                }
                if (_text[_p] == ')') {
                    ++_p;
                    break;
                }
                throw GoTheGeneralWay{};
            }
        }
        return finish(Node::List, base, _stack.size() - base);
    }

    quint32 parseMap(int depth)
    {
        ++_p;
        const size_t base = _stack.size();
        for (;;) {
            skipSpace();
            if (_p >= _text.size())
                throw GoTheGeneralWay{};
            if (_text[_p] == '}') {
                ++_p;
                break;
            }
            const char c = _text[_p];
            // A key must be a text, so an opening bracket is declined before it is parsed.
            if (c != '"' && !isBareByte(c))
                throw GoTheGeneralWay{};
            _stack.push_back(parseValue(depth));
            skipSpace();
            if (_p >= _text.size() || _text[_p] != '=')
                throw GoTheGeneralWay{};
            ++_p;
            skipSpace();
            _stack.push_back(parseValue(depth));
            skipSpace();
            if (_p < _text.size() && _text[_p] == ';') {
                ++_p;
                continue;
            }
            // The last entry may leave out its semicolon.
            if (_p < _text.size() && _text[_p] == '}') {
                ++_p;
                break;
            }
            throw GoTheGeneralWay{};
        }
        return finish(Node::Map, base, (_stack.size() - base) / 2);
    }

    quint32 finish(Node::Type type, size_t base, size_t count)
    {
        // Parsed on its own, "(a, b)" gives the nodes a = 0, b = 1 and the list 2; children gets
        // 0, 1 and the list notes first 0, count 2. Inner lists have moved their runs off the
        // stack already, so this run is unbroken.
        const quint32 node = addNode(type, 0, 0);
        _nodes[node].first = quint32(_children.size());
        _nodes[node].count = quint32(count);
        for (size_t i = base; i < _stack.size(); ++i)
            _children.push_back(_stack[i]);
        _stack.resize(base);
        return node;
    }

    // -- values

    QString text(const Node &n) const
    {
        if (n.type != Node::Text)
            throw GoTheGeneralWay{};
        const char *p = _text.data() + n.begin;
        if (!n.escaped)
            return QString::fromLatin1(p, n.length);
        // Long enough, as an escape is two characters or more and gives one; the rest is cut off
        // at the end.
        QString out(n.length, Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(out.data());
        char16_t *const d0 = d;
        const char *const end = p + n.length;
        while (p < end) {
            const char c = *p++;
            if (c != '\\') {
                *d++ = char16_t(static_cast<unsigned char>(c));
                continue;
            }
            // parseQuoted() made sure that a character follows each backslash.
            const char e = *p++;
            switch (e) {
            case 'a':
                *d++ = 0x07;
                break;
            case 'b':
                *d++ = 0x08;
                break;
            case 'f':
                *d++ = 0x0C;
                break;
            case 'n':
                *d++ = 0x0A;
                break;
            case 'r':
                *d++ = 0x0D;
                break;
            case 't':
                *d++ = 0x09;
                break;
            case 'v':
                *d++ = 0x0B;
                break;
            case 'U':
            case 'u': {
                // Up to four hex digits make one UTF-16 unit: 00e9 gives 14 * 16 + 9 = 233. A
                // character outside the basic plane takes two such escapes, one for each
                // surrogate.
                unsigned v = 0;
                int digits = 0;
                while (digits < 4 && p < end && std::isxdigit(static_cast<unsigned char>(*p))) {
                    const char h = *p++;
                    // Setting bit 0x20 turns A to F into a to f, so one subtraction serves both
                    // cases.
                    v = v * 16 + unsigned(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                    ++digits;
                }
                if (digits == 0)
                    throw GoTheGeneralWay{};
                *d++ = char16_t(v);
                break;
            }
            default:
                if (e >= '0' && e <= '7')
                    throw GoTheGeneralWay{}; // NEXTSTEP characters
                *d++ = char16_t(static_cast<unsigned char>(e));
                break;
            }
        }
        out.truncate(d - d0);
        return out;
    }

    QByteArray bytes(const Node &n) const
    {
        if (n.type != Node::Bytes)
            throw GoTheGeneralWay{};
        // Two digits to a byte; blanks can make this too long, and the end is cut. "48656c6c 6f"
        // has 11 characters, which gives room for 5: the first loop takes four bytes and the
        // blank, the second loop the fifth byte.
        QByteArray out(n.length / 2, Qt::Uninitialized);
        char *d = out.data();
        // The first digit of a byte that waits for its second, or -1.
        int high = -1;
        const auto *p = reinterpret_cast<const unsigned char *>(_text.data() + n.begin);
        qsizetype i = 0;
        // Groups of eight digits (as written) at a time.
        while (i + 8 <= n.length) {
            const int h0 = Tables.hex[p[i]], h1 = Tables.hex[p[i + 1]], h2 = Tables.hex[p[i + 2]],
                      h3 = Tables.hex[p[i + 3]], h4 = Tables.hex[p[i + 4]],
                      h5 = Tables.hex[p[i + 5]], h6 = Tables.hex[p[i + 6]],
                      h7 = Tables.hex[p[i + 7]];
            // The table gives a negative value for a character that is no hex digit, and the sign
            // survives the or, so one test covers all eight. The loop below then goes on from i,
            // where no byte is half done.
            if ((h0 | h1 | h2 | h3 | h4 | h5 | h6 | h7) < 0)
                break;
            d[0] = char(h0 << 4 | h1);
            d[1] = char(h2 << 4 | h3);
            d[2] = char(h4 << 4 | h5);
            d[3] = char(h6 << 4 | h7);
            d += 4;
            i += 8;
            if (i < n.length && Tables.space[p[i]])
                ++i;
        }
        for (; i < n.length; ++i) {
            const unsigned char c = p[i];
            const int h = Tables.hex[c];
            if (h < 0) {
                if (Tables.space[c])
                    continue;
                throw GoTheGeneralWay{};
            }
            if (high < 0) {
                high = h;
            } else {
                *d++ = char(high << 4 | h);
                high = -1;
            }
        }
        if (high >= 0)
            throw GoTheGeneralWay{};
        out.truncate(d - out.constData());
        return out;
    }

    // The one field of a field dictionary besides "isa"; the dictionary must hold these
    // two and nothing else.
    const Node &field(const Node &fields, QByteArrayView name, QByteArrayView isa) const
    {
        if (fields.type != Node::Map || fields.count != 2)
            throw GoTheGeneralWay{};
        const Node *found = nullptr;
        bool sawIsa = false;
        for (quint32 i = 0; i < 2; ++i) {
            const Node &key = _nodes[_children[fields.first + 2 * i]];
            const Node &value = _nodes[_children[fields.first + 2 * i + 1]];
            if (key.type != Node::Text || key.escaped)
                throw GoTheGeneralWay{};
            if (is(view(key), "isa")) {
                if (value.type != Node::Text || value.escaped || !same(view(value), isa))
                    throw GoTheGeneralWay{};
                sawIsa = true;
            } else if (same(view(key), name)) {
                found = &value;
            }
        }
        // With exactly two entries, "isa" twice or the field twice leaves the other one unset and
        // is declined here as well.
        if (!sawIsa || !found)
            throw GoTheGeneralWay{};
        return *found;
    }

    // The object of a label: made once, before what it holds, so that references back
    // to it resolve.
    Id labelled(const Node &labelNode, QByteArrayView fieldName, int depth, int *height)
    {
        if (labelNode.type != Node::Text || labelNode.escaped)
            throw GoTheGeneralWay{};
        const QByteArrayView label = view(labelNode);
        // A label that is also a field name of the object being read is read otherwise.
        if (is(label, "isa") || same(label, fieldName))
            throw GoTheGeneralWay{};
        // An object met before is shared. Its height counts for this owner too, as in
        // FBUnarchiver; 0 means it is still being read, so the reference closes a cycle.
        if (const Made *known = _made.find(label)) {
            *height = std::max(*height, known->height);
            return known->object;
        }
        // A label with no entry on the root is left to FBUnarchiver, which logs it.
        const quint32 *entry = _labels.find(label);
        if (!entry)
            throw GoTheGeneralWay{};
        int childHeight = 0;
        Id object = make(label, *entry, depth + 1, &childHeight);
        *height = std::max(*height, childHeight);
        return object;
    }

    Id make(QByteArrayView label, quint32 node, int depth, int *height)
    {
        if (depth > MaxDepth)
            throw GoTheGeneralWay{};
        const Node &fields = _nodes[node];
        if (fields.type != Node::Map || fields.count != 2)
            throw GoTheGeneralWay{};
        QByteArrayView isa;
        // The class is found first because it decides the name of the other field; field() then
        // checks both. Without an "isa" the view stays empty and no branch below accepts it.
        for (quint32 i = 0; i < 2; ++i) {
            const Node &key = _nodes[_children[fields.first + 2 * i]];
            if (key.type == Node::Text && !key.escaped && is(view(key), "isa")) {
                const Node &value = _nodes[_children[fields.first + 2 * i + 1]];
                if (value.type != Node::Text || value.escaped)
                    throw GoTheGeneralWay{};
                isa = view(value);
            }
        }

        // Replacing class names is left to FBUnarchiver, so a name that has a substitution is not
        // read here even if it is one of those below.
        if (classNameIsSubstituted(isa))
            throw GoTheGeneralWay{};
        Id object;
        int below = 0;
        const bool plain = is(isa, "NSString");
        const bool mutableText = !plain && is(isa, "NSMutableString");
        const bool number = !plain && !mutableText && is(isa, "NSNumber");
        if (plain || mutableText || number) {
            const QByteArrayView name =
                number ? QByteArrayView("number") : QByteArrayView("string");
            QString value = text(field(fields, name, isa));
            // FBUnarchiver::decodeStringWithName reads this word as nil, so the case is left to
            // the general path.
            if (value == u"nil")
                throw GoTheGeneralWay{};
            if (plain)
                object = core::str(value);
            else if (mutableText)
                object = core::MutableString::with(value);
            else
                object = core::Number::withDouble(core::String(value).doubleValue());
            // A leaf: nothing hangs below it, so its chain is 1 long. The label cannot be in the
            // table yet, as labelled() has just looked and the root comes first.
            _made.insert(label, Made{object, 1});
        } else if (is(isa, "NSMutableData")) {
            object = core::make<core::MutableData>(bytes(field(fields, "data", isa)));
            _made.insert(label, Made{object, 1});
        } else if (is(isa, "NSMutableArray")) {
            const Node &items = field(fields, "elements", isa);
            if (items.type != Node::List)
                throw GoTheGeneralWay{};
            auto array = core::make<core::MutableArray>();
            object = array;
            // Entered before its elements are read, so that an element that refers back finds the
            // array. A height of 0 marks it as unfinished.
            _made.insert(label, Made{object, 0});
            array->mutableItems().reserve(items.count);
            for (quint32 i = 0; i < items.count; ++i)
                array->addObject(
                    labelled(_nodes[_children[items.first + i]], "elements", depth, &below));
        } else if (is(isa, "NSMutableDictionary")) {
            const Node &pairs = field(fields, "elements", isa);
            if (pairs.type != Node::Map)
                throw GoTheGeneralWay{};
            auto dictionary = core::make<core::MutableDictionary>();
            object = dictionary;
            _made.insert(label, Made{object, 0});
            dictionary->reserve(pairs.count);
            // Equal keys are looked for among the few before; a table only for many.
            std::optional<ViewTable<bool>> keys;
            // Up to 16 pairs there is no table, and firstKey() compares each label with the
            // earlier ones.
            if (pairs.count > 16)
                keys.emplace();
            for (quint32 i = 0; i < pairs.count; ++i) {
                const Node &keyLabel = _nodes[_children[pairs.first + 2 * i]];
                if (keyLabel.type != Node::Text || keyLabel.escaped ||
                    !firstKey(pairs, i, keys ? &*keys : nullptr))
                    throw GoTheGeneralWay{}; // the general reader keeps the last of equal keys
                Id key = labelled(keyLabel, "elements", depth, &below);
                Id value =
                    labelled(_nodes[_children[pairs.first + 2 * i + 1]], "elements", depth, &below);
                dictionary->setObjectForKey(value, key);
            }
        } else {
            throw GoTheGeneralWay{};
        }
        *height = below + 1;
        // Depth alone would miss chains joined through shared objects. The height is one more than
        // the tallest thing below: an array of strings has 2.
        if (*height > MaxDepth)
            throw GoTheGeneralWay{};
        // Looked up again, because inserting the children may have moved the entry.
        _made.find(label)->height = *height;
        return object;
    }

    // Whether the i-th key label of the map differs from those before it.
    bool firstKey(const Node &pairs, quint32 i, ViewTable<bool> *keys) const
    {
        const QByteArrayView key = view(_nodes[_children[pairs.first + 2 * i]]);
        // insert() fails on a label seen before. This relies on the caller asking for each i in
        // turn, once.
        if (keys)
            return keys->insert(key, true);
        for (quint32 k = 0; k < i; ++k)
            if (same(view(_nodes[_children[pairs.first + 2 * k]]), key))
                return false;
        return true;
    }

    using Made = ReaderMade;

    QByteArrayView _text;
    qsizetype _p = 0;
    std::vector<Node> &_nodes;
    std::vector<quint32> &_children;
    std::vector<quint32> &_stack;
    ViewTable<quint32> &_labels;
    ViewTable<Made> &_made;
};

} // namespace

std::optional<QByteArray> writeValueArchive(const Id &object)
{
    try {
        // Declared inside the try, so the tables are cleared and released for the next call on
        // success and on a throw alike.
        const Reused<WriterTables> tables;
        return ValueWriter(*tables).write(object);
    } catch (const GoTheGeneralWay &) {
        return std::nullopt;
    }
}

// An empty result means that nothing was decided about the text, and the caller parses it from the
// start. The object given back holds no views into the text: strings and data were copied out.
std::optional<Id> readValueArchive(QByteArrayView text)
{
    try {
        const Reused<ReaderTables> tables;
        return ValueReader(text, *tables).read();
    } catch (const GoTheGeneralWay &) {
        return std::nullopt;
    }
}

} // namespace keelstone::detail
