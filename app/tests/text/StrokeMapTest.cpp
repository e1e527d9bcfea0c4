// The application's stroke map: loaded by the formula engine from the main bundle, binding
// every command the editor needs to a Ctrl letter that the main menu and text editing leave
// free, no letter twice.
#include <app/application/MainMenu.h>

#include <formula/strokes/QYStroke.h>
#include <formula/strokes/QYStrokeManager.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

TEST(StrokeMap, LoadsFromTheMainBundleAndLeavesTakenLettersAlone)
{
    const QString path = core::Bundle::mainBundle()->pathForResourceOfType(
        QStringLiteral("default"), QStringLiteral("strokemap"));
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const auto entries = core::cast<core::Array>(core::readPropertyList(text).value());
    ASSERT_TRUE(entries);

    // Taken: the menu's Ctrl keys, and what text editing keeps (A D E H I M, and Y for redo).
    QSet<QString> taken;
    for (const QString &key : quillary::mainMenuCtrlKeys())
        taken.insert(key.toLower());
    for (const char *letter : {"a", "d", "e", "h", "i", "m", "y"})
        taken.insert(QString::fromLatin1(letter));
    QSet<QString> bound;
    for (const core::Id &entry : *entries) {
        const QString letter =
            core::textOf(core::cast<core::Dictionary>(entry)->objectForKey("controlChar"));
        EXPECT_FALSE(taken.contains(letter)) << letter.toStdString();
        EXPECT_FALSE(bound.contains(letter)) << letter.toStdString();
        bound.insert(letter);
    }

    // The commands, each through its letter, as the view's translator gives them.
    struct Case
    {
        char16_t code;
        bool parameter;
    };
    const Case cases[] = {
        {tessaline::subscriptStroke, false}, {tessaline::superscriptStroke, false},
        {tessaline::fractionStroke, false},  {tessaline::integralStroke, false},
        {tessaline::rootStroke, false},      {tessaline::vectorAccentStroke, false},
        {tessaline::vectorStroke, true},     {tessaline::matrixStroke, true}};
    const auto read = tessaline::QYStrokeManager::readStrokeMap(text);
    ASSERT_TRUE(read.ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::number(c.code, 16).toStdString());
        QString letter;
        const core::Ref<core::Array> keys = read.value()->allKeys();
        for (const core::Id &key : *keys) {
            const auto entry = core::cast<core::Dictionary>(read.value()->objectForKey(key));
            if (core::textOf(entry->objectForKey("strokecode")).toUInt(nullptr, 16) == c.code)
                letter = core::textOf(key);
        }
        ASSERT_EQ(letter.size(), 1);
        const QString control(QChar(char16_t(letter.at(0).unicode() - 0x60)));
        auto manager = core::make<tessaline::QYStrokeManager>();
        const core::Ref<tessaline::QYStroke> stroke =
            manager->strokeForKeyDownFormulaMode(control, true);
        ASSERT_TRUE(stroke);
        if (!c.parameter) {
            EXPECT_EQ(stroke->strokecode(), c.code);
            continue;
        }
        // A parameter stroke collects up to Return.
        EXPECT_EQ(stroke->strokecode(), control.at(0).unicode());
        EXPECT_FALSE(manager->strokeForKeyDownFormulaMode(QStringLiteral("2"), true));
        const core::Ref<tessaline::QYStroke> done =
            manager->strokeForKeyDownFormulaMode(QStringLiteral("\r"), true);
        ASSERT_TRUE(done);
        EXPECT_EQ(done->strokecode(), c.code);
        EXPECT_EQ(core::textOf(done->parameterAtIndex(0)), QStringLiteral("2"));
    }
}
