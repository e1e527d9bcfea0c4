/*
 * Turns decoded entries into plain strings, so that tests can compare whole results with literals.
 * One function flattens a single entry and the other applies it to each element of an array,
 * keeping the array's order.
 */
#pragma once

// Entry dictionaries as sorted "key=value" lines, so that a failing comparison reads well.
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QStringList>

inline QString entryLines(const core::Id &entry)
{
    const core::Ref<core::Dictionary> dictionary = core::cast<core::Dictionary>(entry);
    // Anything that is not a dictionary gives a marker text, so the comparison fails readably
    // instead of crashing.
    if (!dictionary)
        return QStringLiteral("<not a dictionary>");
    QStringList lines;
    const core::Ref<core::Array> keys = dictionary->allKeys();
    for (const core::Id &key : *keys) {
        const QString name = core::cast<core::String>(key)->string();
        const core::Id value = dictionary->objectForKey(key);
        // Numbers are tried first and printed as integers: a year stored as the number 1999 gives
        // "year=1999", the same as the string would.
        if (const auto number = core::cast<core::Number>(value))
            lines << name + u'=' + QString::number(number->longLongValue());
        else if (const auto string = core::cast<core::String>(value))
            lines << name + u'=' + string->string();
        else
            lines << name + QStringLiteral("=<other>");
    }
    // Sorting makes the result independent of the order in which the dictionary lists its keys.
    lines.sort();
    return lines.join(u'|');
}

inline QStringList entriesLines(const core::Ref<core::Array> &entries)
{
    QStringList out;
    for (const core::Id &entry : *entries)
        out << entryLines(entry);
    return out;
}
