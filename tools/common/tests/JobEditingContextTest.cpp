// The job's editing context on the test's own launcher and database: the tool logs in with the
// connection dictionary the job's "model" carries and finds the object of "objectID"; a wrong
// password takes the exception path and shows neither the password nor its digest.
#include "JobToolSupport.h"

#include <tools/testing/JobDictionaries.h>

#include <document/model/Document.h>
#include <document/testing/DocumentFixture.h>

#include <persistence/objects/FBObjectID.h>

#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/dbclient/client/FBPasswordDigest.h>

using namespace jobtooltest;
using namespace documenttest;

namespace {

// User and password travel only inside the archived model. The object ID is built from that same
// model, before the job is handed to the tool.
core::Ref<core::MutableDictionary> loginJob(const QString &user, const QString &password,
                                            int documentKey)
{
    auto model =
        jobgate::jobModel(QStringLiteral("localhost"), livetest::DatabaseName, user, password);
    auto job = core::MutableDictionary::with();
    job->setObjectForKey(core::str(QStringLiteral("login")), QStringLiteral("action"));
    job->setObjectForKey(core::Id(jobgate::archivedModel(model)), QStringLiteral("model"));
    job->setObjectForKey(
        core::Id(jobgate::objectIDFor(*model, QStringLiteral("Document"), documentKey)),
        QStringLiteral("objectID"));
    return job;
}

} // namespace

// Adds nothing to LiveDocuments; it gives the tests their suite name.
class JobEditingContext : public LiveDocuments
{
};

TEST_F(JobEditingContext, TheToolLogsInAsTheSessionsUserAndFindsTheObject)
{
    // Declared outside the block because it outlives the test's own context, which ends before the
    // tool starts.
    int key = 0;
    {
        Context context(model);
        auto document = makeFixtureDocument(*context, 2);
        // The tool is another process with its own connection, so the document has to be in the
        // database before it runs.
        context->saveChanges();
        key = int(core::cast<core::Number>(document->primaryKey())->longLongValue());
    }
    const jobgate::JobOutcome outcome = jobgate::runJob(
        jobRun(program("jobtool_testtool"), loginJob(QStringLiteral("_SYSTEM"), QString(), key)));
    EXPECT_EQ(outcome.status, 0);
    // For key 7 the transcript is "_SYSTEM Document 7", an empty line and "Done". "Done" has no
    // full stop because this run supplies no strings table, unlike the cases in JobMainTest.
    EXPECT_EQ(outcome.transcript, QStringLiteral("_SYSTEM Document %1\n\nDone").arg(key));
}

TEST_F(JobEditingContext, AWrongPasswordFailsWithoutShowingIt)
{
    const QString user = QStringLiteral("ERIN");
    // The user exists with the password "erin-right", so the login below fails on the password and
    // not on an unknown name. The digest takes in the user name as well as the password.
    ASSERT_EQ(runAsSystem({QStringLiteral("CREATE USER \"ERIN\""),
                           QStringLiteral("SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"ERIN\""),
                           QStringLiteral("ALTER USER \"ERIN\" SET PASSWD '%1'")
                               .arg(dbclient::FBPasswordDigest::digestPassword(
                                   QStringLiteral("erin-right"), user))}),
              "");
    const QString wrong = QStringLiteral("wrong-5ecret");
    // Made with the same user name as the login, so that the search below covers the password in
    // both forms.
    const QString digest = dbclient::FBPasswordDigest::digestPassword(wrong, user);

    CapturedStream errors;
    // Document key 1 need not exist: JobEditingContext raises in its constructor, before an object
    // could be fetched.
    jobgate::JobRun run = jobRun(program("jobtool_testtool"), loginJob(user, wrong, 1));
    // The exception path logs the failure besides printing it, so the error stream is searched
    // along with the transcript.
    run.standardError = errors.handle;
    const jobgate::JobOutcome outcome = jobgate::runJob(run);
    EXPECT_EQ(outcome.status, 255);
    // This is the fallback text that JobEditingContext raises when the error manager has no
    // message. The line feed added by runJobReportingExceptions leaves the empty line before
    // "Done".
    EXPECT_EQ(outcome.transcript, QStringLiteral("No connection to the database\n\nDone"));
    const QString logged = QString::fromUtf8(errors.contents());
    for (const QString &secret : {wrong, digest}) {
        EXPECT_FALSE(outcome.transcript.contains(secret)) << outcome.transcript.toStdString();
        EXPECT_FALSE(logged.contains(secret)) << logged.toStdString();
    }
}
