// Files opened from the file manager: routed by their extension after the current event.
#include <app/application/AppStrings.h>
#include <app/application/Controller.h>

#include <interfacekit/session/FBConnectionController.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/testing/Harness.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

namespace {

// The delegate with the filter run recorded in place of its job window.
class RecordingController : public quillary::Controller
{
    // Registers the class with the object runtime, paired with the definition below under a
    // test-only name. The inherited message handling stays that of the application's delegate.
    CORE_OBJECT(RecordingController)
public:
    // Replaces the filter run with an append, so an entry in the list proves that routing reached
    // this method and with which path.
    void typerunWithPath(const QString &path) override { typeruns << path; }
    QStringList typeruns;
};
CORE_DEFINE_CLASS(RecordingController, quillary::Controller, "QuillaryTestRecordingController") {}

// A session that records the imports it is asked to start.
class ImportingSession : public panelore::FBConnectionController
{
    CORE_OBJECT(ImportingSession)
public:
    QStringList imports;
};
CORE_DEFINE_CLASS(ImportingSession, panelore::FBConnectionController,
                  "QuillaryTestImportingSession")
{
    // The method is registered under its runtime name, so the delegate's code can reach it by
    // message without knowing this C++ class. The first parameter is the receiving session.
    c.method("inbringerControllerForPath:", [](ImportingSession &o, const QString &path) {
        o.imports << path;
        // A null object is returned, since the test looks only at the recorded path.
        return core::Id();
    });
}

} // namespace

TEST(OpenFile, RoutedByTheExactExtension)
{
    struct Case
    {
        const char *path;
        // The value the open call must return at once, before any work has been done for the file.
        bool taken;
        bool typerun;
        bool import;
    };
    // A taken file goes to exactly one place: .qypkg to the import, .tex to the filter run. The
    // comparison is case-sensitive, so /tmp/a.TEX is refused although /tmp/a.tex is taken.
    const Case cases[] = {
        {"/tmp/a.qypkg", true, false, true}, {"/tmp/a.tex", true, true, false},
        {"/tmp/a.TEX", false, false, false}, {"/tmp/a.bib", false, false, false},
        {"/tmp/a", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        auto controller = core::make<RecordingController>();
        ui::testing::AlertScript alerts;
        // With no session active, the import is expected to end in the connection alert. The
        // script has to hold the answer before the run loop is drained, because the alert comes up
        // in there.
        if (c.import)
            alerts.expect(core::InstallPaths::processName(),
                          quillary::localizedString(QStringLiteral("ConnectionRequired")),
                          ui::AlertDefaultReturn);
        EXPECT_EQ(controller->applicationOpenFile(nullptr, path), c.taken);
        // Nothing before the current event ends.
        EXPECT_TRUE(controller->typeruns.isEmpty());
        EXPECT_TRUE(controller->importPath().isEmpty());
        EXPECT_TRUE(alerts.alerts().empty());
        ui::testing::drainRunLoop();
        EXPECT_EQ(controller->typeruns, c.typerun ? QStringList{path} : QStringList{});
        // After the alert the path is still kept as the pending import, which is what a session
        // activated later picks up.
        EXPECT_EQ(controller->importPath(), c.import ? path : QString());
    }
}

// An import that found no session waits for the first session that becomes active, once.
TEST(OpenFile, PendingImportGoesToTheFirstActivatedSession)
{
    auto controller = core::make<RecordingController>();
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(),
                      quillary::localizedString(QStringLiteral("ConnectionRequired")),
                      ui::AlertDefaultReturn);
        // Called directly, so the alert comes up within this call and the script can end with the
        // block, before any session exists.
        controller->createInbringerControllerForPath(QStringLiteral("/tmp/b.qypkg"));
    }
    auto first = core::make<ImportingSession>();
    auto second = core::make<ImportingSession>();
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    const QString activated = QStringLiteral("ConnectionControllerActivatedNotification");
    // The order of the two posts decides the outcome: the first session receives /tmp/b.qypkg and
    // the pending path is used up, so the second finds nothing to import.
    center->postNotificationNameObject(activated, first);
    center->postNotificationNameObject(activated, second);
    EXPECT_EQ(first->imports, QStringList{QStringLiteral("/tmp/b.qypkg")});
    EXPECT_TRUE(second->imports.isEmpty());
}
