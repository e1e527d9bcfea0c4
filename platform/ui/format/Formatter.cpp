/*
 * Supplies the plain behaviour that subclasses override: values show as their descriptions, and
 * any text is accepted as a string object.
 */
#include "Formatter.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace ui {

CORE_DEFINE_CLASS(Formatter, core::Object, "Formatter")
{
    c.alias(QStringLiteral("NSFormatter"));
}

QString Formatter::stringForObjectValue(const core::Id &object) const
{
    return object ? core::textOf(object.get()) : QString();
}

QString Formatter::editingStringForObjectValue(const core::Id &object) const
{
    // The call is virtual, so a subclass that overrides only the shown text changes the edited
    // text too.
    return stringForObjectValue(object);
}

bool Formatter::getObjectValueForStringErrorDescription(core::Id *object, const QString &string,
                                                        QString *) const
{
    if (object)
        *object = core::str(string);
    return true;
}

} // namespace ui
