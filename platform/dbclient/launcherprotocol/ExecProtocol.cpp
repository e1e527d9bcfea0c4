/*
 * Turns field lists into single lines and back. Escaping keeps tabs and newlines out of the
 * fields, so decoding can split on the raw bytes first and unescape each piece afterwards.
 * readLines applies this to a growing receive buffer, from which the caller drops the consumed
 * bytes.
 */
#include "ExecProtocol.h"

namespace dbclient::ExecProtocol {

namespace {

QByteArray escapeField(const QString &field)
{
    const QByteArray utf8 = field.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        auto c = static_cast<unsigned char>(ch);
        // The unsigned value matters: UTF-8 bytes from 0x80 up pass unchanged instead of counting
        // as negative. A tab becomes "%09", and '%' itself "%25".
        if (c == '%' || c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789ABCDEF";
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        } else {
            out.append(ch);
        }
    }
    return out;
}

} // namespace

QByteArray encodeLine(const QStringList &fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line.append('\t');
        line.append(escapeField(fields.at(i)));
    }
    line.append('\n');
    return line;
}

QStringList decodeLine(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    QStringList fields;
    qsizetype start = 0;
    // Runs one step past the last byte to close the final field; an empty line therefore gives one
    // empty field.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line.at(i) == '\t') {
            fields.append(QString::fromUtf8(
                QByteArray::fromPercentEncoding(line.sliced(start, i - start).toByteArray())));
            start = i + 1;
        }
    }
    return fields;
}

core::Result<Lines> readLines(QByteArrayView bytes)
{
    Lines out;
    for (;;) {
        const QByteArrayView rest = bytes.sliced(out.consumed);
        const qsizetype nl = rest.indexOf('\n');
        if (nl < 0) {
            // Without this limit a peer that never sends a newline would make the caller's buffer
            // grow on and on.
            if (rest.size() > MaxLineLength)
                return core::fail(QStringLiteral("Line too long"));
            return out;
        }
        if (nl > MaxLineLength)
            return core::fail(QStringLiteral("Line too long"));
        out.lines.push_back(decodeLine(rest.first(nl)));
        out.consumed += nl + 1;
    }
}

} // namespace dbclient::ExecProtocol
