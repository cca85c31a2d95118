// Renders a scene into a raw camera frame and file, and checks what it wrote against its truth.
#include "images/SceneRenderer.h"

#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "images/SpunTubeRules.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Which colour the sensor measures at (row, col) for a Bayer code: 0 red, 1 green, 2 blue.
int siteChannel(quint16 code, int row, int col)
{
    // Works out which of the four Bayer layouts the code names: rowPhase is the parity of the rows
    // holding red, colPhase the parity of the columns that read green on those rows and blue on
    // the others. For "rg" (rowPhase 0, colPhase 1), row 0 reads red, green, red… and row 1 green,
    // blue, green…. Any code other than bg, gb and rg behaves like gr.
    const int rowPhase = (code == RawImage::bg || code == RawImage::gb) ? 1 : 0;
    const int colPhase = (code == RawImage::rg || code == RawImage::gb) ? 1 : 0;
    const bool phaseColumn = (col & 1) == colPhase;
    if ((row & 1) == rowPhase)
        return phaseColumn ? 1 : 0;
    return phaseColumn ? 2 : 1;
}

double channelOf(const Rgb& colour, int channel)
{
    // Any channel other than 0 or 1 reads blue.
    return channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b;
}

QString bayerName(quint16 code)
{
    // The code packs two characters, high byte first; the name is those two characters in that
    // order.
    return QString(QChar(code >> 8)) + QChar(code & 0xFF);
}

// Mean of one channel over rows [row0, row1] and the given columns.
double meanOver(const Img::Image& image, int channel, int row0, int row1, const QList<int>& columns)
{
    // row1 is inclusive: rows 99..101 over 40 columns average 120 samples.
    double sum = 0;
    for (int r = row0; r <= row1; ++r)
        for (int c : columns)
            sum += image.getImagePoint(short(channel), short(r), short(c));
    return sum / (double(row1 - row0 + 1) * columns.size());
}

// Columns well inside the band, away from every boundary and outside the bands laid over it (fill
// lines), where its colour is uniform.
QList<int> bandInterior(const TruthBand& band, const SceneTruth& truth, int margin)
{
    // A column is kept only when it lies at least `margin` from every truth boundary and outside
    // any band lying strictly inside this one, widened by `margin`. Example: band 100..400 with
    // margin 12 tries columns 112..388; a fill-line band 200..245 inside it removes 188..257.
    QList<int> columns;
    for (int c = band.first + margin; c <= band.last - margin; ++c) {
        const bool nearBoundary = std::any_of(truth.boundaries.begin(), truth.boundaries.end(),
                                              [&](double b) { return std::abs(c - b) < margin; });
        const bool covered = std::any_of(truth.bands.begin(), truth.bands.end(), [&](const TruthBand& other) {
            // Only bands that start after and end before this one count as laid over it, so the
            // band itself and overlapping neighbours never exclude columns.
            return &other != &band && other.first > band.first && other.last < band.last && c >= other.first - margin &&
                   c <= other.last + margin;
        });
        if (!nearBoundary && !covered)
            columns.append(c);
    }
    return columns;
}

void checkBands(const Img::Image& image, const SceneTruth& truth, double stretch, QStringList& problems)
{
    for (const TruthBand& band : truth.bands) {
        // A band without its own row is sampled on centerRow; with that row missing too, row 0 is
        // used.
        const int centre = band.row >= 0 ? band.row : truth.rows.value(QStringLiteral("centerRow"));
        const QList<int> columns = bandInterior(band, truth, 12);
        // Bands with fewer than 4 interior columns are left unchecked.
        if (columns.size() < 4)
            continue;
        // Tolerance: 3 units, plus 1 % of the expected value, plus six times the noise over the
        // root of half the sample count. Example: expected 2000, stretch 1, noise 4, 100 columns
        // gives 300 samples and 3 + 20 + 24 / 12.25 ≈ 25.
        const double samples = 3.0 * columns.size();
        for (int ch = 0; ch < 3; ++ch) {
            // The truth's colours already carry render's scale; the stretch adds what the analysis
            // image multiplies by.
            const double expected = channelOf(band.colour, ch) * stretch;
            const double measured = meanOver(image, ch, centre - 1, centre + 1, columns);
            const double tolerance = 3 + 0.01 * expected + 6 * stretch * truth.noiseSigma / std::sqrt(samples / 2);
            if (std::abs(measured - expected) > tolerance)
                problems << QStringLiteral("band %1 channel %2: %3 instead of %4")
                                .arg(band.name).arg(ch).arg(measured).arg(expected);
        }
    }
}

