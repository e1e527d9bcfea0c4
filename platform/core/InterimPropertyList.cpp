/*
 * Stores property-list values as tagged JSON and reads them back, and parses strings files into a
 * hash of texts. toJson and fromJson are recursive counterparts: what JSON can express directly
 * stays plain, and the other kinds become an object with a single tag as its key. writeSettings
 * and readSettings wrap them for a whole dictionary. Strings files take a separate path:
 * readStringsFile decodes the bytes, then StringsParser walks the text once with a single
 * position. Failures travel back as Result errors, and no partial result is handed out.
 */
#include "InterimPropertyList_p.h"

#include "Array.h"
#include "Data.h"
#include "Dictionary.h"
#include "Number.h"
#include "String.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>

namespace core::interim {

namespace {

// These tags are part of the stored format: changing one makes settings that were written earlier
// unreadable.
const QString DictTag = QStringLiteral("$dict");
const QString DataTag = QStringLiteral("$data");
const QString RealTag = QStringLiteral("$real");

QJsonValue toJson(const Object *o)
{
    if (auto *s = dynamic_cast<const String *>(o))
        return s->string();
    if (auto *n = dynamic_cast<const Number *>(o)) {
        switch (n->kind()) {
        // Booleans stay JSON booleans so that true does not come back as the number 1.
        case Number::Kind::Bool:
            return n->boolValue();
        case Number::Kind::Int:
        case Number::Kind::LongLong:
            return qint64(n->longLongValue());
        case Number::Kind::UnsignedLongLong:
            return QJsonObject{{RealTag, double(n->unsignedLongLongValue())}};
        case Number::Kind::Double:
            // Tagged because JSON has one number type: a plain 2 is read back as an integer,
            // {"$real": 2} as a double.
            return QJsonObject{{RealTag, n->doubleValue()}};
        }
    }
    if (auto *d = dynamic_cast<const Data *>(o))
        return QJsonObject{{DataTag, QString::fromLatin1(d->bytes().toBase64())}};
    if (auto *a = dynamic_cast<const Array *>(o)) {
        QJsonArray out;
        for (const Id &e : *a)
            out.append(toJson(e.get()));
        return out;
    }
    if (auto *d = dynamic_cast<const Dictionary *>(o)) {
        // An array of pairs keeps the entry order, which QJsonObject would replace by sorted keys.
        // It also keeps user keys apart from the tags: a dictionary with the key "$data" and value
        // "x" becomes {"$dict": [["$data", "x"]]}.
        QJsonArray pairs;
        for (const auto &e : *d)
            pairs.append(QJsonArray{textOf(e.key), toJson(e.value.get())});
        return QJsonObject{{DictTag, pairs}};
    }
    // Reached for nil and for objects that isPropertyList refuses. fromJson rejects null, so one
    // such value makes the whole text unreadable; check with isPropertyList before writing.
    return QJsonValue::Null;
}

Result<Id> fromJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return Id(str(v.toString()));
    case QJsonValue::Bool:
        return Id(Number::withBool(v.toBool()));
    case QJsonValue::Double:
        return Id(Number::withLongLong(v.toInteger()));
    case QJsonValue::Array: {
        auto out = make<MutableArray>();
        for (const QJsonValue &e : v.toArray()) {
            // The first bad element fails the whole array, and through the recursion everything
            // around it.
            auto item = fromJson(e);
            if (!item)
                return item;
            out->addObject(*item);
        }
        return Id(out);
    }
    case QJsonValue::Object: {
        QJsonObject o = v.toObject();
        if (o.size() == 1 && o.contains(RealTag))
            return Id(Number::withDouble(o.value(RealTag).toDouble()));
        if (o.size() == 1 && o.contains(DataTag))
            return Id(make<Data>(QByteArray::fromBase64(o.value(DataTag).toString().toLatin1())));
        if (o.size() == 1 && o.contains(DictTag)) {
            auto out = make<MutableDictionary>();
            for (const QJsonValue &pair : o.value(DictTag).toArray()) {
                QJsonArray p = pair.toArray();
                if (p.size() != 2 || !p.at(0).isString())
                    return fail(QStringLiteral("malformed dictionary entry"));
                auto value = fromJson(p.at(1));
                if (!value)
                    return value;
                out->setObjectForKey(*value, p.at(0).toString());
            }
            return Id(out);
        }
        return fail(QStringLiteral("unknown value"));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return fail(QStringLiteral("unknown value"));
}

} // namespace

// Nil is refused, since every cast of it fails. Empty arrays and dictionaries pass.
bool isPropertyList(const Object *o)
{
    if (dynamic_cast<const String *>(o) || dynamic_cast<const Number *>(o) || dynamic_cast<const Data *>(o))
        return true;
    if (auto *a = dynamic_cast<const Array *>(o))
        return std::all_of(a->begin(), a->end(), [](const Id &e) { return isPropertyList(e.get()); });
    if (auto *d = dynamic_cast<const Dictionary *>(o))
        return std::all_of(d->begin(), d->end(), [](const Dictionary::Entry &e) {
            return dynamic_cast<const String *>(e.key.get()) && isPropertyList(e.value.get());
        });
    return false;
}

QByteArray writeSettings(const Ref<Dictionary> &settings)
{
    // A nil dictionary is written as an empty one. The temporary made for it lives until the end
    // of this statement, long enough for toJson to read it.
    QJsonValue v = toJson(settings ? settings.get() : make<Dictionary>().get());
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented);
}

