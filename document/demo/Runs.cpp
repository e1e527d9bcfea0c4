#include "Runs.h"

#include <persistence/model/FBEntity.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Font.h>

namespace documentdemo {

namespace {

QString brief(const core::Id &value)
{
    if (const auto stored = core::cast<keelstone::FBObject>(value))
        return QStringLiteral("%1 %2").arg(stored->entity() ? stored->entity()->name()
                                                            : stored->className(),
                                           core::textOf(stored->primaryKey()));
    if (const auto font = core::cast<ui::Font>(value))
        return QStringLiteral("%1 %2").arg(font->fontName()).arg(font->pointSize());
    if (core::cast<core::Number>(value) || core::cast<core::String>(value))
        return core::textOf(value);
    return value->className();
}

} // namespace

QStringList describeRuns(const core::AttributedString &text)
{
    QStringList lines;
    text.enumerateAttributesInRange(
        core::Range(0, text.length()),
        [&](const core::Ref<core::Dictionary> &attributes, core::Range range, bool *) {
            QString characters = text.string().mid(range.location, range.length);
            characters.replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
            QStringList parts;
            for (const auto &entry : *attributes)
                parts << core::textOf(entry.key) + u'=' + brief(entry.value);
            parts.sort();
            lines << u'"' + characters + QStringLiteral("\" ") + parts.join(QStringLiteral("; "));
        });
    return lines;
}

} // namespace documentdemo
