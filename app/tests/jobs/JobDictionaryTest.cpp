// Job dictionaries: switch states and missing values, the settings, and the model of a
// session's window, which reaches the tool and never the system log.
#include "JobsTesting.h"

#include <app/jobs/JobDictionary.h>

#include <document/settings/FBUserDefaults.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>

#include <platform/dbclient/testing/LiveDatabase.h>

#include <platform/ui/controls/Button.h>
#include <platform/ui/testing/Harness.h>

#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace jobstesting;

namespace {

QString describe(const core::Ref<core::Dictionary> &dictionary)
{
    QStringList entries;
    for (const auto &entry : *dictionary)
        entries << core::textOf(entry.key) + u'=' + core::describe(entry.value);
    return entries.join(u' ');
}

} // namespace

// Switch states become 1 and 0, a missing value leaves out its key alone (an empty text is a
// value), and the keys keep the order they were added in.
TEST(JobDictionary, SwitchesMissingValuesAndOrder)
{
    quillary::JobDictionary job;
    job.addProcessResource(QStringLiteral("Lexwrite"))
        .addSwitch(QStringLiteral("on"), 1)
        .addString(QStringLiteral("missingText"), QString())
        .addSwitch(QStringLiteral("off"), 0)
        .addObject(QStringLiteral("missingObject"), {})
        .addSwitch(QStringLiteral("mixed"), -1)
        .addString(QStringLiteral("emptyText"), QStringLiteral(""))
        .addModel(nullptr)
        .addString(QStringLiteral("path"), QStringLiteral("/tmp/paper.tex"));
    EXPECT_EQ(describe(job.dictionary()),
              QStringLiteral("processResource=Lexwrite on=1 off=0 mixed=0 emptyText= "
                             "path=/tmp/paper.tex"));
    EXPECT_TRUE(job.dictionary()->objectForKey(QStringLiteral("on"))->isEqual(core::num(1).get()));
    EXPECT_TRUE(job.dictionary()->objectForKey(QStringLiteral("off"))->isEqual(core::num(0).get()));
}

TEST(JobDictionary, UserDefaultsAreTheSettingsAsTheApplicationHasThem)
{
    apptesting::startApplication();
    tessaline::FBUserDefaults *settings = tessaline::FBUserDefaults::standardUserDefaults();
    settings->setObjectForKey(core::str(QStringLiteral("a changed value")),
                              QStringLiteral("latex_figureOptions"));
    quillary::JobDictionary job;
    job.addUserDefaults();
    const core::Id userDefaults = job.dictionary()->objectForKey(QStringLiteral("userDefaults"));
    ASSERT_TRUE(userDefaults);
    EXPECT_TRUE(userDefaults->isEqual(settings->dictionaryRepresentation().get()));
    EXPECT_EQ(core::textOf(core::cast<core::Dictionary>(userDefaults)
                               ->objectForKey(QStringLiteral("latex_figureOptions"))),
              QStringLiteral("a changed value"));
}

// "model" of a window of a session carries that session's database and user; the job with it
// crosses to the tool and nothing of it reaches the system log, the password included.
TEST(JobDictionary, ModelOfASessionsWindow)
{
    apptesting::startApplication();
    const core::Ref<apptesting::TestSession> session = apptesting::openSession();
    ASSERT_TRUE(session);
    const core::Ref<TestJobController> window = core::make<TestJobController>();
    ASSERT_TRUE(window->initWithNibNamed(JobWindow));
    session->addWindowController(window.get());
    ASSERT_TRUE(window->editingContext());
    const core::Ref<core::MutableDictionary> login =
        window->editingContext()->model()->connectionDictionary();
    ASSERT_TRUE(login);
    // The test session logs in without a password: the dictionary carries one as a session
    // with one does.
    const QString password = QStringLiteral("pw-%1-secret").arg(QCoreApplication::applicationPid());
    const core::Id oldPassword = login->objectForKey(QStringLiteral("password"));
    login->setObjectForKey(core::str(password), QStringLiteral("password"));

    LogCapture log;
    quillary::JobDictionary built;
    built.addProcessResource(QStringLiteral("Testtool")).addModel(window->editingContext().get());
    const auto data =
        core::cast<core::Data>(built.dictionary()->objectForKey(QStringLiteral("model")));
    ASSERT_TRUE(data);
    const auto model =
        core::cast<keelstone::FBModel>(core::Unarchiver::unarchiveObjectWithData(data->bytes()));
    ASSERT_TRUE(model);
    const core::Ref<core::MutableDictionary> received = model->connectionDictionary();
    ASSERT_TRUE(received);
    EXPECT_EQ(core::textOf(received->objectForKey(QStringLiteral("databaseName"))),
              session->database());
    EXPECT_EQ(session->database(), livetest::DatabaseName);
    EXPECT_EQ(core::textOf(received->objectForKey(QStringLiteral("userName"))),
              session->username());
    EXPECT_EQ(core::textOf(received->objectForKey(QStringLiteral("password"))), password);

    // The whole job through the gate to the tool and back.
    QTemporaryDir folder;
    const PortRange range(freePort(), 0xFFFF);
    window->set(QStringLiteral("processResource"), QStringLiteral("Testtool"));
    window->setAction(QStringLiteral("keys"));
    window->job->setObjectForKey(core::str(folder.filePath(QStringLiteral("report"))),
                                 QStringLiteral("testReport"));
    window->job->setObjectForKey(core::Id(data), QStringLiteral("model"));
    window->showMainWin();
    window->button()->performClick(nullptr);
    EXPECT_TRUE(waitUntil([&] { return !window->isRunning(); }));
    EXPECT_EQ(logOf(*window),
              QStringLiteral("processResource\ntestAction\ntestReport\nmodel\n") + doneText());
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(password)) << line.toStdString();

    if (oldPassword)
        login->setObjectForKey(oldPassword, QStringLiteral("password"));
    else
        login->removeObjectForKey(QStringLiteral("password"));
    window->mainWin()->close();
    ui::testing::drainRunLoop();
    session->shutdown();
}
