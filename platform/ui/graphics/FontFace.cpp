/*
 * Resolves a font name to a face, then measures and draws that face's glyphs. While a test scope
 * is on, FontFace::named answers with fixed test faces; otherwise the name is split and matched to
 * an installed family, fontconfig lists the files, and one OutlineFace is shared per file, with
 * PieceFace wrapped around it for formula pieces. A face reads its file only when first asked for
 * metrics or glyphs. Measures are in font units with y upward, while painter positions run
 * downward, so the sign changes where the two meet.
 */
#include "FontFace_p.h"

#include "TestFontScope.h"

#include <platform/core/runtime/Log.h>

#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QtEndian>

#include <fontconfig/fontconfig.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace ui {

FontFace::~FontFace() = default;

namespace {

// The families the system names, and what draws them here.
enum class Role
{
    // The role picks the test face under a test scope. For installed fonts only Pieces makes a
    // difference: it wraps the face and refuses bold and italic.
    Text,
    Pieces,
    Repair
};

struct FamilyEntry
{
    QString name;   // the family part of the PostScript names
    QString family; // the installed face family
    Role role;
    QString package; // the Debian package that installs it
};

// Several names may lead to one face: Georgia and DejaVuSerif both use DejaVu Serif, and Symbol
// sees through PieceFace the same math face that DejaVuMathTeXGyre uses directly. A family listed
// here is not looked up under its own name, so a real Helvetica on the machine is not used.
const std::vector<FamilyEntry> &familyTable()
{
    static const std::vector<FamilyEntry> table = {
        {QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), Role::Text,
         QStringLiteral("fonts-urw-base35")},
        {QStringLiteral("Times"), QStringLiteral("Nimbus Roman"), Role::Text,
         QStringLiteral("fonts-urw-base35")},
        {QStringLiteral("Courier"), QStringLiteral("Nimbus Mono PS"), Role::Text,
         QStringLiteral("fonts-urw-base35")},
        // A serif with a large x-height that covers Greek, for the identifiers of formulas.
        {QStringLiteral("Georgia"), QStringLiteral("DejaVu Serif"), Role::Text,
         QStringLiteral("fonts-dejavu-extra")},
        {QStringLiteral("Symbol"), QStringLiteral("DejaVu Math TeX Gyre"), Role::Pieces,
         QStringLiteral("fonts-dejavu-extra")},
        {QStringLiteral("DejaVuSans"), QStringLiteral("DejaVu Sans"), Role::Repair,
         QStringLiteral("fonts-dejavu-core")},
        {QStringLiteral("DejaVuSerif"), QStringLiteral("DejaVu Serif"), Role::Repair,
         QStringLiteral("fonts-dejavu-core")},
        {QStringLiteral("DejaVuMathTeXGyre"), QStringLiteral("DejaVu Math TeX Gyre"), Role::Repair,
         QStringLiteral("fonts-dejavu-extra")},
    };
    return table;
}

const FamilyEntry *tableEntry(const QString &name)
{
    // The match is exact and minds the case: "helvetica" is not in the table and goes on to
    // fontconfig.
    for (const FamilyEntry &e : familyTable())
        if (e.name == name)
            return &e;
    return nullptr;
}

struct Style
{
    bool bold = false;
    bool italic = false;
};

struct ParsedName
{
    QString family;
    Style style;
};

// "Times-BoldItalic" -> Times, bold italic. fontconfig does not read PostScript style
// suffixes, so they are split off here; a name without one is a family in regular style.
ParsedName parseName(const QString &name)
{
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    // The last dash counts, and one at the very start does not, so the family part is never empty.
    // A suffix outside the list stays in the name: "Foo-Light" is looked up whole, in regular
    // style.
    if (dash > 0) {
        const QStringView suffix = QStringView(name).mid(dash + 1);
        static const std::array<std::pair<QStringView, Style>, 10> suffixes = {{
            {u"Roman", {}},
            {u"Regular", {}},
            {u"Book", {}},
            {u"Plain", {}},
            {u"Bold", {true, false}},
            {u"Italic", {false, true}},
            {u"Oblique", {false, true}},
            {u"BoldItalic", {true, true}},
            {u"BoldOblique", {true, true}},
            {u"Medium", {}},
        }};
        for (const auto &[text, style] : suffixes)
            if (suffix == text)
                return {name.left(dash), style};
    }
    return {name, {}};
}