// Every named row must read, in green over every 7th column, at least twice row + 20 (or row − 20
// when row + 20 is past the frame). In a 200-row frame row 160 is compared with 180, row 185 with
// 165.
void checkStructureRows(const Img::Image& image, const SceneTruth& truth, QStringList& problems)
{
    QList<int> columns;
    for (int c = 0; c < image.get_NumCol(); c += 7)
        columns.append(c);
    for (auto it = truth.rows.begin(); it != truth.rows.end(); ++it) {
        const int row = it.value();
        const int between = row + 20 < image.get_NumRows() ? row + 20 : row - 20;
        const double on = meanOver(image, Img::GREEN, row, row, columns);
        const double off = meanOver(image, Img::GREEN, between, between, columns);
        if (on < off * 2)
            problems << QStringLiteral("%1 at row %2 not brighter than row %3: %4 against %5")
                            .arg(it.key()).arg(row).arg(between).arg(on).arg(off);
    }
}

}  // namespace

SceneTruth SceneRenderer::render(const Scene& scene, const RenderOptions& options, RawImage& frame)
{
    // The window's origin decides the Bayer code, so odd origins shift every site's colour.
    const quint16 code = RawImage::bayerForWindow(options.firstRow, options.firstCol);
    std::mt19937 random(options.seed);
    // One normal draw per pixel in row-major order from a seeded generator: the same seed and
    // scene give the same frame.
    std::normal_distribution<double> noise(0.0, 1.0);
    // Values are kept unscaled until the brightest one, noise included, is known.
    std::vector<double> values(size_t(scene.width) * scene.height);
    double brightest = 0;
    for (int r = 0; r < scene.height; ++r)
        for (int c = 0; c < scene.width; ++c) {
            // Each site keeps only the channel its Bayer position measures.
            double value = channelOf(scene.colourAt(r, c), siteChannel(code, r, c));
            if (options.noiseSigma > 0)
                value += options.noiseSigma * noise(random);
            values[size_t(r) * scene.width + c] = value;
            brightest = std::max(brightest, value);
        }

    // One scale for the whole frame: the exposure, or the one that puts its brightest value at
    // exactly 3900.
    const double scale = scene.exposure > 0 ? scene.exposure : brightest > 0 ? BRIGHTEST / brightest : 1.0;
    // The frame's dimensions come from its constructor; only its pixels are replaced here.
    frame.clear();
    frame.getPixels()->reserve(qsizetype(values.size()));
    for (double value : values)
        frame.append((unsigned short)std::clamp(std::lround(value * scale), 0L, 4095L));
    frame.setBayer(RawImage::bayer(code));

    SceneTruth truth = scene.truth();
    truth.bayer = bayerName(code);
    // A scene that sets its own scale (a calibration rod) keeps it; others take the header's.
    if (truth.ppm <= 0)
        truth.ppm = options.ppm;
    truth.seed = options.seed;
    // Noise, exposure and band colours are restated in the frame's units so verify can compare
    // them directly.
    truth.noiseSigma = options.noiseSigma * scale;
    truth.exposure = std::max(scene.exposure, 0.0);
    for (TruthBand& band : truth.bands)
        band.colour = Rgb{band.colour.r * scale, band.colour.g * scale, band.colour.b * scale};
    return truth;
}

