// `*` in a select list: the declared columns of the tables it reads, never the hidden row
// columns.
#include "SQLTranslator_p.h"

#include <algorithm>

namespace dbclient::detail {

namespace {

// `*` in a select list stands for the declared columns of the tables it reads, never for
// the hidden row columns: each `*` (or `X.*`) over a plain table or view becomes the list
// of that table's columns, as the resolver names them. A `*` over anything else (a
// derived table, an unknown name) is left to the server.
class StarExpander
{
public:
    StarExpander(Tokens &t, const SQLTranslator::ColumnResolver &resolve) : _t(t), _resolve(resolve)
    {
    }

    void run()
    {
        std::vector<int> depth(_t.size() + 1, 0);
        int d = 0;
        for (size_t i = 0; i < _t.size(); ++i) {
            if (_t[i].isPunct(")"))
                --d;
            depth[i] = d;
            if (_t[i].isPunct("("))
                ++d;
        }
        _depth = std::move(depth);
        std::vector<Replacement> all;
        for (size_t i = 0; i < _t.size(); ++i)
            if (_t[i].isWord("SELECT"))
                query(i, all);
        // From the back, so that earlier positions stay valid.
        std::sort(all.begin(), all.end(),
                  [](const Replacement &a, const Replacement &b) { return a.from > b.from; });
        for (Replacement &r : all) {
            _t.erase(_t.begin() + qsizetype(r.from), _t.begin() + qsizetype(r.to));
            _t.insert(_t.begin() + qsizetype(r.from), r.tokens.begin(), r.tokens.end());
        }
    }

private:
    struct Replacement
    {
        size_t from;
        size_t to;
        Tokens tokens;
    };
    struct Source
    {
        Tokens name;   // the name parts as written; empty for a derived table
        QString alias; // folded: the alias given, else the name's last part
        bool aliased = false;
        QString relation; // folded and qualified, for the resolver
    };

    bool atDepth(size_t i, int d) const { return i < _t.size() && _depth[i] == d; }

