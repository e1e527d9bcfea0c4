/*
 * Writes image data to a text archive and reads it back. Both directions use the one name "data"
 * and must keep to it, since a value stored under another name would not be found on reading.
 */
#include "ProcessGateImage.h"

#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBUnarchiver.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>

namespace keelstone {

CORE_DEFINE_CLASS(ProcessGateImage, core::Object, "ProcessGateImage")
{
    c.conformsTo("FBArchiving");
}

ProcessGateImage::ProcessGateImage(core::Ref<core::Data> data) : _data(std::move(data)) {}

void ProcessGateImage::encodeWithFBArchiver(FBArchiver &archiver) const
{
    archiver.encodeDataWithName(_data, QStringLiteral("data"));
}

core::Id ProcessGateImage::initWithFBUnarchiver(FBUnarchiver &unarchiver)
{
    _data = unarchiver.decodeDataWithName(QStringLiteral("data"));
    return core::Id(this);
}

} // namespace keelstone
