// The LaTeX of a formula meets pdflatex: every operator of the table and the typed formulas
// compile, and each formula is pictured beside LaTeX's own rendering of it.
#include "../Snapshot.h"
#include "../TypedFormulas.h"

#include <formula/tables/Operator.h>
#include <formula/tables/OperatorManager.h>

#include <platform/core/io/InstallPaths.h>

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

// Runs a program in the folder with nothing on its standard input; its exit code and output.
std::pair<int, QByteArray> run(const QString &program, const QStringList &arguments,
                               const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    if (!p.waitForFinished(300000))
        return {-1, "timed out"};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// The image cut to its ink, with a white margin.
QImage inkOf(const QImage &page, int margin)
{
    QRect ink;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                ink |= QRect(x, y, 1, 1);
    return ink.isNull() ? QImage() : page.copy(ink.adjusted(-margin, -margin, margin, margin));
}

QImage besideEachOther(const QImage &left, const QImage &right)
{
    QImage both(left.width() + 24 + right.width(), std::max(left.height(), right.height()),
                QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, (both.height() - left.height()) / 2, left);
    painter.drawImage(left.width() + 24, (both.height() - right.height()) / 2, right);
    return both;
}

} // namespace

// One document: each operator of the table between two operands (the unary minus before
// one), then each typed formula in display mathematics, one page each. pdflatex compiles it
// without an error and without a character it cannot set or a text command in mathematics
// mode; Ghostscript renders the pages, and each formula's drawing is saved beside LaTeX's.
TEST(FormulaLatex, EveryOperatorAndTheTypedFormulasCompile)
{
    QString body;
    for (int32_t id = 0;; ++id) {
        const core::Ref<Operator> op = OperatorManager::operatorForOperatorId(id);
        if (!op)
            break;
        auto row = core::make<ExpressionPart>();
        if (op->arity() != OPUNARY)
            row->appendPart(core::make<TextPart>(PKIDENTIFIER, QStringLiteral("a")));
        if (!op->screen().isEmpty())
            row->appendPart(core::make<TextPart>(PKOPERATOR, op->screen()));
        row->appendPart(core::make<TextPart>(PKIDENTIFIER, QStringLiteral("b")));
        body += QStringLiteral("$") + row->latexRepresentation() + QStringLiteral("$\n\n");
    }
    std::vector<core::Ref<ExpressionPart>> rows;
    for (const TypedFormula &formula : typedFormulas()) {
        rows.push_back(typedRow(formula));
        body += QStringLiteral("\\newpage\n\\[") + rows.back()->latexRepresentation() +
                QStringLiteral("\\]\n");
    }
    const QString document = QStringLiteral("\\documentclass{article}\n\\pagestyle{empty}\n"
                                            "\\begin{document}\n") +
                             body + QStringLiteral("\\end{document}\n");
    for (QChar c : document)
        ASSERT_LT(c.unicode(), 0x80) << "unconverted character U+" << std::hex << int(c.unicode());

    const QString pdflatex = QStandardPaths::findExecutable(QStringLiteral("pdflatex"));
    if (pdflatex.isEmpty())
        GTEST_SKIP() << "pdflatex is not installed; the LaTeX cannot be compiled here";
    // A private scratch folder of this user, removed at the end.
    QTemporaryDir scratch(core::InstallPaths::temporaryFolder() +
                          QStringLiteral("/formula-tex-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    QFile tex(scratch.filePath(QStringLiteral("formulas.tex")));
    ASSERT_TRUE(tex.open(QIODevice::WriteOnly));
    tex.write(document.toUtf8());
    tex.close();
    const auto [exitCode, output] =
        run(pdflatex,
            {QStringLiteral("-no-shell-escape"), QStringLiteral("-interaction=nonstopmode"),
             QStringLiteral("formulas.tex")},
            scratch.path());
    QFile logFile(scratch.filePath(QStringLiteral("formulas.log")));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    EXPECT_EQ(exitCode, 0) << output.constData() << "\n--- document ---\n"
                           << document.toStdString();
    for (const char *fault : {"invalid in math mode", "Missing character", "Undefined control",
                              "not set up for use with LaTeX"})
        EXPECT_FALSE(log.contains(QLatin1String(fault))) << fault << "\n" << log.toStdString();
    ASSERT_TRUE(QFile::exists(scratch.filePath(QStringLiteral("formulas.pdf"))));

    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed; LaTeX's pages cannot be pictured here";
    // 216 pixels per inch: 3 pixels per point, the scale of the drawings.
    const auto [gsExit, gsOutput] =
        run(gs,
            {QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
             QStringLiteral("-sDEVICE=pnggray"), QStringLiteral("-r216"),
             QStringLiteral("-sOutputFile=page-%02d.png"), QStringLiteral("formulas.pdf")},
            scratch.path());
    ASSERT_EQ(gsExit, 0) << gsOutput.constData();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QImage page(
            scratch.filePath(QStringLiteral("page-%1.png").arg(i + 2, 2, 10, QChar(u'0'))));
        ASSERT_FALSE(page.isNull()) << typedFormulas()[i].name;
        const QImage latex = inkOf(page, 12);
        EXPECT_FALSE(latex.isNull()) << typedFormulas()[i].name;
        rows[i]->deactivate(); // pictured without its cursor
        const std::vector<core::Ref<Part>> parts{rows[i]};
        saveSnapshot(besideEachOther(drawSideBySide(parts, 4, 3.0), latex),
                     QStringLiteral("Typed-%1").arg(QString::fromLatin1(typedFormulas()[i].name)));
    }
}