    static bool isNamePart(const Token &t)
    {
        return t.kind == Token::Ident || (t.kind == Token::Word && !keywords().contains(t.upper()));
    }
    static bool isClause(const Token &t)
    {
        for (const char *w :
             {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "INTERSECT", "EXCEPT", "LIMIT", "FOR"})
            if (t.isWord(w))
                return true;
        return false;
    }
    static bool isJoinWord(const Token &t)
    {
        for (const char *w :
             {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL"})
            if (t.isWord(w))
                return true;
        return false;
    }

    void query(size_t select, std::vector<Replacement> &out)
    {
        const int d = _depth[select];
        size_t from = 0;
        for (size_t k = select + 1; k < _t.size() && _depth[k] >= d; ++k)
            if (_depth[k] == d && _t[k].isWord("FROM")) {
                from = k;
                break;
            }
        if (from == 0)
            return;
        // The select list's items that are `*` or `X.*`.
        std::vector<std::pair<size_t, size_t>> stars;
        size_t start = select + 1;
        while (start < from && (_t[start].isWord("DISTINCT") || _t[start].isWord("ALL")))
            ++start;
        for (size_t k = start; k <= from; ++k) {
            if (k < from && !(atDepth(k, d) && _t[k].isPunct(",")))
                continue;
            if (k > start && _t[k - 1].isPunct("*")) {
                bool star = k - start == 1;
                for (size_t m = start; !star && m + 1 < k; m += 2)
                    star = isNamePart(_t[m]) && _t[m + 1].isPunct(".") && m + 2 == k - 1;
                if (star)
                    stars.emplace_back(start, k);
            }
            start = k + 1;
        }
        if (stars.empty())
            return;
        auto sources = fromList(from + 1, d);
        if (!sources)
            return;
        for (const auto &[a, b] : stars) {
            Tokens replacement;
            if (b - a == 1) {
                for (const Source &src : *sources)
                    expand(src, qualifierOf(src), replacement);
            } else {
                const QString wanted = foldIdentifier(_t[b - 3].text);
                const Source *match = nullptr;
                for (const Source &src : *sources)
                    if (src.alias == wanted)
                        match = &src;
                if (!match)
                    continue;
                Tokens written;
                for (size_t m = a; m + 2 < b; m += 2)
                    written.push_back(_t[m]);
                expand(*match, written, replacement);
            }
            if (!replacement.empty())
                replacement.front().space = _t[a].space;
            out.push_back({a, b, std::move(replacement)});
        }
    }

    // How the select list names a table: by its alias when it has one, else as written.
    static Tokens qualifierOf(const Source &src)
    {
        if (!src.aliased && !src.name.empty())
            return src.name;
        Token a;
        a.kind = Token::Ident;
        a.text = Cursor::bare(src.alias);
        return {a};
    }

    static Token punct(const char *p)
    {
        Token t;
        t.kind = Token::Punct;
        t.text = QString::fromLatin1(p);
        return t;
    }

    // Appends "q.C1, q.C2 ..." (or "q.*" when the columns are unknown), comma-separated
    // from what is there.
    void expand(const Source &src, const Tokens &qualifier, Tokens &out)
    {
        auto add = [&](const Token &last) {
            if (!out.empty())
                out.push_back(punct(","));
            for (size_t i = 0; i < qualifier.size(); ++i) {
                Token q = qualifier[i];
                q.space = i == 0 && !out.empty();
                out.push_back(q);
                out.push_back(punct("."));
            }
            Token l = last;
            l.space = false;
            out.push_back(l);
        };
        auto columns = src.relation.isEmpty() ? std::nullopt : _resolve(src.relation);
        if (!columns || columns->isEmpty()) {
            add(punct("*"));
            return;
        }
        for (const QString &c : *columns) {
            Token col;
            col.kind = Token::Ident;
            col.text = c;
            add(col);
        }
    }

    // The tables of a FROM list at depth d, in order; nothing when it cannot be read.
    std::optional<std::vector<Source>> fromList(size_t k, int d)
    {
        std::vector<Source> out;
        while (k < _t.size() && _depth[k] >= d) {
            if (_depth[k] == d && (isClause(_t[k]) || _t[k].isPunct(";") || _t[k].isPunct(")")))
                break;
            Source src;
            if (_t[k].isPunct("(")) {
                const int inner = _depth[k] + 1;
                ++k;
                while (k < _t.size() && _depth[k] >= inner)
                    ++k;
                ++k; // the closing parenthesis
            } else {
                while (k < _t.size() && (_t[k].kind == Token::Ident || _t[k].kind == Token::Word)) {
                    src.name.push_back(_t[k++]);
                    if (k < _t.size() && _t[k].isPunct("."))
                        ++k;
                    else
                        break;
                }
                if (src.name.empty() || src.name.size() > 3)
                    return std::nullopt;
                QStringList parts;
                for (const Token &p : src.name)
                    parts << foldIdentifier(p.text);
                src.relation = parts.join(QLatin1Char('.'));
                src.alias = parts.last();
            }
            if (k < _t.size() && _t[k].isWord("AS"))
                ++k;
            if (k < _t.size() && isNamePart(_t[k]) && !isJoinWord(_t[k]) && !isClause(_t[k]) &&
                !_t[k].isWord("ON") && !_t[k].isWord("USING")) {
                src.alias = foldIdentifier(_t[k++].text);
                src.aliased = true;
            }
            if (src.alias.isEmpty())
                return std::nullopt;
            out.push_back(std::move(src));
            // The join condition, up to the next table.
            while (k < _t.size() && _depth[k] >= d) {
                if (_depth[k] == d && (isClause(_t[k]) || _t[k].isPunct(";") || _t[k].isPunct(")")))
                    break;
                if (_depth[k] == d && (_t[k].isPunct(",") || _t[k].isWord("JOIN"))) {
                    ++k;
                    break;
                }
                ++k;
            }
        }
        if (out.empty())
            return std::nullopt;
        return out;
    }

    Tokens &_t;
    const SQLTranslator::ColumnResolver &_resolve;
    std::vector<int> _depth;
};

} // namespace

void expandStars(Tokens &statement, const SQLTranslator::ColumnResolver &resolve)
{
    StarExpander(statement, resolve).run();
}

} // namespace dbclient::detail
