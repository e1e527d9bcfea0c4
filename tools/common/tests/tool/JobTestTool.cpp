// jobtool_testtool <port>: a job tool on the skeleton whose job its dictionary's "action"
// names: "print" (the three print operations), "raise" (progress, then an exception),
// "return", "login" (the job's editing context: the user it logged in as and the entity and key
// of the object of "objectID"), "image" (the picture of "imageData" rendered by the gate: the
// TIFF's size).
#include <tools/common/JobDictionary.h>
#include <tools/common/JobEditingContext.h>
#include <tools/common/JobMain.h>
#include <tools/common/MainController.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/FBObjectID.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Image.h>

#include <QImage>

namespace {

// What a run prints is the transcript tests compare, so a changed text or line end here changes
// what they must expect.
class TestController final : public jobtool::MainController
{
    CORE_OBJECT(TestController)
public:
    // An action that matches no branch prints nothing and returns normally, so a misspelt one
    // looks like a job without output.
    void runJob() override
    {
        const core::Ref<core::Dictionary> job = userInfo();
        const QString action = jobtool::stringForKey(job, QStringLiteral("action"));
        if (action == QLatin1String("print")) {
            printLocalizedString(QStringLiteral("GeneratingLaTeX"));
            printLocalizedString(QStringLiteral("NoSuchKey"));
            printLocalizedStringArgument(QStringLiteral("FileSaveError"),
                                         core::Id(core::str(QStringLiteral("/out/output.tex"))));
            // Unlike the localized calls, printString adds no line end of its own; the other
            // branches write theirs into the text.
            printString(QStringLiteral("as it stands"));
        } else if (action == QLatin1String("raise")) {
            printLocalizedString(QStringLiteral("GeneratingLaTeX"));
            // Raised after a line of output, so the job fails with progress already in the
            // transcript.
            core::Exception::raise(QStringLiteral("TestJobFailure"),
                                   QStringLiteral("the job failed on purpose"));
        } else if (action == QLatin1String("return")) {
            printString(QStringLiteral("returned\n"));
        } else if (action == QLatin1String("login")) {
            jobtool::JobEditingContext context(job);
            auto id =
                core::cast<keelstone::FBObjectID>(job->objectForKey(QStringLiteral("objectID")));
            core::Ref<keelstone::FBObject> object = context.context().objectForObjectID(id);
            // The user name comes from the channel, not from the job, so the line reflects the
            // connection the context uses. When no object is found, user _SYSTEM gives "_SYSTEM
            // nothing".
            printString(
                context.context().databaseChannel()->username() + u' ' +
                (object ? object->entity()->name() + u' ' + core::describe(object->primaryKey())
                        : QStringLiteral("nothing")) +
                u'\n');
        } else if (action == QLatin1String("image")) {
            auto data = core::cast<core::Data>(job->objectForKey(QStringLiteral("imageData")));
            core::Ref<ui::Image> image = data ? ui::Image::initWithData(data) : nullptr;
            // Missing data and data that yields no image both end here; the raise leaves the
            // method before the null image could be dereferenced.
            if (!image)
                core::Exception::raise(core::InvalidArgumentException,
                                       QStringLiteral("no image to send"));
            const core::Ref<core::Data> tiff = TIFFRepresentationForImage(*image);
            // The size is read from the returned TIFF, not from the image sent: a 37 by 23 picture
            // has to survive the round trip to print "tiff 37x23". No TIFF, or one that cannot be
            // decoded, gives a null QImage and "tiff 0x0".
            const QImage back = tiff ? QImage::fromData(tiff->bytes(), "TIFF") : QImage();
            printString(QStringLiteral("tiff %1x%2\n").arg(back.width()).arg(back.height()));
        }
    }
};

CORE_DEFINE_CLASS(TestController, jobtool::MainController, "JobtoolTestController") {}

} // namespace

int main(int argc, char **argv)
{
    return jobtool::jobMain(
        argc, argv,
        {jobtool::ApplicationKind::Gui, [] { return core::make<TestController>(); }, {}});
}