QString styleText(Style s)
{
    if (s.bold && s.italic)
        return QStringLiteral("Bold Italic");
    if (s.bold)
        return QStringLiteral("Bold");
    if (s.italic)
        return QStringLiteral("Italic");
    return QStringLiteral("Regular");
}

// Big-endian fields of a font table; out-of-range reads answer 0.
struct TableReader
{
    QByteArray bytes;
    [[nodiscard]] int u16(qsizetype offset) const
    {
        // An absent table arrives as an empty array, so its fields read as zeros and callers need
        // no separate test for it.
        if (offset < 0 || offset + 2 > bytes.size())
            return 0;
        return qFromBigEndian<quint16>(bytes.constData() + offset);
    }
    // Goes back through 16 bits to recover the sign: 0xFFFD is read as 65533 and becomes -3.
    [[nodiscard]] int s16(qsizetype offset) const { return qint16(quint16(u16(offset))); }
};

bool guiApplicationExists()
{
    // A plain QCoreApplication is not enough, because QRawFont relies on the font support of the
    // GUI platform plugin. The cast also gives null when there is no application object.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// An OpenType or TrueType face read from its file. Outlines are taken at pixel size =
// units per em, so they come out in font units and every size scales them exactly.
class OutlineFace final : public FontFace
{
public:
    OutlineFace(QString file, QString family, QString style, int weight, bool italic)
        : _file(std::move(file)), _family(std::move(family)), _style(std::move(style)),
          _weight(weight), _italic(italic)
    {
    }

    QString familyName() const override { return _family; }
    QString styleName() const override { return _style; }
    int weight() const override { return _weight; }
    bool isItalic() const override { return _italic; }
    [[nodiscard]] const QString &file() const { return _file; }

    const FaceMetrics &metrics() const override
    {
        load();
        return _metrics;
    }

    // Looks the character up in a two-level cache and asks Qt only for a slot not yet filled:
    // U+239B is slot 0x9B of page 0x23. A page is allocated at the first character that falls in
    // it, so ordinary text costs a few pages and not a table of all Unicode.
    Glyph glyphForCharacter(char32_t c) const override
    {
        load();
        // Turned away before the page index is formed: _pages has 0x1100 entries, and the highest
        // code point gives 0x10FFFF >> 8 = 0x10FF, the last of them.
        if (!_valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return 0;
        std::unique_ptr<std::array<Glyph, 256>> &page = _pages[c >> 8];
        if (!page) {
            page = std::make_unique<std::array<Glyph, 256>>();
            page->fill(Unknown);
        }
        Glyph &slot = (*page)[c & 0xFF];
        // Unknown marks a slot not yet asked for. Zero cannot do so, since it is a real answer:
        // the face lacks the character.
        if (slot == Unknown) {
            const char32_t ucs4[1] = {c};
            const QString text = QString::fromUcs4(ucs4, 1);
            // Room for two, because a character above U+FFFF is two UTF-16 units. The count goes
            // in as the room in the array.
            quint32 glyphs[2] = {0, 0};
            int count = 2;
            if (!_units.glyphIndexesForChars(text.constData(), int(text.size()), glyphs, &count))
                glyphs[0] = 0;
            slot = glyphs[0];
        }
        return slot;
    }

    const GlyphMetrics &glyphMetrics(Glyph glyph) const override
    {
        static const GlyphMetrics none;
        load();
        if (!_valid || glyph >= _glyphs.size())
            return none;
        // A separate flag is needed because an entry of zeros can be a real result, for a glyph
        // with neither ink nor advance.
        if (!_known[glyph]) {
            GlyphMetrics m;
            const QPainterPath path = _units.pathForGlyph(glyph);
            if (!path.isEmpty()) {
                const QRectF r = path.boundingRect();
                // Qt's outlines have y downward, so top and bottom change places as well as sign:
                // a path from -700 to 10 gets y0 = -10 and y1 = 700.
                m = {r.left(), -r.bottom(), r.right(), -r.top(), 0};
            }
            // The table has a four-byte record, advance first, for each of the first
            // _numberOfHMetrics glyphs; later glyphs share the last advance. With 3 records, glyph
            // 10 reads record 2 at offset 8. With no records the index is -1 and the advance 0.
            const int hm = std::min<int>(int(glyph), _numberOfHMetrics - 1);
            m.advance = hm >= 0 ? _hmtx.u16(qsizetype(hm) * 4) : 0;
            _glyphs[glyph] = m;
            _known[glyph] = true;
        }
        return _glyphs[glyph];
    }

    void drawGlyphs(QPainter &painter, double size, const Glyph *glyphs, const QPointF *positions,
                    int count) const override
    {
        load();
        if (!_valid || count <= 0)
            return;
        auto it = _drawing.find(size);
        if (it == _drawing.end()) {
            // The copy is resized and kept for its size. _units itself must stay at units per em,
            // since every measure is taken from it.
            QRawFont sized = _units;
            sized.setPixelSize(size);
            it = _drawing.insert(size, sized);
        }
        QGlyphRun run;
        run.setRawFont(*it);
        run.setGlyphIndexes(QList<quint32>(glyphs, glyphs + count));
        // The positions are already baseline origins in painter coordinates, so the run as a whole
        // is drawn at (0, 0).
        run.setPositions(QList<QPointF>(positions, positions + count));
        painter.drawGlyphRun(QPointF(0, 0), run);
    }

private:
    static constexpr Glyph Unknown = 0xFFFFFFFF;

    // Opens the file at the first need and fills the mutable fields. When that fails _valid stays
    // false: characters then give glyph 0, glyphs measure empty and nothing is drawn.
    void load() const
    {
        if (_loaded)
            return;
        // Set before the work, for two reasons: a failure is logged once and not tried again, and
        // the cap height fallback below calls methods that enter load a second time and must
        // return at once.
        _loaded = true;
        if (!guiApplicationExists()) {
            core::Log::error(
                QStringLiteral("Fonts need the GUI application object: %1 not loaded").arg(_file));
            return;
        }
        // The size of 1000 is provisional: units per em stand in the "head" table, which can be
        // read only once the file is open. Without hinting, outlines are not fitted to the pixel
        // grid, which would falsify the measures.
        const QRawFont probe(_file, 1000, QFont::PreferNoHinting);
        const TableReader head{probe.fontTable("head")};
        const int upem = head.u16(18);
        if (!probe.isValid() || upem <= 0) {
            core::Log::error(QStringLiteral("Font file %1 cannot be read").arg(_file));
            return;
        }
        _units = probe;
        _units.setPixelSize(upem);
        const TableReader hhea{_units.fontTable("hhea")};
        const TableReader os2{_units.fontTable("OS/2")};
        const TableReader maxp{_units.fontTable("maxp")};
        // Kept in a member, unlike the other tables, because advances are read from it later,
        // glyph by glyph.
        _hmtx.bytes = _units.fontTable("hmtx");
        _numberOfHMetrics = hhea.u16(34);
        _metrics.unitsPerEm = upem;
        _metrics.ascender = hhea.s16(4);
        _metrics.descender = hhea.s16(6);
        _metrics.lineGap = hhea.s16(8);
        _metrics.bounds = {double(head.s16(36)), double(head.s16(38)), double(head.s16(40)),
                           double(head.s16(42)), 0};
        const int glyphCount = maxp.u16(4);
        // Sized once and not grown afterwards, so the references that glyphMetrics returns stay
        // valid as long as the face.
        _glyphs.assign(size_t(glyphCount), {});
        _known.assign(size_t(glyphCount), false);
        _pages.resize(0x1100);
        // Must come after the vectors are sized and before the cap height is found: while this is
        // false the look-up of "H" answers nothing, and the fallback would give 0.
        _valid = true;
        // The cap height came with version 2 of this table and takes bytes 88 and 89, hence the
        // minimum of 90.
        if (os2.u16(0) >= 2 && os2.bytes.size() >= 90) {
            _metrics.capHeight = os2.s16(88);
        } else {
            // Older tables have no cap height: the ink top of "H" stands for it.
            _metrics.capHeight = glyphMetrics(glyphForCharacter(U'H')).y1;
        }
    }

    QString _file;
    QString _family;
    QString _style;
    int _weight;
    bool _italic;

    mutable bool _loaded = false;
    mutable bool _valid = false;
    mutable QRawFont _units;
    mutable FaceMetrics _metrics;
    mutable TableReader _hmtx;
    mutable int _numberOfHMetrics = 0;
    mutable std::vector<GlyphMetrics> _glyphs;
    mutable std::vector<bool> _known;
    // Character to glyph, one page of 256 characters at a time.
    mutable std::vector<std::unique_ptr<std::array<Glyph, 256>>> _pages;
    mutable QHash<double, QRawFont> _drawing;
};

// The pieces of integral signs and fences, at the glyph identifiers the formula engine
// addresses, taken from the characters of a math face.
enum class PieceKind
{
    // The kind says which edge of the piece is fixed when it is placed: the top, the bottom or
    // neither.
    Upper,
    Lower,
    Extension
};

struct Piece
{
    Glyph id;
    char32_t character;
    PieceKind kind;
};

const std::vector<Piece> &pieceTable()
{
    // Searched by identifier for measuring and drawing, and by character for text. Both must stay
    // unique, since the first match wins, and no identifier may be 0, which stands for no piece.
    static const std::vector<Piece> table = {
        {71, 0x2320, PieceKind::Upper},      {72, 0x2321, PieceKind::Lower},
        {147, 0x23AE, PieceKind::Extension}, {163, 0x239B, PieceKind::Upper},
        {164, 0x239D, PieceKind::Lower},     {178, 0x239C, PieceKind::Extension},
        {165, 0x239E, PieceKind::Upper},     {166, 0x23A0, PieceKind::Lower},
        {180, 0x239F, PieceKind::Extension}, {149, 0x23A1, PieceKind::Upper},
        {150, 0x23A3, PieceKind::Lower},     {179, 0x23A2, PieceKind::Extension},
        {151, 0x23A4, PieceKind::Upper},     {152, 0x23A6, PieceKind::Lower},
        {181, 0x23A5, PieceKind::Extension}, {171, 0x23D0, PieceKind::Extension},
    };
    return table;
}

const Piece *pieceWithId(Glyph id)
{
    for (const Piece &p : pieceTable())
        if (p.id == id)
            return &p;
    return nullptr;
}

Glyph pieceForCharacter(char32_t c)
{
    for (const Piece &p : pieceTable())
        if (p.character == c)
            return p.id;
    return 0;
}

// The math face draws every piece standing on its baseline; here each upper piece hangs
// from the ascender and each lower piece stands on the descender, so that a fence placed
// by the font's ascender and descender closes.
class PieceFace final : public FontFace
{
public:
    explicit PieceFace(std::shared_ptr<OutlineFace> math) : _math(std::move(math)) {}

    QString familyName() const override { return _math->familyName(); }
    QString styleName() const override { return QStringLiteral("Pieces"); }
    int weight() const override { return _math->weight(); }
    bool isItalic() const override { return false; }
    const FaceMetrics &metrics() const override { return _math->metrics(); }
    Glyph glyphForCharacter(char32_t c) const override { return pieceForCharacter(c); }

    const GlyphMetrics &glyphMetrics(Glyph glyph) const override
    {
        static const GlyphMetrics none;
        const Placed *p = placed(glyph);
        return p ? p->metrics : none;
    }

    void drawGlyphs(QPainter &painter, double size, const Glyph *glyphs, const QPointF *positions,
                    int count) const override
    {
        // Rewrites the run for the math face. An identifier without a piece is dropped together
        // with its position, so the two arrays stay in step.
        const double scale = size / metrics().unitsPerEm;
        std::vector<Glyph> mathGlyphs;
        std::vector<QPointF> moved;
        for (int i = 0; i < count; ++i) {
            if (const Placed *p = placed(glyphs[i])) {
                mathGlyphs.push_back(p->mathGlyph);
                // The shift is upward and painter coordinates run downward, so it is subtracted: a
                // shift of 200 at size 20, with 1000 units per em, moves the glyph up by 4.
                moved.push_back(positions[i] - QPointF(0, p->shift * scale));
            }
        }
        _math->drawGlyphs(painter, size, mathGlyphs.data(), moved.data(), int(mathGlyphs.size()));
    }

private:
    struct Placed
    {
        // Zero marks an identifier that has nothing to draw.
        Glyph mathGlyph;
        double shift; // upward, font units
        GlyphMetrics metrics;
    };

    // Works out the math glyph, its shift and its moved box once per identifier. Failures are
    // stored as well, so that an unknown identifier does not repeat the search, and both returns
    // turn them into null.
    const Placed *placed(Glyph id) const
    {
        auto it = _placed.find(id);
        if (it != _placed.end())
            return it->second.mathGlyph ? &it->second : nullptr;
        Placed placed{0, 0, {}};
        if (const Piece *piece = pieceWithId(id)) {
            const Glyph g = _math->glyphForCharacter(piece->character);
            const GlyphMetrics m = _math->glyphMetrics(g);
            if (g && m.hasInk()) {
                const FaceMetrics &face = _math->metrics();
                // With ascender 900 and descender -300, an upper piece inked from 0 to 700 moves
                // by 200 and ends at 900, while a lower piece standing on 0 moves by -300. An
                // extension keeps its place.
                const double shift = piece->kind == PieceKind::Upper   ? face.ascender - m.y1
                                     : piece->kind == PieceKind::Lower ? face.descender - m.y0
                                                                       : 0.0;
                placed = {g, shift, {m.x0, m.y0 + shift, m.x1, m.y1 + shift, m.advance}};
            }
        }
        it = _placed.emplace(id, placed).first;
        return it->second.mathGlyph ? &it->second : nullptr;
    }

    std::shared_ptr<OutlineFace> _math;
    mutable std::unordered_map<Glyph, Placed> _placed; // node-based: answers stay valid
};

// The fixed test faces, 12 units per em, so that u = size / 12 is one unit.
enum class TestKind
{
    Text,
    Greek,
    Pieces
};

class TestFace final : public FontFace
{
public:
    TestFace(TestKind kind, Style style) : _kind(kind), _style(style)
    {
        _metrics = {12, 9, -3, 0, 7, {}};
        // The bounds enclose the ink boxes that glyphMetrics gives for the kind, so the two change
        // together: Text reaches from -3, for descending letters, up to 7.
        switch (_kind) {
        case TestKind::Text:
            _metrics.bounds = {0, -3, 5, 7, 0};
            break;
        case TestKind::Greek:
            _metrics.bounds = {0, 0, 7, 7, 0};
            break;
        case TestKind::Pieces:
            _metrics.bounds = {0, -3, 2, 9, 0};
            break;
        }
    }

    QString familyName() const override
    {
        switch (_kind) {
        case TestKind::Text:
            return QStringLiteral("Test Text");
        case TestKind::Greek:
            return QStringLiteral("Test Greek");
        case TestKind::Pieces:
            return QStringLiteral("Test Pieces");
        }
        return {};
    }
    QString styleName() const override { return styleText(_style); }
    int weight() const override { return _style.bold ? 700 : 400; }
    bool isItalic() const override { return _style.italic; }
    bool isTestFace() const override { return true; }
    const FaceMetrics &metrics() const override { return _metrics; }

    Glyph glyphForCharacter(char32_t c) const override
    {
        // For Text and Greek the code point itself is the glyph, which lets glyphMetrics tell
        // spaces, descending letters and Greek apart from the identifier alone.
        switch (_kind) {
        case TestKind::Text:
            return c <= 0xFF ? Glyph(c) : 0;
        case TestKind::Greek:
            return c >= 0x370 && c <= 0x3FF ? Glyph(c) : 0;
        case TestKind::Pieces:
            return pieceForCharacter(c);
        }
        return 0;
    }

    const GlyphMetrics &glyphMetrics(Glyph g) const override
    {
        static const GlyphMetrics none;
        static const GlyphMetrics blank{0, 0, 0, 0, 5};
        static const GlyphMetrics letter{0, 0, 5, 7, 5};
        static const GlyphMetrics descending{0, -3, 5, 7, 5};
        static const GlyphMetrics greek{0, 0, 7, 7, 7};
        static const GlyphMetrics endPiece{0, -3, 2, 9, 4};
        static const GlyphMetrics extension{0, 0, 2, 6, 4};
        switch (_kind) {
        case TestKind::Text:
            if (g > 0xFF)
                return none;
            // Control characters and spaces, the no-break space 0xA0 included, advance by 5 units
            // without ink.
            if (g < 0x20 || (g >= 0x7F && g <= 0x9F) || QChar::isSpace(char32_t(g)))
                return blank;
            if (g == 'g' || g == 'j' || g == 'p' || g == 'q' || g == 'y')
                return descending;
            return letter;
        case TestKind::Greek:
            return g >= 0x370 && g <= 0x3FF ? greek : none;
        case TestKind::Pieces:
            if (const Piece *p = pieceWithId(g))
                return p->kind == PieceKind::Extension ? extension : endPiece;
            return none;
        }
        return none;
    }

    void drawGlyphs(QPainter &painter, double size, const Glyph *glyphs, const QPointF *positions,
                    int count) const override
    {
        const double u = size / 12.0;
        // Taken from the pen, as Qt does for real glyph runs, so callers set the colour the same
        // way for every face.
        const QColor colour = painter.pen().color();
        for (int i = 0; i < count; ++i) {
            const GlyphMetrics &m = glyphMetrics(glyphs[i]);
            // The ink box is painted solid. At size 24 u is 2, so a plain letter with its origin
            // at (10, 50) fills x 10 to 20 and y 36 to 50.
            if (m.hasInk())
                painter.fillRect(QRectF(positions[i].x() + m.x0 * u, positions[i].y() - m.y1 * u,
                                        (m.x1 - m.x0) * u, (m.y1 - m.y0) * u),
                                 colour);
        }
    }

private:
    TestKind _kind;
    Style _style;
    FaceMetrics _metrics;
};

std::shared_ptr<FontFace> testFace(TestKind kind, Style style)
{
    static QHash<int, std::shared_ptr<FontFace>> faces;
    // Gives each pair of kind and style its own number, the two low bits holding the style: bold
    // italic Greek is 1 * 4 + 2 + 1 = 7.
    const int key = int(kind) * 4 + (style.bold ? 2 : 0) + (style.italic ? 1 : 0);
    auto it = faces.find(key);
    if (it == faces.end())
        it = faces.insert(key, std::make_shared<TestFace>(kind, style));
    return *it;
}

// One installed face as fontconfig lists it.
struct Candidate
{
    QString file;
    QString family;
    QString style;
    // These three defaults stand when fontconfig has no such value for a face, since
    // FcPatternGetInteger writes only on a match.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
};

// The installed OpenType and TrueType faces whose property (family or PostScript name)
// is the value. Type 1 files have no font tables and are left out; so are faces inside
// collections, which a face read from its file cannot reach.
std::vector<Candidate> installedFaces(const char *property, const QString &value)
{
    std::vector<Candidate> found;
    FcPattern *pattern = FcPatternCreate();
    const QByteArray utf8 = value.toUtf8();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    // Only the properties named here come back, so one read in the loop must also be in this list.
    // The null pointer ends the variable arguments.
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_WEIGHT,
                                            FC_SLANT, FC_WIDTH, FC_FONTFORMAT, nullptr);
    if (FcFontSet *set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern *font = set->fonts[i];
            FcChar8 *file = nullptr, *family = nullptr, *style = nullptr, *format = nullptr;
            int index = 0;
            // The strings fetched here belong to the set, so they are copied into the candidate
            // before the set is destroyed.
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
                continue;
            const QByteArray fmt(reinterpret_cast<const char *>(format));
            if (fmt != "CFF" && fmt != "TrueType")
                continue;
            if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
                continue;
            Candidate c;
            c.file = QString::fromUtf8(reinterpret_cast<const char *>(file));
            if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
                c.family = QString::fromUtf8(reinterpret_cast<const char *>(family));
            if (FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch)
                c.style = QString::fromUtf8(reinterpret_cast<const char *>(style));
            FcPatternGetInteger(font, FC_WEIGHT, 0, &c.weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &c.slant);
            FcPatternGetInteger(font, FC_WIDTH, 0, &c.width);
            found.push_back(std::move(c));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // fontconfig lists in no fixed order.
    std::sort(found.begin(), found.end(),
              [](const Candidate &a, const Candidate &b) { return a.file < b.file; });
    return found;
}

// The candidate of the style: bold or not and slanted or not must hold; among those the
// weight nearest regular or bold and the normal width win.
const Candidate *bestCandidate(const std::vector<Candidate> &candidates, Style style)
{
    const Candidate *best = nullptr;
    int bestScore = 0;
    for (const Candidate &c : candidates) {
        // Both conditions are strict: a family without a bold face gives null for bold, not its
        // regular face. Demi-bold already counts as bold, and oblique as italic.
        if ((c.weight >= FC_WEIGHT_DEMIBOLD) != style.bold ||
            (c.slant != FC_SLANT_ROMAN) != style.italic)
            continue;
        const int target = style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        // Lower is better. For regular, a medium face (weight 100 against 80) of normal width
        // scores 20, while a regular condensed one (width 75 against 100) scores 4 * 25 = 100, so
        // the medium face wins. On a tie the first file in path order stays.
        const int score = std::abs(c.weight - target) + 4 * std::abs(c.width - FC_WIDTH_NORMAL);
        if (!best || score < bestScore) {
            best = &c;
            bestScore = score;
        }
    }
    return best;
}

// Faces are shared per file, so that two names of one face share its caches.
std::shared_ptr<OutlineFace> faceOf(const Candidate &c)
{
    static QHash<QString, std::shared_ptr<OutlineFace>> faces;
    // FcWeightToOpenType turns fontconfig's scale into the usual weight class: its regular, 80,
    // becomes 400 and its bold, 200, becomes 700. Making the face does not open the file.
    auto it = faces.find(c.file);
    if (it == faces.end())
        it = faces.insert(c.file, std::make_shared<OutlineFace>(c.file, c.family, c.style,
                                                                FcWeightToOpenType(c.weight),
                                                                c.slant != FC_SLANT_ROMAN));
    return *it;
}

std::shared_ptr<OutlineFace> installedFace(const QString &family, Style style)
{
    const std::vector<Candidate> candidates = installedFaces(FC_FAMILY, family);
    const Candidate *c = bestCandidate(candidates, style);
    // The pointer leads into the local list, so faceOf must copy what it keeps before this
    // function returns.
    return c ? faceOf(*c) : nullptr;
}

std::shared_ptr<FontFace> resolveInstalled(const QString &fontName)
{
    const ParsedName parsed = parseName(fontName);
    if (const FamilyEntry *entry = tableEntry(parsed.family)) {
        // The pieces have one style, so a bold or italic Symbol gives no font instead of a plain
        // one.
        if (entry->role == Role::Pieces && (parsed.style.bold || parsed.style.italic))
            return nullptr;
        std::shared_ptr<OutlineFace> face = installedFace(entry->family, parsed.style);
        if (!face) {
            core::Log::warning(
                QStringLiteral("Font %1: the face %2 %3 is not installed "
                               "(Debian package %4)")
                    .arg(fontName, entry->family, styleText(parsed.style), entry->package));
            return nullptr;
        }
        // The wrapper is new for each name, with its own cache of placed pieces, but the math face
        // inside it is the shared one.
        if (entry->role == Role::Pieces)
            return std::make_shared<PieceFace>(face);
        return face;
    }
    // Outside the table: an installed face of that PostScript name, else of that family.
    const std::vector<Candidate> exact = installedFaces(FC_POSTSCRIPT_NAME, fontName);
    // The list is sorted by path, so the front is the same file on every run, even when several
    // files carry the name.
    if (!exact.empty())
        return faceOf(exact.front());
    return installedFace(parsed.family, parsed.style);
}

// Knows only the names of the table, so that tests do not depend on the fonts of the machine. A
// family left out by the scope is named as in the table, "Helvetica" and not "Nimbus Sans", and
// then behaves as if it were not installed.
std::shared_ptr<FontFace> resolveTest(const QString &fontName, const TestFontScope &scope)
{
    const ParsedName parsed = parseName(fontName);
    const FamilyEntry *entry = tableEntry(parsed.family);
    if (!entry || scope.leftOutFamilies().contains(entry->name))
        return nullptr;
    switch (entry->role) {
    case Role::Text:
        return testFace(TestKind::Text, parsed.style);
    case Role::Pieces:
        return testFace(TestKind::Pieces, {});
    case Role::Repair:
        return testFace(TestKind::Greek, parsed.style);
    }
    return nullptr;
}

} // namespace

std::shared_ptr<FontFace> FontFace::named(const QString &fontName)
{
    // Comes before the cache, and its answer is not stored, because it depends on the scope: a
    // name left out in one may be present in the next.
    if (const TestFontScope *scope = TestFontScope::innermost())
        return resolveTest(fontName, *scope);
    // fontconfig is asked once per name, found or not.
    static QHash<QString, std::shared_ptr<FontFace>> resolved;
    auto it = resolved.find(fontName);
    // A null face is stored like any other. The warning about a missing face therefore appears
    // once per name, and a font installed while the program runs is not noticed.
    if (it == resolved.end())
        it = resolved.insert(fontName, resolveInstalled(fontName));
    return *it;
}

const QStringList &FontFace::repairFontNames()
{
    // Each of these has a Repair row in familyTable; without one, the name would find nothing
    // under a test scope.
    static const QStringList names = {QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSerif"),
                                      QStringLiteral("DejaVuMathTeXGyre")};
    return names;
}

} // namespace ui
