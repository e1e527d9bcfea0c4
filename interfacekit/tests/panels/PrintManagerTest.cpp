/*
 * Drives the printing calls end to end and checks the template names they choose, the files they
 * leave and the messages they collect. Each test starts from a fresh PrintableThing, whose
 * identifier and kind go into the template name and whose title, note, raw and amount are
 * registered under those names for lookup at run time. Failures are read from two places:
 * FBErrorManager, which is reached through static calls and so is cleared before and after each
 * test, and the log, caught by a LogCapture that has to exist before the call it watches. The two
 * tests that need pdflatex skip themselves where it is not found.
 */
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/panels/PrintManager.h>
#include <interfacekit/panels/PrintableObjectExtension.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/io/Task.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using keelstone::FBErrorManager;

namespace {

// An object whose identifier and kind choose its template, with an extra file.
class PrintableThing : public core::Object, public panelore::PrintableObjectExtension
{
    CORE_OBJECT(PrintableThing)
public:
    QString printResourceIdentifier() override { return identifier; }
    QString printResourceKind() override { return kind; }
    core::Ref<core::Dictionary> printResourceKindWrapperDic() override { return wrappers; }

    // Class, identifier, kind and suffix are joined with underscores: these defaults and the
    // suffix A4 give PrintableThing_report_Summary_A4.
    QString identifier = QStringLiteral("report");
    QString kind = QStringLiteral("Summary");
    // Maps a file name to the FileWrapper with its content; null until SetUp fills it.
    core::Ref<core::Dictionary> wrappers;
    QString title = QStringLiteral("Quarterly Report");
    // Holds the LaTeX special characters &, % and _, so a value that reached output.tex
    // unconverted would be noticed.
    QString note = QStringLiteral("Gains & losses: 50% of net_sum");
    QString raw = QStringLiteral("plain");
    int amount = 1234;
};

} // namespace

// Each lambda boxes a field as a core::Id when it is called, so a test may change the fields up to
// the moment it prints. The raw text is handed out just like the note: nothing here marks one as
// converted and the other not.
CORE_DEFINE_CLASS(PrintableThing, core::Object, "PrintableThing")
{
    c.method("title", [](PrintableThing &t) { return core::Id(core::str(t.title)); });
    c.method("note", [](PrintableThing &t) { return core::Id(core::str(t.note)); });
    c.method("raw", [](PrintableThing &t) { return core::Id(core::str(t.raw)); });
    c.method("amount", [](PrintableThing &t) { return core::Id(core::Number::withInt(t.amount)); });
}

namespace {

core::Ref<ui::FileWrapper> textFile(const char *text)
{
    return ui::FileWrapper::initRegularFileWithContents(core::Data::with(QByteArray(text)));
}

// A program run to its end; its standard output.
QByteArray run(const QString &program, const QStringList &arguments)
{
    auto task = core::make<core::Task>();
    task->setLaunchPath(program);
    task->setArguments(arguments);
    auto pipe = core::Pipe::pipe();
    task->setStandardOutput(pipe);
    // The null device gives end of file at once, so a program that stops to ask something does not
    // wait on the test's own input.
    task->setStandardInput(core::FileHandle::fileHandleWithNullDevice());
    task->launch();
    // Read to the end before waiting: a program that fills the pipe blocks until somebody reads,
    // so waiting first could hang on long output.
    const QByteArray output = pipe->fileHandleForReading()->readDataToEndOfFile()->bytes();
    task->waitUntilExit();
    // A failed run is recorded but not fatal; the caller still gets whatever was printed.
    EXPECT_EQ(task->terminationStatus(), 0) << program.toStdString();
    return output;
}

// The fixture has the same name as the class under test. Inside the tests the bare name means the
// fixture, which is why the real one is spelled panelore::PrintManager.
class PrintManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test meets a
        // null thing.
        ASSERT_TRUE(PaneloreTestEnvironment::registerTestBundle());
        FBErrorManager::clear();
        thing = core::make<PrintableThing>();
        thing->wrappers = core::Dictionary::with(
            {{QStringLiteral("attachment.tex"), textFile("Wrapper text read.\n")}});
    }
    void TearDown() override { FBErrorManager::clear(); }
    // Searches the PATH; findExecutable answers an empty string when there is no such program.
    static bool haveTeX()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdflatex")).isEmpty();
    }

    core::Ref<PrintableThing> thing;
};

} // namespace

