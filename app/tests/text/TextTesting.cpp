/*
 * Registers the tests' controller class with the names that read and set its edited mark.
 */
#include "TextTesting.h"

namespace texttest {

CORE_DEFINE_CLASS(MarkingController, quillary::BodyController, "QuillaryTestMarkingController")
{
    c.method("isDocumentEdited", &MarkingController::isDocumentEdited);
    c.method("setDocumentEdited:", &MarkingController::setDocumentEdited);
}

} // namespace texttest
