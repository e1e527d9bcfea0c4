#include "ElementScanner_p.h"

#include <platform/core/text/CharacterSet.h>
#include <platform/core/text/Scanner.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QList>

#include <vector>

namespace tessaline::mathml {

namespace {

const core::Ref<core::CharacterSet> &letters()
{
    static const core::Ref<core::CharacterSet> set = core::CharacterSet::letterCharacterSet();
    return set;
}

const core::Ref<core::CharacterSet> &blanks()
{
    static const core::Ref<core::CharacterSet> set =
        core::CharacterSet::whitespaceAndNewlineCharacterSet();
    return set;
}

// The contents gathered so far: pieces of the text, in order.
struct Pieces
{
    struct Piece
    {
        qsizetype start;
        qsizetype end;
    };
    std::vector<Piece> list;
    bool contiguous = true;

    void add(qsizetype start, qsizetype end)
    {
        if (!list.empty() && list.back().end != start)
            contiguous = false;
        list.push_back({start, end});
    }
    // The character `back` places before the end of the contents; null when there is none.
    [[nodiscard]] QChar fromEnd(QStringView text, qsizetype back) const
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const qsizetype length = it->end - it->start;
            if (back < length)
                return text[it->end - 1 - back];
            back -= length;
        }
        return {};
    }
    [[nodiscard]] bool endsWith(QStringView text, QStringView tail) const
    {
        for (qsizetype i = 0; i < tail.size(); ++i)
            if (fromEnd(text, i) != tail[tail.size() - 1 - i])
                return false;
        return true;
    }
};

} // namespace

core::Ref<core::MutableDictionary> Element::attributes() const
{
    auto dictionary = core::MutableDictionary::with();
    if (attributesEnd <= attributesStart)
        return dictionary;
    for (QStringView piece : attributesText().split(u' ')) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            continue;
        QString value = piece.mid(equals + 1).toString();
        value.remove(u'"');
        dictionary->setObjectForKey(core::str(value), piece.left(equals).toString());
    }
    return dictionary;
}

QString Element::attribute(QStringView wanted) const
{
    QString found;
    if (attributesEnd <= attributesStart)
        return found;
    // The last piece of the name wins, as in the dictionary.
    for (QStringView piece : attributesText().split(u' ')) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals >= 0 && piece.left(equals) == wanted) {
            found = piece.mid(equals + 1).toString();
            found.remove(u'"');
        }
    }
    return found;
}

ScanResult scanElement(QStringView text, qsizetype start, Element &element, Skipped skipped)
{
    element = Element();
    element.text = text;
    // The scanner reads the text where it lies.
    core::Scanner scanner(QString::fromRawData(text.data(), text.size()));
    scanner.setScanLocation(start);
    QString name;
    if (!scanner.scanString(QStringLiteral("<")) ||
        !scanner.scanCharactersFromSet(letters(), &name) || scanner.isAtEnd())
        return ScanResult::NoElement;

    const qsizetype afterName = scanner.scanLocation();
    const QChar next = text[afterName];
    if (next == u'/') {
        if (afterName + 1 >= text.size() || text[afterName + 1] != u'>')
            return ScanResult::NoElement;
        element.name = name;
        element.contentsStart = element.contentsEnd = afterName + 2;
        element.stop = afterName + 2;
        return ScanResult::Found;
    }
    if (next == u' ') {
        const qsizetype close = text.indexOf(u'>', afterName + 1);
        if (close < 0)
            return ScanResult::NoElement;
        element.attributesStart = afterName + 1;
        element.attributesEnd = close;
        scanner.setScanLocation(close);
    } else if (next != u'>') {
        return ScanResult::NoElement;
    }

    const QString closing = name + u'>';
    scanner.scanString(QStringLiteral(">"));
    const qsizetype contentsStart = scanner.scanLocation();
    Pieces pieces;
    int depth = 1;
    while (depth > 0) {
        const qsizetype before = scanner.scanLocation();
        if (!scanner.scanUpToString(closing))
            break; // nothing scanned: what was gathered are the contents
        const qsizetype end = scanner.scanLocation();
        if (scanner.isAtEnd())
            return ScanResult::ClosingTagMissing;
        qsizetype from = before;
        if (skipped == Skipped::Dropped)
            while (from < end && blanks()->characterIsMember(text[from]))
                ++from;
        pieces.add(from, end);
        const bool closes = pieces.endsWith(text, u"</");
        if (!closes && !pieces.endsWith(text, u"<"))
            continue; // the closing text inside a text: the next scan takes nothing
        scanner.scanString(closing);
        pieces.add(end, end + closing.size());
        depth += closes ? -1 : 1;
    }

    element.name = name;
    element.stop = scanner.scanLocation();
    // The closing tag, "</", the name and ">", is no part of the contents.
    const qsizetype trim = depth == 0 ? closing.size() + 2 : 0;
    if (pieces.list.empty()) {
        element.contentsStart = element.contentsEnd = contentsStart;
    } else if (pieces.contiguous) {
        element.contentsStart = pieces.list.front().start;
        element.contentsEnd = pieces.list.back().end - trim;
    } else {
        for (const Pieces::Piece &piece : pieces.list)
            element.joined += text.mid(piece.start, piece.end - piece.start);
        element.joined.chop(trim);
        element.isJoined = true;
    }
    return ScanResult::Found;
}

qsizetype nestingDepth(QStringView text, qsizetype limit)
{
    // Open elements by name. A closing tag closes the innermost element only when the names
    // agree (ignoring case, as the scanner matches them); any other closing tag is passed
    // over, which counts too deep rather than too shallow.
    std::vector<QStringView> open;
    qsizetype deepest = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'<')
            continue;
        qsizetype j = i + 1;
        if (j < n && text[j] == u'/') {
            qsizetype k = j + 1;
            while (k < n && letters()->characterIsMember(text[k]))
                ++k;
            if (k > j + 1 && k < n && text[k] == u'>' && !open.empty() &&
                open.back().compare(text.mid(j + 1, k - j - 1), Qt::CaseInsensitive) == 0)
                open.pop_back();
            continue;
        }
        // As the scanner reads a start tag: blanks may stand between "<" and the name.
        while (j < n && blanks()->characterIsMember(text[j]))
            ++j;
        qsizetype k = j;
        while (k < n && letters()->characterIsMember(text[k]))
            ++k;
        if (k == j || k >= n)
            continue;
        if (text[k] == u'/') {
            // An empty element: one level below the open ones, and nothing inside.
            deepest = std::max(deepest, qsizetype(open.size()) + 1);
        } else if (text[k] == u'>' || text[k] == u' ') {
            open.push_back(text.mid(j, k - j));
            deepest = std::max(deepest, qsizetype(open.size()));
        }
        if (deepest > limit)
            return deepest;
    }
    return deepest;
}

} // namespace tessaline::mathml