Result<Ref<Dictionary>> readSettings(QByteArrayView text)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (doc.isNull())
        return fail(QStringLiteral("not readable at offset %1: %2").arg(error.offset).arg(error.errorString()));
    // If the text holds a top-level array, object() answers an empty object, which fromJson
    // refuses as an unknown value.
    auto value = fromJson(doc.object());
    if (!value)
        return fail(value.error());
    // A lone tagged value such as {"$real": 1} converts without error but is no dictionary.
    auto dict = cast<Dictionary>(*value);
    if (!dict)
        return fail(QStringLiteral("not a dictionary"));
    return dict;
}

namespace {

// Reads entries in one forward pass. Each helper starts at _at and leaves it behind what it
// consumed, so parse() has to call them in the order of the grammar.
class StringsParser
{
public:
    explicit StringsParser(QString text) : _s(std::move(text)) {}

    Result<QHash<QString, QString>> parse()
    {
        QHash<QString, QString> table;
        for (;;) {
            if (!skipSpaceAndComments())
                return error(QStringLiteral("unterminated comment"));
            if (atEnd())
                return table;
            QString key, value;
            if (!token(key))
                return error(QStringLiteral("key expected"));
            skipSpaceAndComments();
            if (peek() == u'=') {
                ++_at;
                skipSpaceAndComments();
                if (!token(value))
                    return error(QStringLiteral("value expected"));
                skipSpaceAndComments();
            } else {
                value = key; // a key alone stands for itself
            }
            if (peek() != u';')
                return error(QStringLiteral("';' expected"));
            ++_at;
            // A repeated key replaces the earlier value.
            table.insert(key, value);
        }
    }

private:
    bool atEnd() const { return _at >= _s.size(); }
    // The null character returned at the end equals none of the expected characters, so callers
    // need no end check of their own.
    QChar peek() const { return atEnd() ? QChar() : _s.at(_at); }

    Error error(const QString &what) const
    {
        int line = 1 + int(QStringView(_s).left(_at).count(u'\n'));
        return fail(QStringLiteral("line %1: %2").arg(line).arg(what));
    }

    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            if (peek().isSpace()) {
                ++_at;
            } else if (_s.mid(_at, 2) == QLatin1String("//")) {
                while (!atEnd() && peek() != u'\n')
                    ++_at;
            } else if (_s.mid(_at, 2) == QLatin1String("/*")) {
                qsizetype end = _s.indexOf(QLatin1String("*/"), _at + 2);
                if (end < 0)
                    return false;
                _at = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    static bool isBare(QChar c)
    {
        return c.isLetterOrNumber() || QStringView(u"_$+/:.-").contains(c);
    }

    // Appends to out in the quoted form, so out must come in empty. An empty quoted text is a
    // valid token, an empty bare one is not.
    bool token(QString &out)
    {
        if (peek() != u'"') {
            qsizetype start = _at;
            while (!atEnd() && isBare(peek()))
                ++_at;
            out = _s.mid(start, _at - start);
            return _at > start;
        }
        ++_at;
        while (!atEnd()) {
            QChar c = _s.at(_at++);
            if (c == u'"')
                return true;
            if (c != u'\\') {
                out += c;
                continue;
            }
            if (atEnd())
                return false;
            QChar e = _s.at(_at++);
            switch (e.unicode()) {
            case 'n':
                out += u'\n';
                break;
            case 't':
                out += u'\t';
                break;
            case 'r':
                out += u'\r';
                break;
            case 'U':
            case 'u': {
                bool ok = false;
                // Four hex digits give one UTF-16 unit: \U00e9 is é, and a character beyond 16
                // bits takes two escapes. Near the end mid() may answer fewer than four
                // characters, hence the length check.
                uint code = _s.mid(_at, 4).toUInt(&ok, 16);
                if (!ok || _at + 4 > _s.size())
                    return false;
                out += QChar(char16_t(code));
                _at += 4;
                break;
            }
            default:
                out += e; // \" \\ and anything else stand for themselves
                break;
            }
        }
        return false;
    }

    QString _s;
    qsizetype _at = 0;
};

} // namespace

Result<QHash<QString, QString>> readStringsFile(QByteArrayView bytes)
{
    QString text;
    // Neither byte pair can occur in valid UTF-8, so the test is unambiguous. The decoder takes
    // the byte order from the mark.
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        text = decoder(bytes);
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder(bytes);
        // The decoder knows of errors only after the conversion above has run.
        if (decoder.hasError())
            return fail(QStringLiteral("not UTF-8 text"));
    }
    // A mark left in the text is neither space nor a bare character and would fail as "key
    // expected".
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return StringsParser(std::move(text)).parse();
}

} // namespace core::interim
