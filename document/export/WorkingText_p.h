#pragma once

// One pass of the LaTeX and HTML walks over their working text. A pass scans the text from
// its start and replaces some stretches; a replacement takes the attributes of the first
// character it replaces, and the scan goes on just behind it. Done in place, every
// replacement would move the rest of the text; here the pass reads its input and builds the
// next working text once: the working text at any moment is what has been built so far
// followed by the input from the scan position on. Every look-up of the walks goes through
// the working-text indexes below, so a pass sees exactly what a scan in place would see.
#include <platform/core/runtime/Ref.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Geometry.h>

#include <QString>

#include <vector>

namespace tessaline::exporting {

class WorkingText
{
public:
    explicit WorkingText(const core::AttributedString &input);

    // The working text's length, and the scan position in it (the length built so far).
    [[nodiscard]] qsizetype length() const { return _out->length() + _input.length() - _pos; }
    [[nodiscard]] qsizetype scan() const { return _out->length(); }
    [[nodiscard]] bool atEnd() const { return _pos >= _input.length(); }
    // The input index of a working index at or behind the scan position, and back.
    [[nodiscard]] qsizetype inputIndex(qsizetype index) const { return index - scan() + _pos; }
    [[nodiscard]] const core::AttributedString &input() const { return _input; }
    [[nodiscard]] qsizetype inputScan() const { return _pos; }

    [[nodiscard]] QChar characterAt(qsizetype index) const;
    // The attribute of the character at the index (no look-left or trailing rule).
    [[nodiscard]] core::Id attributeOfCharacter(const QString &name, qsizetype index) const;
    // The look-left rule: nil behind the end; at the end the last character answers, except
    // for attachments and links.
    [[nodiscard]] core::Id attributeLookingLeft(const QString &name, qsizetype index) const;
    // The trailing rule: at the end the last character answers.
    [[nodiscard]] core::Id attributeTrailing(const QString &name, qsizetype index) const;

    // The attribute at the scan position and the end of its stretch, limited to the rest of
    // the text (a working index).
    [[nodiscard]] core::Id runAtScan(const QString &name, qsizetype *end) const;
    // The characters from the scan position to the working index, with their attributes.
    [[nodiscard]] core::Ref<core::AttributedString> substringFromScan(qsizetype end) const;
    // The characters of a working range that may begin before the scan position.
    [[nodiscard]] QString charactersInRange(core::Range range) const;

    // The line (with its separator) of the characters from the scan position to `end`.
    [[nodiscard]] core::Range lineRangeFromScan(qsizetype end) const;
    // The stretches of the attribute in the working range: its values (nil included) with
    // their ranges, neighbours with the same value joined.
    [[nodiscard]] std::vector<std::pair<core::Id, core::Range>>
    attributeRuns(const QString &name, core::Range range) const;

    // Copies the characters up to the working index behind the scan position, unchanged.
    void stepTo(qsizetype end);
    // Replaces the working range from `start` (at or before the scan position) to `end` (at or
    // behind it) by the text, which takes the attributes of the first replaced character; the
    // scan goes on behind the new text.
    void replace(qsizetype start, qsizetype end, const QString &text);
    // The finished working text; the object is spent.
    [[nodiscard]] core::Ref<core::MutableAttributedString> finish();

private:
    void append(const QString &text, const core::Ref<core::Dictionary> &attributes);

    const core::AttributedString &_input;
    core::Ref<core::MutableAttributedString> _out = core::MutableAttributedString::with();
    qsizetype _pos = 0;
};

// "\n", "\r" and U+2029 end lines ("\r\n" together).
[[nodiscard]] bool isLineSeparator(QChar c);

// Runs one pass over the text: `step` is called at every stretch of the attribute that has a
// value, with the value and the stretch's end, and either replaces or steps over; stretches
// without a value are stepped over.
template <class Step>
core::Ref<core::MutableAttributedString> runPass(const core::AttributedString &text,
                                                 const QString &name, Step &&step)
{
    WorkingText w(text);
    while (!w.atEnd()) {
        qsizetype end = 0;
        const core::Id value = w.runAtScan(name, &end);
        if (!value)
            w.stepTo(end);
        else
            step(w, value, end);
    }
    return w.finish();
}

} // namespace tessaline::exporting
