#include "InfoCenter.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(InfoCenter, core::Object, "InfoCenter") {}

InfoCenter *InfoCenter::sharedCenter()
{
    static const core::Ref<InfoCenter> shared = core::make<InfoCenter>();
    return shared.get();
}

} // namespace tessaline
