// The analysis tool's marked picture: stretched to the frame's own range, and a stretch of
// columns shown again magnified, block for block.
#include "MarkedPicture.h"

#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int FIRST = 1000;
constexpr int LAST = 1040;
constexpr int MARKED = 1020;
constexpr int ROWS = 60;

// A dim frame, the same down every column: a dark band, a grey left part, a ramp over FIRST..LAST
// to the bright right part, and one hot pixel.
void dimRamp(RawImage& frame)
{
    for (int r = 0; r < frame.getHeight(); ++r)
        for (int c = 0; c < frame.getWidth(); ++c) {
            const int value = c < 100 ? 100 : c < FIRST ? 400 : c <= LAST ? 400 + 20 * (c - FIRST) : 1200;
            frame.append((unsigned short)(r == 7 && c == 2000 ? 4095 : value));
        }
    frame.setBayer(RawImage::gr);
}

QVector<QRgb> rowOf(const QImage& picture, int y, int from, int count)
{
    QVector<QRgb> row;
    for (int x = from; x < from + count; ++x)
        row.append(picture.pixel(x, y));
    return row;
}

}  // namespace

TEST(AnalyzeToolPicture, TheFrameIsStretchedToItsRangeAndTheInsetMagnifiesItsColumnsBlockForBlock)
{
    ImageEnvironment environment;
    RawImage frame(2592, ROWS, 0, 0, environment);
    dimRamp(frame);
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame), 1);
    MarkedPicture picture(image, QStringLiteral("ramp"));
    picture.mark({double(MARKED), QStringLiteral("Mid"), false});
    picture.inset(FIRST, LAST, ROWS / 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ramp.png"));
    ASSERT_TRUE(picture.save(path));
    const QImage png = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(png.isNull());

    // The image's rows: those whose far right shows the bright part.
    std::vector<int> imageRows;
    for (int y = 0; y < png.height(); ++y)
        if (qGreen(png.pixel(2500, y)) > 0)
            imageRows.push_back(y);
    ASSERT_GE(int(imageRows.size()), ROWS);
    imageRows.resize(ROWS);
    EXPECT_EQ(imageRows.back() - imageRows.front(), ROWS - 1);
    // Stretched: the bright part is white and the dark band black, whatever the hot pixel says.
    const int middle = imageRows[ROWS / 2];
    EXPECT_GE(qGreen(png.pixel(2500, middle)), 250);
    EXPECT_EQ(qGreen(png.pixel(50, middle)), 0);

    // The inset's bottom rows: black but for the magnified columns.
    const QVector<QRgb> inset = rowOf(png, png.height() - 10, 0, png.width());
    const int left = int(std::find_if(inset.begin(), inset.end(), [](QRgb p) { return p != qRgb(0, 0, 0); }) -
                         inset.begin());
    ASSERT_LT(left, png.width());
    int magnification = 0;
    while (inset[left + magnification] == inset[left])
        ++magnification;
    EXPECT_GE(magnification, 4);
    // Each column of the image, FIRST to LAST, is a block of `magnification` pixels in order, as
    // one of the image's rows shows it (the colours of a Bayer frame alternate by row); the marked
    // column carries its line in the image and is skipped.
    bool matched = false;
    for (int y : imageRows) {
        bool same = true;
        for (int c = FIRST; c <= LAST && same; ++c)
            for (int k = 0; k < magnification && same; ++k)
                same = c == MARKED || inset[left + (c - FIRST) * magnification + k] == png.pixel(c, y);
        matched = matched || same;
    }
    EXPECT_TRUE(matched);
    // Nothing of the image beyond the columns shown.
    EXPECT_EQ(inset[left + (LAST - FIRST + 1) * magnification], qRgb(0, 0, 0));
    EXPECT_EQ(inset[left - 1], qRgb(0, 0, 0));
}
