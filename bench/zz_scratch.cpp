/*
 * Builds a vector and a two-by-two matrix from MathML and prints how far their side glyphs lie
 * from the contents and from the edges of the part's box.
 */
#include <formula/parts/ExpressionPart.h>
#include <formula/parts/VectorPart.h>
#include <formula/parts/MatrixPart.h>
#include <platform/core/values/Array.h>
#include <QGuiApplication>
#include <cstdio>
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const char *m : {"<vector><ci>a</ci><ci>b</ci><ci>c</ci></vector>", "<matrix><matrixrow><ci>a</ci><ci>b</ci></matrixrow><matrixrow><ci>c</ci><ci>d</ci></matrixrow></matrix>"}) {
        auto row = core::make<tessaline::ExpressionPart>();
        row->setMathml(QString::fromLatin1(m));
        auto *part = static_cast<tessaline::SchemePart *>(row->partAtIndex(0).get());
        auto size = part->size();
        std::printf("size %g x %g\n", size.width, size.height);
        float cmin = 1e9, cmax = -1e9;
        for (auto &r : part->rects()) { cmin = std::min(cmin, r->rect().minX()); cmax = std::max(cmax, r->rect().maxX()); }
        std::printf("content x %g..%g\n", cmin, cmax);
        float lmax = -1e9, rmin = 1e9, rmax = -1e9;
        for (auto &g : part->glyphObjects()) {
            auto p = g->placementRect();
            // The glyph's origin decides its side: in a box 40 wide, x 3 counts as left and x 35
            // as right.
            if (g->location().x < size.width / 2) lmax = std::max(lmax, p.maxX()); else { rmin = std::min(rmin, p.minX()); rmax = std::max(rmax, p.maxX()); }
        }
        std::printf("left ink ends %g (gap %g); right ink %g..%g (gap %g, passes box by %g)\n", lmax, cmin - lmax, rmin, rmax, rmin - cmax, rmax - size.width);
    }
}
