/*
 * Queues encoded items at the back and hands them out from the front, so a class has to read in
 * the order in which it wrote. Each item carries a kind that the decode methods compare with what
 * the reader asked for, raising ArchiverException on a mismatch or an empty queue. roundTrip runs
 * the full path and also insists that nothing is left.
 */
#pragma once

#include <platform/core/Class.h>
#include <platform/core/Coding.h>
#include <platform/core/Exception.h>

#include <deque>

// A coder that keeps the items in memory, in order. Objects that implement Coding are
// written through their own encodeWithCoder and made anew by class name when read;
// other objects travel by reference. Enough to check that a class reads back exactly
// what it writes.
class MemoryCoder : public core::Coder
{
public:
    bool isDecoding() const override { return _decoding; }
    // Sets what isDecoding() answers and nothing else: the queued items stay as they are.
    void startDecoding() { _decoding = true; }

    void encodeObject(const core::Id &object) override
    {
        // A null object fails this cast as well, so it is queued by reference and reads back as
        // null.
        auto *coding = dynamic_cast<core::Coding *>(object.get());
        if (!coding) {
            _items.push_back({'@', {}, object, {}});
            return;
        }
        // The class name goes in ahead of the contents, so that decodeObject can create the
        // instance before it reads them. An object writing one 'i' value and some bytes gives the
        // kinds '#', 'i', 'b'.
        _items.push_back({'#', {}, {}, object->className().toUtf8()});
        coding->encodeWithCoder(*this);
    }
    void encodeValueOfObjCType(char type, const core::Argument &value) override
    {
        _items.push_back({type, value, {}, {}});
    }
    void encodeBytes(const QByteArray &bytes) override { _items.push_back({'b', {}, {}, bytes}); }

    core::Id decodeObject() override
    {
        Item item = next();
        if (item.kind == '@')
            return item.object;
        if (item.kind != '#')
            core::Exception::raise(core::ArchiverException, QStringLiteral("expected an object"));
        // The contents are read by the new object itself, which may call decodeObject again for
        // nested objects.
        core::Id object = core::Class::named(QString::fromUtf8(item.bytes))->createInstance();
        dynamic_cast<core::Coding &>(*object).initWithCoder(*this);
        return object;
    }
    core::Argument decodeValueOfObjCType(char type) override
    {
        Item item = next();
        // No conversion is tried: a value written as 'i' can't be read as 'l'.
        if (item.kind != type)
            core::Exception::raise(core::ArchiverException, QStringLiteral("expected type %1").arg(type));
        return item.value;
    }
    QByteArray decodeBytes() override
    {
        Item item = next();
        if (item.kind != 'b')
            core::Exception::raise(core::ArchiverException, QStringLiteral("expected bytes"));
        return item.bytes;
    }

    [[nodiscard]] bool atEnd() const { return _items.empty(); }

    // Writes the object and reads it back.
    template <class T>
    static core::Ref<T> roundTrip(const core::Ref<T> &object)
    {
        MemoryCoder coder;
        coder.encodeObject(object);
        coder.startDecoding();
        core::Ref<T> copy = coder.decodeObjectOfClass<T>();
        // Catches a class that writes more than it reads, which would otherwise pass unnoticed.
        if (!coder.atEnd())
            core::Exception::raise(core::ArchiverException, QStringLiteral("items left over"));
        return copy;
    }

private:
    // kind tells which field counts: '@' uses object, '#' and 'b' use bytes (a class name or raw
    // data), and value types use value.
    struct Item
    {
        char kind;
        core::Argument value;
        core::Id object;
        QByteArray bytes;
    };
    Item next()
    {
        if (_items.empty())
            core::Exception::raise(core::ArchiverException, QStringLiteral("no more items"));
        // Copied before pop_front(), which destroys the element.
        Item i = _items.front();
        _items.pop_front();
        return i;
    }

    std::deque<Item> _items;
    bool _decoding = false;
};
