// Statements on rows (SELECT, INSERT, UPDATE, DELETE, VALUES), transactions, and the
// expressions all statements share.
#include "SQLTranslator_p.h"

#include <QRegularExpression>

namespace dbclient::detail {

namespace {

// Output pieces of the expression renderer; Kind tells what the rewrites may group.
struct Out
{
    // The rewrites treat a Literal or a Group as one complete operand, let Name pieces chain
    // through ".", and accept a Keyword only as the function word in front of a bracket.
    enum Kind
    {
        Name,
        Keyword,
        Literal,
        Punct,
        Group
    };
    Kind kind;
    QString text;
    // Whether a blank goes before this piece. join ignores it for the first piece of a range, so a
    // cut-out operand starts without one.
    bool space;
};

QString join(const std::vector<Out> &v, size_t from, size_t to)
{
    QString s;
    for (size_t i = from; i < to; ++i) {
        if (i > from && v[i].space)
            s += QLatin1Char(' ');
        s += v[i].text;
    }
    return s;
}

// The index where the operand ending just before `end` begins (an identifier chain, a
// literal, or a bracketed group with an optional function word before it).
std::optional<size_t> operandStart(const std::vector<Out> &v, size_t end)
{
    if (end == 0)
        return std::nullopt;
    size_t j = end - 1;
    if (v[j].kind == Out::Punct && v[j].text == QLatin1String(")")) {
        // Going backwards, ")" opens a level and "(" closes it. For UPPER(("A")) the scan passes
        // the inner pair and stops at the outer "(", where the count is back to 0.
        int depth = 0;
        // The test comes before the decrement, so the unsigned index runs from j down to 0 without
        // wrapping.
        for (size_t k = j + 1; k-- > 0;) {
            if (v[k].kind == Out::Punct && v[k].text == QLatin1String(")"))
                ++depth;
            else if (v[k].kind == Out::Punct && v[k].text == QLatin1String("(")) {
                if (--depth == 0) {
                    // A keyword before a bracket joins the operand only if it is one of these
                    // functions. In AND ("A") CONTAINS 'x' the operand must start at the bracket,
                    // or AND would be pulled into strpos.
                    static const QSet<QString> functions = {
                        QStringLiteral("UPPER"), QStringLiteral("LOWER"),
                        QStringLiteral("COALESCE"), QStringLiteral("TRIM"),
                        QStringLiteral("SUBSTRING")};
                    if (k > 0 && v[k - 1].kind == Out::Keyword && functions.contains(v[k - 1].text))
                        return k - 1;
                    return k;
                }
            }
        }
        return std::nullopt;
    }
    if (v[j].kind == Out::Literal || v[j].kind == Out::Group)
        return j;
    if (v[j].kind != Out::Name)
        return std::nullopt;
    // Each turn steps over a "." and the name before it: for "S"."T"."C" ending at index 4, j goes
    // to 2 and then to 0.
    while (j >= 2 && v[j - 1].kind == Out::Punct && v[j - 1].text == QLatin1String(".") &&
           v[j - 2].kind == Out::Name)
        j -= 2;
    return j;
}

// The index just past the operand that begins at `start`.
std::optional<size_t> operandEnd(const std::vector<Out> &v, size_t start)
{
    if (start >= v.size())
        return std::nullopt;
    size_t j = start;
    // Any keyword directly before "(" is accepted here, unlike in operandStart: the operand begins
    // at this word, so there is no preceding operator to keep apart from it.
    if (v[j].kind == Out::Keyword && j + 1 < v.size() && v[j + 1].kind == Out::Punct &&
        v[j + 1].text == QLatin1String("("))
        ++j;
    if (v[j].kind == Out::Punct && v[j].text == QLatin1String("(")) {
        int depth = 0;
        for (size_t k = j; k < v.size(); ++k) {
            if (v[k].kind == Out::Punct && v[k].text == QLatin1String("("))
                ++depth;
            else if (v[k].kind == Out::Punct && v[k].text == QLatin1String(")") && --depth == 0)
                return k + 1;
        }
        return std::nullopt;
    }
    if (v[j].kind == Out::Literal || v[j].kind == Out::Group)
        return j + 1;
    if (v[j].kind != Out::Name)
        return std::nullopt;
    while (j + 2 < v.size() && v[j + 1].kind == Out::Punct && v[j + 1].text == QLatin1String(".") &&
           v[j + 2].kind == Out::Name)
        j += 2;
    return j + 1;
}

// contains -> strpos; like gets an empty escape (the server's default escape is "\").
core::Result<std::vector<Out>> rewriteOperators(std::vector<Out> v)
{
    // The vector shrinks and grows inside the loop, so its size is read again on each turn and
    // saved positions hold only until the next erase or insert.
    for (size_t k = 0; k < v.size(); ++k) {
        if (v[k].kind != Out::Keyword)
            continue;
        if (v[k].text == QLatin1String("CONTAINS")) {
            auto s = operandStart(v, k);
            auto e = operandEnd(v, k + 1);
            if (!s || !e)
                return core::fail(QStringLiteral("Invalid operands of contains"));
            // strpos counts from 1 and gives 0 when nothing is found, so "A" CONTAINS 'x' becomes
            // (strpos("A", 'x') > 0). Both operands go through one arg call, so a "%2" inside the
            // first one is not taken for a placeholder.
            QString text =
                QStringLiteral("(strpos(%1, %2) > 0)").arg(join(v, *s, k), join(v, k + 1, *e));
            bool space = v[*s].space;
            v.erase(v.begin() + qsizetype(*s), v.begin() + qsizetype(*e));
            v.insert(v.begin() + qsizetype(*s), Out{Out::Group, text, space});
            // The pieces from *s up to *e are now one Group at *s. Going back there makes the loop
            // continue with the piece right after it; keeping the old k could skip a later
            // operator.
            k = *s;
        } else if (v[k].text == QLatin1String("LIKE")) {
            auto e = operandEnd(v, k + 1);
            if (!e)
                return core::fail(QStringLiteral("Invalid operands of like"));
            // An ESCAPE written in the statement is kept; adding a second one would make the
            // expression invalid.
            if (*e < v.size() && v[*e].kind == Out::Keyword &&
                v[*e].text == QLatin1String("ESCAPE"))
                continue;
            // Both inserts use the same position, so the one made last ends up in front: LIKE 'a%'
            // becomes LIKE 'a%' ESCAPE ''.
            v.insert(v.begin() + qsizetype(*e), Out{Out::Literal, QStringLiteral("''"), true});
            v.insert(v.begin() + qsizetype(*e), Out{Out::Keyword, QStringLiteral("ESCAPE"), true});
        }
    }
    return v;
}

} // namespace

// Turns the tokens from `from` up to, but not including, `to` into SQL text. Each token becomes an
// output piece, rewriteOperators then changes the finished list, and join puts it together. The
// first bad identifier, interval or operand ends the call with its error.
core::Result<QString> Renderer::render(size_t from, size_t to)
{
    std::vector<Out> out;
    // Together with fromDepth this marks a FROM list being read. Only there does a comma announce
    // a table name, so FROM "A", DATE reads DATE as a name, while a comma in a select list has no
    // such effect.
    bool inFrom = false;
    int depth = 0;
    int fromDepth = -1;
    for (size_t i = from; i < to; ++i) {
        const Token &t = _t[i];
        const Token *prev = i > from ? &_t[i - 1] : nullptr;
        const Token *next = i + 1 < to ? &_t[i + 1] : nullptr;
        switch (t.kind) {
        case Token::Ident: {
            auto id = checkedIdentifier(t.text);
            if (!id)
                return core::fail(id.error());
            out.push_back({Out::Name, id.value(), t.space});
            break;
        }
        case Token::String:
            out.push_back({Out::Literal, renderString(t.text), t.space});
            break;
        // The cast is part of the literal's text, so the operator rewrites move value and cast
        // together.
        case Token::Hex:
            out.push_back({Out::Literal, QStringLiteral("'\\x%1'::bytea").arg(t.text), t.space});
            break;
        case Token::Number:
            out.push_back({Out::Literal, t.text, t.space});
            break;
        case Token::Punct:
            if (t.text == QLatin1String("("))
                ++depth;
            else if (t.text == QLatin1String(")")) {
                // Tested before depth goes down: in (SELECT X FROM T) the FROM was seen at depth
                // 1, and depth is still 1 when its closing bracket arrives.
                if (inFrom && depth == fromDepth)
                    inFrom = false;
                --depth;
            }
            out.push_back({Out::Punct, t.text, t.space});
            break;
        case Token::Word: {
            const QString up = t.upper();
            // A keyword's spelling counts as a name next to a ".", after a token that introduces a
            // name, or after a comma in the FROM list. T.DATE therefore goes through
            // checkedIdentifier and is not read as the start of a date literal.
            bool nameHere = (prev && prev->isPunct(".")) || (next && next->isPunct(".")) ||
                            (prev && introducesName(*prev)) ||
                            (inFrom && depth == fromDepth && prev && prev->isPunct(","));
            if (nameHere || !keywords().contains(up)) {
                auto id = checkedIdentifier(t.text);
                if (!id)
                    return core::fail(id.error());
                out.push_back({Out::Name, id.value(), t.space});
                break;
            }
            if (up == QLatin1String("FROM")) {
                inFrom = true;
                fromDepth = depth;
            } else if (inFrom && depth == fromDepth &&
                       (up == QLatin1String("WHERE") || up == QLatin1String("ORDER") ||
                        up == QLatin1String("GROUP") || up == QLatin1String("HAVING") ||
                        up == QLatin1String("UNION"))) {
                inFrom = false;
            }
            // The server knows UNKNOWN only in IS UNKNOWN and IS NOT UNKNOWN. Elsewhere the word
            // stands for a null value and is written as NULL.
            if (up == QLatin1String("UNKNOWN")) {
                bool afterIs =
                    prev && (prev->isWord("IS") ||
                             (prev->isWord("NOT") && i >= from + 2 && _t[i - 2].isWord("IS")));
                out.push_back({Out::Keyword, afterIs ? up : QStringLiteral("NULL"), t.space});
                break;
            }
            // The server ignores a zone inside a plain TIMESTAMP literal, so text ending in an
            // offset such as +02:00 needs TIMESTAMPTZ. The pattern asks for a sign and a colon, so
            // the hyphens of a date alone do not match.
            if (up == QLatin1String("TIMESTAMP") && next && next->kind == Token::String) {
                static const QRegularExpression zone(QStringLiteral("[+-]\\d\\d:\\d\\d\\s*$"));
                const bool withZone = zone.match(next->text).hasMatch();
                out.push_back(
                    {Out::Literal,
                     (withZone ? QStringLiteral("TIMESTAMPTZ ") : QStringLiteral("TIMESTAMP ")) +
                         renderString(next->text),
                     t.space});
                ++i;
                break;
            }
            // Without a string after it, DATE or TIME falls through and is written as an ordinary
            // keyword.
            if ((up == QLatin1String("DATE") || up == QLatin1String("TIME")) && next &&
                next->kind == Token::String) {
                out.push_back(
                    {Out::Literal, up + QLatin1Char(' ') + renderString(next->text), t.space});
                ++i;
                break;
            }
            if (up == QLatin1String("INTERVAL")) {
                auto lit = interval(i, to);
                if (!lit)
                    return core::fail(lit.error());
                out.push_back({Out::Group, lit.value(), t.space});
                // _intervalEnd is the index just past the literal; the loop's own ++i then lands
                // on it.
                i = _intervalEnd - 1;
                break;
            }
            out.push_back({Out::Keyword, up, t.space});
            break;
        }
        }
    }
    // Runs after all tokens are converted, because an operator needs the complete operand on its
    // right as well as the one on its left.
    auto rewritten = rewriteOperators(std::move(out));
    if (!rewritten)
        return core::fail(rewritten.error());
    return join(rewritten.value(), 0, rewritten.value().size());
}

// INTERVAL [-|+] 'text' field[(n)] [TO field[(p)]]
core::Result<QString> Renderer::interval(size_t i, size_t to)
{
    size_t j = i + 1;
    bool negative = false;
    if (j < to && (_t[j].isPunct("-") || _t[j].isPunct("+"))) {
        negative = _t[j].isPunct("-");
        ++j;
    }
    if (j >= to || _t[j].kind != Token::String)
        return core::fail(QStringLiteral("Invalid INTERVAL literal"));
    QString text = renderString(_t[j].text);
    ++j;
    static const QSet<QString> fields = {QStringLiteral("YEAR"),   QStringLiteral("MONTH"),
                                         QStringLiteral("DAY"),    QStringLiteral("HOUR"),
                                         QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
    // Reads one field and moves j past it. DAY(4) TO SECOND(3) gives DAY TO SECOND(3): the first
    // precision is checked and dropped, the second kept. A leading SECOND(2) keeps its number,
    // which is a fraction precision too.
    auto field = [&](bool leading) -> core::Result<QString> {
        if (j >= to || _t[j].kind != Token::Word || !fields.contains(_t[j].upper()))
            return core::fail(QStringLiteral("Invalid INTERVAL qualifier"));
        QString f = _t[j].upper();
        ++j;
        if (j < to && _t[j].isPunct("(")) {
            if (j + 2 >= to || _t[j + 1].kind != Token::Number || !_t[j + 2].isPunct(")"))
                return core::fail(QStringLiteral("Invalid INTERVAL qualifier"));
            // The server takes no leading field precision; the fraction digits stay.
            if (!leading || f == QLatin1String("SECOND"))
                f += QLatin1Char('(') + _t[j + 1].text + QLatin1Char(')');
            j += 3;
        }
        return f;
    };
    auto first = field(true);
    if (!first)
        return core::fail(first.error());
    QString qualifier = first.value();
    if (j < to && _t[j].isWord("TO")) {
        ++j;
        auto last = field(false);
        if (!last)
            return core::fail(last.error());
        qualifier += QStringLiteral(" TO ") + last.value();
    }
    _intervalEnd = j;
    QString lit = QStringLiteral("INTERVAL ") + text + QLatin1Char(' ') + qualifier;
    // The sign stands outside the quoted text, so INTERVAL -'3' DAY becomes (- INTERVAL '3' DAY).
    // The brackets keep the minus with its literal inside a larger expression.
    return negative ? QStringLiteral("(- ") + lit + QLatin1Char(')') : lit;
}

// Passes a statement on with no change but the renderer's, starting at token `from`. The ddl flag
// goes into the step as given.
core::Result<void> StatementTranslator::generic(bool ddl, size_t from)
{
    Renderer r(_t);
    auto text = r.render(from, _t.size());
    if (!text)
        return core::fail(text.error());
    add(sqlStep(text.value(), ddl));
    return {};
}

// Expects the cursor on the first word of the statement. COMMIT gives a commit step and any other
// word a rollback, with an optional WORK after it and nothing more.
core::Result<void> StatementTranslator::endTransaction()
{
    Cursor &c = _c;
    const Token *first = c.peek();
    SQLStep s;
    s.kind = first->isWord("COMMIT") ? SQLStep::Kind::Commit : SQLStep::Kind::Rollback;
    c.i = 1;
    c.word("WORK");
    if (!c.atEnd())
        return fail();
    add(s);
    return {};
}

// SET TRANSACTION: the mode the connection applies at the next BEGIN.
core::Result<void> StatementTranslator::setTransaction()
{
    Cursor &c = _c;
    SQLStep s;
    s.kind = SQLStep::Kind::SetTransaction;
    // At least one mode is required. When modes contradict each other the later one wins: READ
    // ONLY, READ WRITE leaves readOnly false.
    do {
        if (c.words({"ISOLATION", "LEVEL"})) {
            // The step has a single flag for the level, so the four other level names all end as
            // false.
            if (c.word("SERIALIZABLE"))
                s.serializable = true;
            else if (c.words({"READ", "COMMITTED"}) || c.words({"READ", "UNCOMMITTED"}) ||
                     c.words({"REPEATABLE", "READ"}) || c.word("VERSIONED"))
                s.serializable = false;
            else
                return fail();
        } else if (c.words({"READ", "ONLY"})) {
            s.readOnly = true;
        } else if (c.words({"READ", "WRITE"})) {
            s.readOnly = false;
        } else if (c.word("LOCKING")) {
            // PESSIMISTIC asks for serializable. OPTIMISTIC and DEFERRED leave the flag alone, so
            // a level set earlier in the list stays in force.
            if (c.word("PESSIMISTIC"))
                s.serializable = true;
            else if (!c.word("OPTIMISTIC") && !c.word("DEFERRED"))
                return fail();
        } else {
            return fail();
        }
    } while (c.punct(","));
    if (!c.atEnd())
        return fail();
    add(s);
    return {};
}

} // namespace dbclient::detail
