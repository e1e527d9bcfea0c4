/*
 * Passes a job tool's calls on to the controller of the job window and turns images into TIFF
 * data. The controller is held by a plain pointer that invalidate() clears, so each forwarding
 * method tests it before use. Texts arrive as objects of whatever class and are made into strings
 * by gateText before they are forwarded.
 */
#include "ProcessGate.h"

#include "SubprocessController.h"

#include <persistence/messaging/ProcessGateImage.h>

#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace quillary {

CORE_DEFINE_CLASS(ProcessGate, core::Object, "ProcessGate")
{
    c.method("userInfo", &ProcessGate::userInfo);
    c.method("printString:", &ProcessGate::printString);
    c.method("printLocalizedString:", &ProcessGate::printLocalizedString);
    c.method("printLocalizedString:argument:", &ProcessGate::printLocalizedStringArgument);
    c.method("TIFFRepresentationForImage:", &ProcessGate::TIFFRepresentationForImage);
}

namespace {

// A text from the tool: a string as it stands, anything else by its description.
QString gateText(const core::Id &value)
{
    if (auto string = core::cast<core::String>(value))
        return string->string();
    // nil becomes a null string, so printing it adds no characters to the log.
    return value ? value->description() : QString();
}

} // namespace

ProcessGate::ProcessGate(SubprocessController *subprocessController)
    : _subprocessController(subprocessController)
{
}

core::Id ProcessGate::userInfo()
{
    return _subprocessController ? core::Id(_subprocessController->userInfo()) : core::Id();
}

void ProcessGate::printString(const core::Id &text)
{
    if (_subprocessController)
        _subprocessController->printString(gateText(text));
}

void ProcessGate::printLocalizedString(const core::Id &key)
{
    if (_subprocessController)
        _subprocessController->printLocalizedString(gateText(key));
}

void ProcessGate::printLocalizedStringArgument(const core::Id &key, const core::Id &argument)
{
    // Only the key is turned into text; the argument stays an object, for the controller's format
    // to place.
    if (_subprocessController)
        _subprocessController->printLocalizedStringArgument(gateText(key), argument);
}

core::Ref<core::Data> ProcessGate::TIFFRepresentationForImage(const core::Id &image)
{
    const auto copy = core::cast<keelstone::ProcessGateImage>(image);
    // An object of another class fails the cast and ends up like an image without data: no
    // picture.
    const core::Ref<ui::Image> picture =
        copy && copy->imageData() ? ui::Image::initWithData(copy->imageData()) : nullptr;
    core::Ref<core::Data> tiff = picture ? picture->TIFFRepresentation() : nullptr;
    // The caller gets a data object in every case and tells failure by its length, not by nil.
    return tiff ? tiff : core::make<core::Data>();
}

} // namespace quillary
