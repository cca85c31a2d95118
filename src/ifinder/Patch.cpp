// A typed rectangle of an analysis image with the mean and deviation of each colour.
#include "ifinder/Patch.h"

#include "ifinder/Image.h"
#include "ifinder/ZubMath.h"

#include <vector>

Patch::Patch(int firstRow, int firstCol, int height, int width, Img::Image& image)
    : type(UNTYPED), firstRow(short(firstRow)), firstCol(short(firstCol)), width(short(width)),
      height(short(height)), image(&image)
{
}

Patch::Patch(int firstRow, int firstCol, int height, int width, Img::Image& image, patch_types type)
    : type(type), firstRow(short(firstRow)), firstCol(short(firstCol)), width(short(width)),
      height(short(height)), image(&image)
{
    doIt();
}

Patch::Patch(int firstRow, int firstCol, int height, int width, Img::Image& image, patch_types type,
             double& red, double& green, double& blue)
    : Patch(firstRow, firstCol, height, width, image, type)
{
    red = meanR;
    green = meanG;
    blue = meanB;
}

template <class Visit>
void Patch::forEachPixel(Visit visit) const
{
    // A negative width or first column visits nothing, while rows above or below the image and
    // columns past its right edge are skipped pixel by pixel, so a patch partly off the image
    // still sums its inside pixels.
    if (width < 0 || firstCol < 0)
        return;
    const int colEnd = firstCol + width;
    const int rowEnd = firstRow + height;
    for (int col = firstCol; col < colEnd && col < image->get_NumCol(); ++col) {
        for (int row = firstRow; row < rowEnd && row >= 0 && row < image->get_NumRows(); ++row) {
            visit(image->getImagePoint(Img::RED, short(row), short(col)),
                  image->getImagePoint(Img::GREEN, short(row), short(col)),
                  image->getImagePoint(Img::BLUE, short(row), short(col)));
        }
    }
}

void Patch::doIt()
{
    double sumR = 0, sumG = 0, sumB = 0;
    // The lambda adds each colour in place, so the sums start at 0 and an empty visit leaves them
    // 0.
    forEachPixel([&](double r, double g, double b) {
        sumR += r;
        sumG += g;
        sumB += b;
    });
    // For example, a 71 x 71 patch with 10 columns past the right edge sums 61 x 71 pixels but
    // divides by 5041. A zero height or width gives 0/0, so every mean is NaN.
    const double area = double(height) * width;
    meanR = sumR / area;
    meanG = sumG / area;
    meanB = sumB / area;
}

void Patch::getSd(double& red, double& green, double& blue)
{
    std::vector<double> reds, greens, blues;
    // Each call gathers the pixels afresh and replaces the stored deviations.
    forEachPixel([&](double r, double g, double b) {
        reds.push_back(r);
        greens.push_back(g);
        blues.push_back(b);
    });
    sdR = ZubMath::Statistics::standardDeviation(reds);
    sdG = ZubMath::Statistics::standardDeviation(greens);
    sdB = ZubMath::Statistics::standardDeviation(blues);
    red = sdR;
    green = sdG;
    blue = sdB;
}
