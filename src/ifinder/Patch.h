// A typed rectangle of an analysis image with the mean and deviation of each colour.
#pragma once

namespace Img {
class Image;
}

// A rectangle of the analysis image and its colour statistics. The means are taken over the
// pixels inside the image but divided by the full rectangle's area.
class Patch {
public:
    enum patch_types {
        FLOAT_TOP = 0,
        FLOAT_BOTTOM = 1,
        PLATELET_DIFFUSION = 2,
        CLOSURE = 3,
        LUMOGEN = 4,
        UNTYPED = 7,
    };

    // Untyped; nothing is computed. Note the height comes before the width.
    Patch(int firstRow, int firstCol, int height, int width, Img::Image& image);
    // Computes the means.
    Patch(int firstRow, int firstCol, int height, int width, Img::Image& image, patch_types type);
    // Computes the means and copies them out.
    Patch(int firstRow, int firstCol, int height, int width, Img::Image& image, patch_types type,
          double& red, double& green, double& blue);

    void doIt();
    // Computes, stores and copies out the three standard deviations; throws the integer 1 when
    // no pixel of the rectangle lies inside the image.
    void getSd(double& red, double& green, double& blue);

    patch_types getType() const { return type; }
    short getFirstRow() const { return firstRow; }
    short getFirstCol() const { return firstCol; }
    short getWidth() const { return width; }
    short getHeight() const { return height; }
    double getMeanR() const { return meanR; }
    double getMeanG() const { return meanG; }
    double getMeanB() const { return meanB; }
    double getSdR() const { return sdR; }
    double getSdG() const { return sdG; }
    double getSdB() const { return sdB; }

private:
    // Calls visit(red, green, blue) for each pixel inside the image, columns outer, rows inner.
    template <class Visit>
    void forEachPixel(Visit visit) const;

    patch_types type;
    short firstRow;
    short firstCol;
    short width;
    short height;
    Img::Image* image;
    double meanR = 0;
    double meanG = 0;
    double meanB = 0;
    double sdR = 0;
    double sdG = 0;
    double sdB = 0;
};
