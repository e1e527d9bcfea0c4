/*
 * Writes a function applied to its arguments as MathML. Each argument writes its own text, and the
 * carrier wraps the result in an apply element named after the function.
 */
#include "FunctionCarrier.h"

#include "Function.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>

namespace tessaline {

CORE_DEFINE_CLASS(FunctionCarrier, core::Object, "FunctionCarrier")
{
    c.method("mathml", &FunctionCarrier::mathml);
}

FunctionCarrier::FunctionCarrier(core::Ref<Function> function, core::Ref<core::Array> arguments)
    : _function(std::move(function)), _arguments(std::move(arguments))
{
}

FunctionCarrier::~FunctionCarrier() = default;

namespace {

QString mathmlOf(const core::Id &argument)
{
    // Arguments are held as plain objects, so the writing interface is found at run time. A nil
    // argument fails the cast too and raises the same exception.
    auto *writer = dynamic_cast<MathMLWriting *>(argument.get());
    if (!writer)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("the function argument %1 writes no MathML")
                                   .arg(core::describe(argument)));
    return writer->mathml();
}

} // namespace

QString FunctionCarrier::mathml()
{
    QString argumentText;
    // One argument is written bare. Several become a product, and none, or a nil array, an empty
    // product.
    if (_arguments && _arguments->count() == 1) {
        argumentText = mathmlOf(_arguments->objectAtIndex(0));
    } else {
        QString product;
        if (_arguments)
            for (const core::Id &argument : *_arguments)
                product += mathmlOf(argument);
        argumentText = QStringLiteral("<apply><times/>%1</apply>").arg(product);
    }
    // With the MathML name "sin" and arguments writing X and Y, this gives
    // <apply><sin/><apply><times/>XY</apply></apply>. The function must be set, while the
    // arguments may be nil.
    return QStringLiteral("<apply><%1/>%2</apply>").arg(_function->mathml(), argumentText);
}

} // namespace tessaline
