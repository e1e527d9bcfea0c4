/*
 * Registers a test class and the window named by JobWindow at program start, so initWithNibNamed
 * can find both by string: the registrar's second name must equal the one in CORE_DEFINE_CLASS,
 * which ties window to controller.
 */
#include "JobsTesting.h"

namespace jobstesting {

CORE_DEFINE_CLASS(TestJobController, quillary::SubprocessController, "QuillaryTestJobController") {}

namespace {

const ui::NibRegistrar jobWindow("QuillaryTestJobWindow", "QuillaryTestJobController",
                                 [](ui::NibLoader &loader) {
                                     const core::Ref<ui::Window> window =
                                         quillary::SubprocessController::makeJobWindow(
                                             loader, core::Rect(80, 200, 520, 320), 52);
                                     window->setTitle(QStringLiteral("Job"));
                                 });

} // namespace

} // namespace jobstesting
