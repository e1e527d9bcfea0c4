#include "FBQualifier.h"

#include "FBAndQualifier.h"
#include "FBKeyComparisonQualifier.h"
#include "FBKeyIsNotNullQualifier.h"
#include "FBKeyIsNullQualifier.h"
#include "FBKeyValueQualifier.h"
#include "FBOrQualifier.h"
#include "NSStringQualifierExtension.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>

#include <platform/core/runtime/Exception.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace keelstone {

namespace {

// Reads a qualifier text in one pass over it: the bracket depth before every position, the
// partner of every "(" and the connectives at each depth are known up front, so finding a
// split costs a look-up, no side is copied before it is a single term, and a chain of one
// connective is collected in a loop rather than nested once per member.
class QualifierTextReader
{
public:
    QualifierTextReader(const QString &text, const FBEntity &entity)
        : _text(text), _entity(entity), _depth(size_t(text.size()) + 1, 0),
          _partner(size_t(text.size()), -1)
    {
        std::vector<qsizetype> open;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            _depth[size_t(i) + 1] = _depth[size_t(i)] + (c == u'(') - (c == u')');
            if (c == u'(') {
                open.push_back(i);
            } else if (c == u')' && !open.empty()) {
                _partner[size_t(open.back())] = i;
                open.pop_back();
            }
        }
        for (qsizetype at = text.indexOf(And); at >= 0; at = text.indexOf(And, at + 1))
            _ands[_depth[size_t(at)]].push_back(at);
        for (qsizetype at = text.indexOf(Or); at >= 0; at = text.indexOf(Or, at + 1))
            _ors[_depth[size_t(at)]].push_back(at);
    }

    core::Ref<FBQualifier> read(qsizetype from, qsizetype to)
    {
        clean(from, to);
        return blank(from, to) ? core::Ref<FBQualifier>() : readCleaned(from, to);
    }

private:
    // Spaces around, then each pair of brackets that belong together around the rest.
    void clean(qsizetype &from, qsizetype &to) const
    {
        while (from < to && _text.at(from) == u' ')
            ++from;
        while (to > from && _text.at(to - 1) == u' ')
            --to;
        while (to - from >= 2 && _text.at(from) == u'(' && _partner[size_t(from)] == to - 1) {
            ++from;
            --to;
        }
    }

    // Nothing but spaces: no condition.
    [[nodiscard]] bool blank(qsizetype from, qsizetype to) const
    {
        while (from < to && _text.at(from) == u' ')
            ++from;
        return from == to;
    }

    core::Ref<FBQualifier> readCleaned(qsizetype from, qsizetype to)
    {
        bool split = false;
        core::Ref<FBQualifier> q = chain<FBAndQualifier>(_ands, And.size(), from, to, &split);
        if (!split)
            q = chain<FBOrQualifier>(_ors, Or.size(), from, to, &split);
        return split ? q : term(_text.mid(from, to - from));
    }

    // The first occurrence of the connective with a balanced side on the left and on the
    // right: one at the depth of both ends (the connective itself holds no bracket).
    using Occurrences = std::unordered_map<int, std::vector<qsizetype>>;
    [[nodiscard]] qsizetype firstSplit(const Occurrences &occurrences, qsizetype length,
                                       qsizetype from, qsizetype to) const
    {
        const int depth = _depth[size_t(from)];
        if (_depth[size_t(to)] != depth)
            return -1;
        const auto level = occurrences.find(depth);
        if (level == occurrences.end())
            return -1;
        const auto it = std::lower_bound(level->second.begin(), level->second.end(), from);
        return it != level->second.end() && *it + length <= to ? *it : -1;
    }

    // Splitting at the first such connective and reading the right side again splits it at
    // its own first one: the members of the chain, in order, as one compound (nested
    // compounds of the same kind are spread into it as they are).
    template <class Compound>
    core::Ref<FBQualifier> chain(const Occurrences &occurrences, qsizetype length, qsizetype from,
                                 qsizetype to, bool *split)
    {
        qsizetype at = firstSplit(occurrences, length, from, to);
        *split = at >= 0;
        if (!*split)
            return {};
        std::vector<core::Ref<FBQualifier>> members;
        for (;;) {
            members.push_back(read(from, at));
            from = at + length;
            clean(from, to);
            if (blank(from, to))
                break;
            // AND is tried before OR on every side.
            const bool andFirst =
                &occurrences == &_ors && firstSplit(_ands, And.size(), from, to) >= 0;
            at = andFirst ? -1 : firstSplit(occurrences, length, from, to);
            if (at < 0) {
                members.push_back(readCleaned(from, to));
                break;
            }
        }
        return Compound::qualifierWithQualifierArray(members);
    }

    core::Ref<FBQualifier> term(const QString &t) const
    {
        QString left;
        QString right;
        const core::Selector op = operatorSelectorForLeftRight(t, &left, &right);
        if (!op.isNull()) {
            const core::Ref<FBAttribute> attribute = _entity.findAttributeNamed(left, true);
            if (!attribute)
                core::Exception::raise(
                    core::InternalInconsistencyException,
                    QStringLiteral("%1 is no valid key of %2").arg(left, _entity.name()));
            if (const core::Id value = valueForAttribute(right, *attribute))
                return FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(left, op, value);
            return FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(left, op,
                                                                                          right);
        }
        const QString upper = t.toUpper();
        qsizetype at = upper.indexOf(QLatin1String(" IS NULL"));
        if (at >= 0)
            return FBKeyIsNullQualifier::qualifierWithKey(t.left(at));
        at = upper.indexOf(QLatin1String(" IS NOT NULL"));
        if (at >= 0)
            return FBKeyIsNotNullQualifier::qualifierWithKey(t.left(at));
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("Syntax Error"));
    }

    static inline const QString And = QStringLiteral(" AND ");
    static inline const QString Or = QStringLiteral(" OR ");

    const QString &_text;
    const FBEntity &_entity;
    std::vector<int> _depth;         // bracket depth before each position
    std::vector<qsizetype> _partner; // the ")" that closes the "(" at a position
    Occurrences _ands, _ors;         // by the depth they stand at
};

} // namespace

core::Ref<FBQualifier> FBQualifier::qualifierWithQualifierStringEntity(const QString &text,
                                                                       const FBEntity &entity)
{
    return QualifierTextReader(text, entity).read(0, text.size());
}

} // namespace keelstone