// The template of the object's identifier and kind, with its support file and its wrapper,
// becomes a PDF that pdflatex made: Ghostscript reads the values back, the converted ones
// escaped for LaTeX. A raw value that asks TeX to run a command runs nothing.
TEST_F(PrintManager, PrintsThroughTheTemplate)
{
    if (!haveTeX())
        GTEST_SKIP() << "pdflatex is not installed";
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    // Unlike pdflatex, Ghostscript is required: with TeX installed but no gs the test fails
    // instead of being skipped.
    ASSERT_FALSE(gs.isEmpty());
    // If TeX ran this command, a file named "escaped" would appear in the working folder, which is
    // checked below.
    thing->raw = QStringLiteral("\\immediate\\write18{touch escaped}");
    EXPECT_EQ(panelore::printTemplateName(thing, QStringLiteral("A4")),
              QStringLiteral("PrintableThing_report_Summary_A4"));
    const QString pdf = panelore::printWithSuffix(thing, QStringLiteral("A4"));
    ASSERT_FALSE(pdf.isNull()) << FBErrorManager::errorMessage().toStdString();
    EXPECT_TRUE(pdf.endsWith(QStringLiteral("/output.pdf")));
    // The checks below look into the PDF's own folder, so printing has to leave its working files
    // there after it returns.
    const QDir folder = QFileInfo(pdf).dir();
    EXPECT_TRUE(folder.exists(QStringLiteral("PaneloreSupport.sty")));
    EXPECT_TRUE(folder.exists(QStringLiteral("attachment.tex")));
    EXPECT_FALSE(folder.exists(QStringLiteral("escaped")));
    EXPECT_TRUE(FBErrorManager::errorMessage().isEmpty());

    const QString png = ui::testing::snapshotFolder() + QStringLiteral("/panelore_print.png");
    QDir().mkpath(ui::testing::snapshotFolder());
    // Renders the first page as a picture; only its existence is checked.
    run(gs, {QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
             QStringLiteral("-q"), QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r80"),
             QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1"),
             QStringLiteral("-sOutputFile=") + png, pdf});
    EXPECT_TRUE(QFileInfo::exists(png));
    // "-sOutputFile=-" sends the extracted text to standard output, which run() returns, and "-q"
    // keeps Ghostscript's own messages out of it.
    const QString text = QString::fromUtf8(
        run(gs, {QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                 QStringLiteral("-q"), QStringLiteral("-sDEVICE=txtwrite"),
                 QStringLiteral("-sOutputFile=-"), pdf}));
    // The text as the page shows it ("\\_" draws a rule, no glyph, in TeX's own fonts).
    for (const char *expected :
         {"Quarterly Report", "Amount: 1234", "Note: Gains & losses: 50% of net", "sum",
          "Support text read.", "Wrapper text read."})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << " in:\n"
                                                                  << text.toStdString();
    // Had the raw value been typeset as ordinary text, its word "touch" would stand on the page.
    EXPECT_FALSE(text.contains(QStringLiteral("touch")));
    // The PDF text cannot show how the underscore was written, so the generated source is read as
    // well.
    const QString tex =
        QString::fromUtf8(core::FileManager::defaultManager()
                              ->contentsAtPath(folder.filePath(QStringLiteral("output.tex")))
                              ->bytes());
    // In the file the note reads "Gains \& losses: 50\% of net\_sum": each special character has
    // gained one backslash, while the raw line below is unchanged.
    EXPECT_TRUE(tex.contains(QStringLiteral("Note: Gains \\& losses: 50\\% of net\\_sum")))
        << tex.toStdString();
    EXPECT_TRUE(tex.contains(QStringLiteral("Raw: \\immediate\\write18{touch escaped}")));
}

