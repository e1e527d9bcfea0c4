/*
 * Keeps paragraph settings as a value: the base class offers only reading and compares by content,
 * while the mutable subclass edits the same protected fields in place. Both kinds of copy that
 * create an object fill it through assign. A new field therefore has to be added to assign to
 * survive copying, and to isEqual to count in comparisons.
 */
#include "ParagraphStyle.h"

#include <platform/core/runtime/Class.h>

#include <QHashFunctions>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(ParagraphStyle, core::Object, "ParagraphStyle")
{
    c.alias(QStringLiteral("NSParagraphStyle"));
}

CORE_DEFINE_CLASS(MutableParagraphStyle, ParagraphStyle, "MutableParagraphStyle")
{
    c.alias(QStringLiteral("NSMutableParagraphStyle"));
}

ParagraphStyle::ParagraphStyle()
{
    // Gives stops at 28, 56 and so on up to 336.
    for (int i = 1; i <= 12; ++i)
        _tabStops.push_back({TextTabType::LeftTab, 28.0 * i});
}

core::Ref<ParagraphStyle> ParagraphStyle::defaultParagraphStyle()
{
    static const core::Ref<ParagraphStyle> style(new ParagraphStyle());
    return style;
}

bool ParagraphStyle::isEqual(const core::Object *other) const
{
    // The cast accepts subclasses, so a mutable style can equal an immutable one; null or another
    // class gives false.
    const auto *o = dynamic_cast<const ParagraphStyle *>(other);
    return o == this ||
           (o && o->_alignment == _alignment && o->_firstLineHeadIndent == _firstLineHeadIndent &&
            o->_headIndent == _headIndent && o->_tailIndent == _tailIndent &&
            o->_paragraphSpacing == _paragraphSpacing && o->_lineSpacing == _lineSpacing &&
            o->_tabStops == _tabStops);
}

size_t ParagraphStyle::hash() const
{
    // Spacings and tab positions are left out, so styles differing only there share a hash and
    // isEqual tells them apart. Equal styles still hash alike.
    return qHashMulti(0, int(_alignment), _firstLineHeadIndent, _headIndent, _tailIndent,
                      _tabStops.size());
}

QString ParagraphStyle::description() const
{
    QStringList tabs;
    // The type's value picks the letter: a right tab at 56 prints as 56R.
    for (const TextTab &t : _tabStops)
        tabs << QStringLiteral("%1%2")
                    .arg(t.location)
                    .arg(QStringLiteral("LRCD").at(qsizetype(t.type)));
    return QStringLiteral("Alignment %1, FirstLineHeadIndent %2, HeadIndent %3, TailIndent %4, "
                          "ParagraphSpacing %5, LineSpacing %6, Tabs (%7)")
        .arg(int(_alignment))
        .arg(_firstLineHeadIndent)
        .arg(_headIndent)
        .arg(_tailIndent)
        .arg(_paragraphSpacing)
        .arg(_lineSpacing)
        .arg(tabs.join(u' '));
}

core::Id ParagraphStyle::copy() const
{
    // An immutable style can be shared; a mutable one is copied so that later edits do not reach
    // the copy.
    if (!dynamic_cast<const MutableParagraphStyle *>(this))
        return core::Id(const_cast<ParagraphStyle *>(this));
    core::Ref<ParagraphStyle> copy(new ParagraphStyle());
    copy->assign(*this);
    return copy;
}

void ParagraphStyle::assign(const ParagraphStyle &style)
{
    _alignment = style._alignment;
    _firstLineHeadIndent = style._firstLineHeadIndent;
    _headIndent = style._headIndent;
    _tailIndent = style._tailIndent;
    _paragraphSpacing = style._paragraphSpacing;
    _lineSpacing = style._lineSpacing;
    _tabStops = style._tabStops;
}

core::Id ParagraphStyle::mutableCopy() const
{
    auto copy = core::make<MutableParagraphStyle>();
    copy->setParagraphStyle(*this);
    return copy;
}

core::Ref<MutableParagraphStyle> MutableParagraphStyle::with()
{
    return core::make<MutableParagraphStyle>();
}

void MutableParagraphStyle::addTabStop(TextTab tab)
{
    // Relies on the stops being in order of location; a new stop goes after those at the same
    // location.
    auto at = std::upper_bound(_tabStops.begin(), _tabStops.end(), tab.location,
                               [](double l, const TextTab &t) { return l < t.location; });
    _tabStops.insert(at, tab);
}

void MutableParagraphStyle::removeTabStop(TextTab tab)
{
    // Removes the first stop equal in both type and location, if there is one.
    auto at = std::find(_tabStops.begin(), _tabStops.end(), tab);
    if (at != _tabStops.end())
        _tabStops.erase(at);
}

void MutableParagraphStyle::setParagraphStyle(const ParagraphStyle &style)
{
    assign(style);
}

} // namespace ui