QStringList SceneRenderer::verify(const QString& rawPath, const RawImage& rendered, const SceneTruth& truth)
{
    QStringList problems;
    ImageEnvironment env;
    RawImage back(rawPath, env);
    // The file is read back with a fresh environment; every header field written must return
    // unchanged, and the revision must be 2.
    if (back.getRevision() != 2 || back.getWidth() != rendered.getWidth() ||
        back.getHeight() != rendered.getHeight() || back.getBayer() != rendered.getBayer() ||
        back.getFirstRow() != rendered.getFirstRow() || back.getFirstCol() != rendered.getFirstCol())
        problems << QStringLiteral("header read back differs from the frame written");
    if (*back.getPixels() != *rendered.getPixels())
        problems << QStringLiteral("pixels read back differ from the frame written");
    // An empty frame counts as brightest 0.
    const int brightest = back.getPixels()->isEmpty()
                              ? 0
                              : *std::max_element(back.getPixels()->begin(), back.getPixels()->end());
    if (truth.exposure <= 0 && brightest != BRIGHTEST)
        problems << QStringLiteral("brightest pixel is not %1").arg(BRIGHTEST);
    // Analysis checks only run once the file matches what was written.
    if (!problems.isEmpty())
        return problems;
    // The analysis image stretches a frame to 3900 unless that takes more than 2.5 times.
    const double stretch = brightest > 0 && BRIGHTEST / double(brightest) <= 2.5 ? BRIGHTEST / double(brightest) : 1.0;

    Img::Image image;
    // Any result other than 1 ends verification with this problem.
    if (image.put_image(&back) != 1)
        return problems << QStringLiteral("analysis image refused the frame");
    // An empty rotor has no bands; its named rows are checked instead.
    if (truth.kind == QLatin1String("emptyRotor"))
        checkStructureRows(image, truth, problems);
    else
        checkBands(image, truth, stretch, problems);
    if (truth.kind == QLatin1String("spunTube") || truth.kind == QLatin1String("porcineTube"))
        problems << SpunTubeRules::check(image, truth);
    return problems;
}

// Steps run in order: raw file, truth file, verification of the raw file, then a preview. A failed
// write returns that single problem; a failed preview is added to verification's problems.
QStringList SceneRenderer::writeScene(const Scene& scene, const RenderOptions& options, const QString& basePath)
{
    ImageEnvironment env(options.ppm);
    env.dateText = options.dateText;
    RawImage frame(short(scene.width), short(scene.height), options.firstRow, options.firstCol, env);
    const SceneTruth truth = render(scene, options, frame);

    const QString rawPath = basePath + QStringLiteral(".raw");
    if (!frame.writeFile(rawPath))
        return {QStringLiteral("could not write %1").arg(rawPath)};
    if (!truth.write(basePath + QStringLiteral(".truth.json")))
        return {QStringLiteral("could not write %1.truth.json").arg(basePath)};
    QStringList problems = verify(rawPath, frame, truth);

    // The preview is built from the file as read back, not from the frame in memory.
    ImageEnvironment previewEnv;
    RawImage back(rawPath, previewEnv);
    Img::Image image;
    if (image.put_image(&back) != 1 || !writePreview(image, basePath + QStringLiteral(".png")))
        problems << QStringLiteral("could not write %1.png").arg(basePath);
    return problems;
}

bool SceneRenderer::writePreview(const Img::Image& image, const QString& path)
{
    return preview(image).save(path, "PNG");
}

QImage SceneRenderer::preview(const Img::Image& image)
{
    QImage picture(image.get_NumCol(), image.get_NumRows(), QImage::Format_RGB32);
    // Maps 0..3900 onto 0..255: 1950 becomes 127, anything above 3900 saturates at 255 and NaN is
    // black.
    auto level = [](double value) { return std::isnan(value) ? 0 : int(std::clamp(value * 255.0 / BRIGHTEST, 0.0, 255.0)); };
    for (short r = 0; r < image.get_NumRows(); ++r) {
        const std::vector<double> red = image.getImageRow(Img::RED, r, 0, image.get_NumCol());
        const std::vector<double> green = image.getImageRow(Img::GREEN, r, 0, image.get_NumCol());
        const std::vector<double> blue = image.getImageRow(Img::BLUE, r, 0, image.get_NumCol());
        // Format_RGB32 holds one 32-bit QRgb per pixel, so a scan line can be written as an array
        // of them.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(r));
        for (int c = 0; c < image.get_NumCol(); ++c)
            line[c] = qRgb(level(red[c]), level(green[c]), level(blue[c]));
    }
    return picture;
}