// A template that LaTeX refuses prints nothing, though pdflatex leaves a PDF: the template
// is named in the collected messages and the log.
TEST_F(PrintManager, FailedRunsAnswerNone)
{
    if (!haveTeX())
        GTEST_SKIP() << "pdflatex is not installed";
    // With an empty kind and a null suffix the name becomes PrintableThing_broken_German, the one
    // expected in both the message and the log.
    thing->identifier = QStringLiteral("broken");
    thing->kind.clear();
    LogCapture log;
    EXPECT_TRUE(panelore::printWithSuffix(thing, QString()).isNull());
    EXPECT_EQ(FBErrorManager::errorMessage(),
              QStringLiteral("PrintableThing_broken_German could not be printed!"));
    EXPECT_TRUE(log.hasLineStartingWith(QStringLiteral("name PrintableThing_broken_German")));
}

// Templates by name: an empty kind is "German", an empty suffix adds nothing; a missing
// template answers none and collects its name; a name that is not one path component finds
// nothing.
TEST_F(PrintManager, ChoosesTemplatesByName)
{
    thing->kind.clear();
    EXPECT_EQ(panelore::printTemplateName(thing, QString()),
              QStringLiteral("PrintableThing_report_German"));
    EXPECT_EQ(panelore::exportWithSuffixExtension(thing, QString(), QStringLiteral("tex")),
              QStringLiteral("German template for Quarterly Report (1234)\n"));
    // Names the template directly instead of building it from identifier and kind; both ways must
    // give the same text.
    EXPECT_EQ(panelore::PrintManager::exportObjectNameExtension(
                  thing, QStringLiteral("PrintableThing_report_German"), QStringLiteral("tex")),
              QStringLiteral("German template for Quarterly Report (1234)\n"));

    LogCapture log;
    thing->identifier = QStringLiteral("missing");
    EXPECT_TRUE(panelore::printWithSuffix(thing, QString()).isNull());
    EXPECT_EQ(FBErrorManager::errorMessage(),
              QStringLiteral("PrintableThing_missing_German not found or empty!"));
    FBErrorManager::clear();
    // The built name is PrintableThing_../bundle/PrintableThing_report_German. It contains
    // slashes, so both printing and exporting have to answer a null string.
    thing->identifier = QStringLiteral("../bundle/PrintableThing_report");
    EXPECT_TRUE(panelore::printWithSuffix(thing, QString()).isNull());
    EXPECT_TRUE(
        panelore::exportWithSuffixExtension(thing, QString(), QStringLiteral("tex")).isNull());
    // An object that is no printable one prints by its class name alone.
    EXPECT_EQ(panelore::printTemplateName(core::make<core::Object>(), QStringLiteral("x")),
              QStringLiteral("Object__German_x"));
}

// Wrapper names that are not one path component are refused before anything runs.
TEST_F(PrintManager, RefusesWrapperNamesOutsideTheFolder)
{
    // Covers the empty name, both dot names, a relative and an absolute path, and a name with a
    // zero character in the middle, which a C string would cut to "a".
    for (const QString &name :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escaped.tex"),
          QStringLiteral("/tmp/escaped.tex"),
          QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        thing->wrappers = core::Dictionary::with({{name, textFile("x")}});
        // Made anew for each name, so the count of one below belongs to this name alone.
        LogCapture log;
        // This is the template that the first test prints, so the null answer comes from the
        // wrapper and not from a template that cannot be found.
        EXPECT_TRUE(panelore::PrintManager::printObjectScriptName(
                        thing, QString(), QStringLiteral("PrintableThing_report_Summary_A4"))
                        .isNull())
            << name.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("Could not write wrapper ") + name), 1)
            << name.toStdString() << " " << log.lines().join(u'|').toStdString();
    }
}
