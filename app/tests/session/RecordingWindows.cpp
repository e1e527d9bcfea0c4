/*
 * Gives the recording window the init methods and messages the session calls by selector. The
 * inits go through setUp, which records the event, adds the window to the list of those made and
 * builds a plain window. The remaining methods only append an event to the shared list, which the
 * tests compare in order.
 */
#include "RecordingWindows.h"

namespace sessiontest {

CORE_DEFINE_CLASS(RecordingWindow, quillary::WindowController, "QuillaryTestRecordingWindow")
{
    c.method("init", [](RecordingWindow &o) {
        return o.setUp(QStringLiteral("init")) ? core::Id(&o) : core::Id();
    });
    c.method("initWithGlobalID:", [](RecordingWindow &o, const core::Id &id) {
        // Kept so that the window can later recognise its own object; a nil ID matches nothing.
        o._globalID = id;
        return o.setUp(QStringLiteral("initWithGlobalID: ") + described(id)) ? core::Id(&o)
                                                                             : core::Id();
    });
    c.method("initWithPath:", [](RecordingWindow &o, const QString &path) {
        o.path = path;
        return o.setUp(QStringLiteral("initWithPath: ") + path) ? core::Id(&o) : core::Id();
    });
    c.method("addFiles:", [](RecordingWindow &, const core::Id &paths) {
        RecordingWindow::events() << QStringLiteral("addFiles: ") + joined(paths);
    });
    c.method("addObjectIDs:", [](RecordingWindow &, const core::Id &ids) {
        RecordingWindow::events() << QStringLiteral("addObjectIDs: ") + joined(ids);
    });
    c.method("completeLinkCreationForTargetWithGlobalID:",
             [](RecordingWindow &, const core::Id &id) {
                 RecordingWindow::events() << QStringLiteral("completeLink ") + described(id);
             });
}

} // namespace sessiontest
