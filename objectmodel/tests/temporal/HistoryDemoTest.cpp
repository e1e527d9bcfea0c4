// modelry-tool history-demo, run as the tool runs it, on a launcher of its own.
#include "ModelryTool.h"

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

// After each step the dated rows and the role's periods, then the same read in a second
// context; the statement log holds the keys drawn for the rows and periods and their
// INSERTs into the help and role tables.
TEST(HistoryDemo, PrintsTheRowsAfterEachStep)
{
    QFile expected(QStringLiteral(QUILLARY_SOURCE_DIR
                                  "/objectmodel/tests/temporal/data/history_demo.expected"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    LogCapture log;
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    EXPECT_EQ(modelrytool::run({QStringLiteral("history-demo")}, outStream, errStream), 0);
    outStream.flush();
    errStream.flush();
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, QString::fromUtf8(expected.readAll()));
    for (
        const char *line : {
            R"(SELECT UNIQUE FROM "PERSON_STATUS";)",
            R"(INSERT INTO "PERSON_STATUS" ("PERSON_STATUSID","PERSONID","VALIDATION","VALUE") VALUES (1,1,TIMESTAMP '2024-01-01 00:00:00','draft');)",
            R"(SELECT UNIQUE FROM "ADDRESS";)",
            R"(INSERT INTO "PERSON_ADDRESS" ("PERSON_ADDRESSID","PERSONID","VALIDATION") VALUES (1,1,TIMESTAMP '2024-01-01 00:00:00');)",
            R"(SELECT UNIQUE FROM "MEMBER";)",
            R"(INSERT INTO "MEMBER" ("MEMBERID","PERSONID","VALIDATION") VALUES (1,1,TIMESTAMP '2024-01-01 00:00:00');)",
            R"(UPDATE "MEMBER" SET "EXPIRATION" = TIMESTAMP '2024-05-01 00:00:00' WHERE "MEMBERID" = 1;)",
        })
        EXPECT_GE(log.count(QString::fromUtf8(line)), 1) << line;
}
