// oxelfontgen: draws the five LCD fonts and the fixed pictures and writes them as C++ data.
// Usage: oxelfontgen OUTPUT_DIR [FONT_DIR]; OUTPUT_DIR is the program's src/machine/fonts and
// FONT_DIR holds the DejaVu files of the Debian package fonts-dejavu-core.
#include "CodeWriter.h"
#include "Repertoire.h"
#include "SymbolArt.h"
#include "TextRenderer.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Chooses how a cell's pixels are made: a hand-drawn pattern for its key wins over everything,
// then rendering for text, then the generator's own drawing.
CellImage drawGlyph(const GlyphSpec& design, const FontSpec& font, const TextRenderer& renderer)
{
    if (font.handDrawn.contains(design.character)) {
        // Any failure in the pattern is thrown again with the glyph's name in front, so the
        // message names the glyph.
        try {
            return CellImage::fromRows(font.handDrawn.value(design.character), design.width, design.height);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("hand-drawn " + design.name.toStdString() + ": " + e.what());
        }
    }
    if (design.art == Art::Text)
        return renderer.render(design.character, design.width, design.height, design.name);
    // Symbols are placed using the font's baseline; the renderer is passed for the AM and PM
    // ligatures, which are rendered as text.
    return drawSymbol(design.art, design.width, design.height, font.style.baseline, renderer);
}

}  // namespace

int main(int argc, char** argv)
{
    // An offscreen platform lets the generator run without a display; a platform already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: oxelfontgen OUTPUT_DIR [FONT_DIR]\n");
        return 2;
    }
    const QString outDir = args.at(1);
    const QString fontDir = args.value(2, QStringLiteral("/usr/share/fonts/truetype/dejavu"));
    const QString bold = fontDir + QStringLiteral("/DejaVuSans-Bold.ttf");
    try {
        // Index 1 is MediumProFont, whose style and baseline the shared symbols use.
        const QList<FontSpec> fonts = allFonts(fontDir);
        // The shared key symbols take the medium font's baseline.
        const TextRenderer mediumRenderer(fonts.at(1).style);
        QList<DrawnGlyph> shared;
        for (const GlyphSpec& design : sharedGlyphs()) {
            // drawSymbol has no case for SmallOxel and would throw, so the run symbol is drawn
            // here.
            const CellImage cell = design.art == Art::SmallOxel
                                       ? drawRunSymbol()
                                       : drawGlyph(design, fonts.at(1), mediumRenderer);
            shared.append({design, cell});
        }
        writeSharedBits(outDir, shared);

        for (const FontSpec& font : fonts) {
            const TextRenderer renderer(font.style);
            // A hand-drawn key that matches no glyph of this font would never be used, so it stops
            // the generator instead.
            for (const QString& key : font.handDrawn.keys())
                if (std::none_of(font.glyphs.begin(), font.glyphs.end(),
                                 [&key](const GlyphSpec& g) { return g.character == key; }))
                    throw std::runtime_error("hand-drawn " + key.toStdString() + " is not in " +
                                             font.className.toStdString());
            QList<DrawnGlyph> glyphs;
            for (const GlyphSpec& design : font.glyphs) {
                // A shared glyph gets a blank cell of its own size; its bits are the shared array
                // written above.
                if (design.shared)
                    glyphs.append({design, CellImage(design.width, design.height)});
                else
                    glyphs.append({design, drawGlyph(design, font, renderer)});
            }
            const DrawnGlyph undefined{font.undefined,
                                       drawUndefined(font.undefined.width, font.undefined.height,
                                                     font.undefinedRightBorder)};
            writeFontGlyphs(outDir, font, glyphs, undefined);
        }

        writePictures(outDir, {{"OxelButton", drawOxelButton(bold)},
                               {"Exclamation", drawExclamation()},
                               {"OxelLogo", drawOxelLogo(bold)},
                               {"OxelLogoTM", drawOxelLogoTM(bold)}});
    } catch (const std::exception& e) {
        // Every failure ends here with exit status 1; a usage error returns 2 instead.
        std::fprintf(stderr, "oxelfontgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
