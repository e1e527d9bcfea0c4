#pragma once

#include <platform/core/values/Geometry.h>

#include <QHash>
#include <QString>

#include <bitset>
#include <memory>

namespace keelstone::detail {

// A fixed table from single UTF-16 characters to replacement texts, with the set of its
// keys for the one scan per pass that the output converters make.
class CharacterTable
{
public:
    void add(char16_t c, const QString &replacement)
    {
        _keys.set(c);
        _replacements.insert(c, replacement);
    }
    [[nodiscard]] bool contains(char16_t c) const { return _keys.test(c); }
    [[nodiscard]] QString replacement(char16_t c) const { return _replacements.value(c); }
    [[nodiscard]] const QHash<char16_t, QString> &replacements() const { return _replacements; }

    // The first position in [from, to) holding a key, or -1.
    [[nodiscard]] qsizetype find(const QString &s, qsizetype from, qsizetype to) const
    {
        from = std::max<qsizetype>(from, 0);
        to = std::min(to, s.size());
        for (qsizetype i = from; i < to; ++i)
            if (_keys.test(s[i].unicode()))
                return i;
        return -1;
    }
    // The range of the first key within `range` (not found: Range::notFound()), with its
    // replacement through `replacement` when given.
    [[nodiscard]] core::Range find(const QString &s, QString *replacement, core::Range range) const
    {
        const qsizetype hit = find(s, range.location, range.location + range.length);
        if (hit < 0)
            return core::Range::notFound();
        if (replacement)
            *replacement = this->replacement(s[hit].unicode());
        return core::Range(hit, 1);
    }

private:
    std::bitset<0x10000> _keys;
    QHash<char16_t, QString> _replacements;
};

// Replaces every table character of `s` in place. The next search starts right after the
// inserted replacement, so inserted text is never converted again. `adjust` may change a
// replacement in view of the first character that will follow it in the output: the next
// character, or the start of that character's own replacement (0 at the end).
template <class Adjust> QString &replaceEach(QString &s, const CharacterTable &table, Adjust adjust)
{
    qsizetype pos = 0;
    while (true) {
        qsizetype hit = table.find(s, pos, s.size());
        if (hit < 0)
            return s;
        QString r = table.replacement(s[hit].unicode());
        char16_t next = hit + 1 < s.size() ? s[hit + 1].unicode() : u'\0';
        if (next && table.contains(next)) {
            const QString following = table.replacement(next);
            next = following.isEmpty() ? u'\0' : following.front().unicode();
        }
        adjust(r, next);
        s.replace(hit, 1, r);
        pos = hit + r.size();
    }
}

inline QString &replaceEach(QString &s, const CharacterTable &table)
{
    return replaceEach(s, table, [](QString &, char16_t) {});
}

} // namespace keelstone::detail
