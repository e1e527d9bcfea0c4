// The formatters of interface files: the "formatter" property of a widget is made into a
// formatter and set on the object made from it.
#include "FormatterAdoption_p.h"

#include "DateFormatter.h"
#include "NumberFormatter.h"

#include <platform/ui/app/NibLoading.h>

#include <platform/core/runtime/Argument.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Selector.h>

#include <span>

namespace ui {

core::Ref<Formatter> detail::formatterOfInterfaceFile(const QString &description,
                                                      const NibLoader &loader)
{
    if (description.isEmpty())
        return nullptr;
    // Only the first colon separates, so the format may hold colons itself: "date:%H:%M" gives the
    // kind "date" and the format "%H:%M". Without a colon the index is -1 and left() returns the
    // whole text, so a bare "date" would match the kind; the colon > 0 tests below keep it out.
    const qsizetype colon = description.indexOf(QLatin1Char(':'));
    const QString kind = description.left(colon);
    const QString format = description.mid(colon + 1);
    if (colon > 0 && kind == QLatin1String("number")) {
        auto formatter = core::make<NumberFormatter>();
        formatter->setFormat(format);
        return formatter;
    }
    if (colon > 0 && kind == QLatin1String("date"))
        return DateFormatter::initWithDateFormatAllowNaturalLanguage(format, false);
    core::Exception::raise(
        core::InternalInconsistencyException,
        QStringLiteral("Interface file %1: no formatter \"%2\"").arg(loader.name(), description));
}

namespace {

// Registers the handler from its constructor, which runs while the static object below is
// initialised. The registry must therefore be usable during static initialisation.
struct FormatterProperty
{
    FormatterProperty()
    {
        NibRegistry::registerPropertyHandler(QStringLiteral("formatter"), [](const core::Id &object,
                                                                             const QVariant &value,
                                                                             NibLoader &loader) {
            const core::Selector setter("setFormatter:");
            // Checked before the text is parsed, so an object without the setter is reported by
            // its class name even when its description is empty.
            if (!object->respondsToSelector(setter))
                core::Exception::raise(core::InternalInconsistencyException,
                                       QStringLiteral("Interface file %1: %2 takes no formatter")
                                           .arg(loader.name(), object->className()));
            // A named local, because the span below only points at it and it must live until
            // perform returns. An empty description passes nil to the setter.
            const core::Argument argument(
                detail::formatterOfInterfaceFile(value.toString(), loader));
            object->perform(setter, std::span<const core::Argument>(&argument, 1));
        });
    }
};

const FormatterProperty formatterProperty;

} // namespace

} // namespace ui
