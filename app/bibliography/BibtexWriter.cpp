/*
 * Builds BibTeX text by appending one block per entry to a single string. For each entry the type
 * is settled first, because it decides which mandatory and optional fields are asked for; the
 * values are then read by key and written as lines. Each line ends in a comma and a line end, and
 * the closing step relies on that.
 */
#include "BibtexWriter.h"

#include <document/model/Bibliography.h>
#include <persistence/foundation/FBStringLatexExtension.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace quillary {

namespace {

// The entry's string value for the key; empty for nil or a value of another kind.
QString stringValue(const core::Id &entry, const QString &key)
{
    const core::Ref<core::String> value = core::cast<core::String>(entry->valueForKey(key));
    return value ? value->string() : QString();
}

void appendField(QString &out, const QString &name, const QString &value)
{
    out += QLatin1String("  ") + name + QLatin1String(" = {") + value + QLatin1String("},\n");
}

} // namespace

QString bibtexStringForEntries(const core::Ref<core::Array> &entries)
{
    using tessaline::Bibliography;
    QString out;
    qsizetype number = 0;
    for (const core::Id &entry : *entries) {
        ++number;
        const core::Ref<core::Number> inputType =
            core::cast<core::Number>(entry->valueForKey(QStringLiteral("inputType")));
        // As the entry reads it: no type is an article, one outside the table a misc.
        core::Ref<core::String> denotation =
            Bibliography::inputTypeAtIndex(inputType ? qsizetype(inputType->longLongValue()) : 0);
        // A null denotation has to be replaced here, since the header line and both field lists
        // below use its string.
        if (!denotation)
            denotation = Bibliography::inputTypeAtIndex(
                Bibliography::indexForInputType(QStringLiteral("misc")));
        QString key = stringValue(entry, QStringLiteral("identifier"));
        // The number counts every entry, with or without an identifier: identifiers "a", none, "b"
        // give the keys "a", "2", "b".
        if (key.isEmpty())
            key = QString::number(number);
        out += u'@' + denotation->string() + u'{' + key + QLatin1String(",\n");
        const core::Ref<core::Array> mandatory =
            Bibliography::mandatoryFieldsForInputType(denotation->string());
        for (const core::Id &field : *mandatory) {
            const QString name = core::cast<core::String>(field)->string();
            const QString value = stringValue(entry, name);
            // An empty value skips the escaping but still gets its line, "name = {},".
            appendField(out, name, value.isEmpty() ? value : keelstone::latexRepresentation(value));
        }
        const core::Ref<core::Array> optional =
            Bibliography::optionalFieldsForInputType(denotation->string());
        for (const core::Id &field : *optional) {
            const QString name = core::cast<core::String>(field)->string();
            const QString value = stringValue(entry, name);
            if (!value.isEmpty())
                appendField(out, name, keelstone::latexRepresentation(value));
        }
        // Keywords and annotation go out as stored.
        for (const QString &name : {QStringLiteral("keywords"), QStringLiteral("annote")}) {
            const QString value = stringValue(entry, name);
            if (!value.isEmpty())
                appendField(out, name, value);
        }
        // Removes the comma and line end left by the last field or, when no field was written, by
        // the key line, so the closing brace follows without a trailing comma.
        out.chop(2);
        out += QLatin1String("\n}\n");
    }
    return out;
}

} // namespace quillary
