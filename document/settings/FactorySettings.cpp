/*
 * Builds the dictionaries of default values for the preference pages. Each function returns a
 * fresh dictionary whose keys are the setting names, and the two list settings, macros and
 * bibliography styles, hold an array of dictionaries under a single key. Texts pass through one
 * small helper that makes value objects from literals. The functions share no state and register
 * nothing, so they can be called in whatever order.
 */
#include "FactorySettings.h"

#include <platform/core/system/Bundle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <array>

namespace tessaline {

namespace {

// Reads the literal as UTF-8, so other characters than ASCII may be used in the tables below.
core::Id text(const char *s)
{
    return core::str(QString::fromUtf8(s));
}

} // namespace

core::Ref<core::Dictionary> latexPageFactoryValues()
{
    // Asked for on each call and not kept, since the two paths below are absolute and depend on
    // the running process.
    const QString resources = core::Bundle::mainBundle()->resourcePath();
    return core::Dictionary::with({
        {QStringLiteral("latex_sectionLabel"), text("Section <ref>")},
        {QStringLiteral("latex_formulaLabel"), text("Eq. <ref>")},
        {QStringLiteral("latex_figureLabel"), text("Figure <ref>{ on page <pageref>}")},
        {QStringLiteral("latex_figurePlacement"), text("!ht")},
        {QStringLiteral("latex_figureOptions"), text("scale=0.5")},
        {QStringLiteral("convertEPSScriptPath"),
         core::str(resources + QStringLiteral("/convertEPSScript"))},
        {QStringLiteral("convertImageToolPath"),
         core::str(resources + QStringLiteral("/ImageMagick/convert"))},
    });
}

core::Ref<core::Dictionary> htmlPageFactoryValues()
{
    return core::Dictionary::with({{QStringLiteral("html_fileType"), core::Number::withInt(4)}});
}

core::Ref<core::Dictionary> miscellaneousPageFactoryValues()
{
    // The presentation is a number, matching a radio cell's tag, while the zoom is a text,
    // matching a title of the pop-up; a zoom title not offered there would be replaced when the
    // page is left.
    return core::Dictionary::with({
        {QStringLiteral("moviePresentation"), core::Number::withInt(0)},
        {QStringLiteral("documentScale"), text("100%")},
    });
}

core::Ref<core::Dictionary> macroPageFactoryValues()
{
    // Makes one macro record. Its "latex" entry is the text "1", not a number;
    // integerValueOfSetting would read it as 1.
    const auto macro = [](const char *body, const char *key) -> core::Id {
        return core::Dictionary::with({{QStringLiteral("text"), text(body)},
                                       {QStringLiteral("key"), text(key)},
                                       {QStringLiteral("latex"), text("1")}});
    };
    return core::Dictionary::with(
        {{QStringLiteral("latex_macros"),
          core::Array::with({macro("\\index{word}", "i"), macro("$$", "0"),
                             macro("\\begin{displaymath}\n\n\\end{displaymath}\n", "1")})}});
}

core::Ref<core::Dictionary> bibStylePageFactoryValues()
{
    struct Style
    {
        const char *name, *style, *package, *options;
    };
    // The size is fixed at 11: a twelfth row would not compile, while a missing one would leave a
    // row of null pointers and so a record with blank texts. A style file can occur twice, as
    // plainnat.bst does with and without "numbers", so "style" alone does not tell records apart.
    static constexpr std::array<Style, 11> styles{{
        {"Plain", "plain.bst", "standard", nullptr},
        {"Plain Author-Year", "plainnat.bst", "natbib.sty", nullptr},
        {"Plain Numbers", "plainnat.bst", "natbib.sty", "numbers"},
        {"Abbreviated", "abbrv.bst", "standard", nullptr},
        {"Abbreviated Author-Year", "abbrvnat.bst", "natbib.sty", nullptr},
        {"Abbreviated Numbers", "abbrvnat.bst", "natbib.sty", "numbers"},
        {"Unsorted", "unsrt.bst", "standard", nullptr},
        {"Unsorted Author-Year", "unsrtnat.bst", "natbib.sty", nullptr},
        {"Unsorted Numbers", "unsrtnat.bst", "natbib.sty", "numbers"},
        {"Apalike", "apalike.bst", "standard", nullptr},
        {"Apacite", "apacite.bst", "apacite.sty", nullptr},
    }};
    auto records = core::MutableArray::with();
    for (const Style &s : styles) {
        // Mutable because "options" may still be added below.
        auto record = core::MutableDictionary::with({{QStringLiteral("name"), text(s.name)},
                                                     {QStringLiteral("style"), text(s.style)},
                                                     {QStringLiteral("package"), text(s.package)}});
        // A style without package options has no "options" entry at all.
        if (s.options)
            record->setObjectForKey(text(s.options), QStringLiteral("options"));
        records->addObject(record);
    }
    return core::Dictionary::with({{QStringLiteral("bibstyles"), records}});
}

} // namespace tessaline
