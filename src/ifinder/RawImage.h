// One camera frame as the sensor delivered it, and its raw image file.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QList>
#include <QString>

class ImageEnvironment;
class QFile;
class QFileDevice;

// A window of the 12-bit Bayer sensor: its size, origin, Bayer code and one 16-bit value per
// pixel in row-major order, bound to the environment it was taken in. Written and read as the
// raw image file: a 32-byte little-endian header, the pixels and an MD5 digest.
class RawImage {
public:
    // The colours of the first two pixels of the first row, as two ASCII letters, first letter
    // in the high byte.
    enum bayer : quint16 { gr = 0x6772, rg = 0x7267, bg = 0x6267, gb = 0x6762 };

    static constexpr qint32 HEADER_SIZE = 32;
    static constexpr short HEADERLESS_WIDTH = 2592;
    static constexpr short HEADERLESS_HEIGHT = 200;

    // The code of a window whose origin is (firstRow, firstCol): the sensor's pattern begins
    // green, red on even rows and blue, green on odd rows.
    static bayer bayerForWindow(short firstRow, short firstCol);

    // Whether a scale in pixels per millimetre is one the instrument can have: within the local
    // scales the calibration rod's measurement accepts. NaN and infinities are not.
    static bool scaleInRange(double ppm);
    // "39.81 to 47.91 pixels per mm", for messages.
    static QString scaleRangeText();

    RawImage(short width, short height, short firstRow, short firstCol, ImageEnvironment& environment);
    RawImage(const QString& fileName, ImageEnvironment& environment);
    virtual ~RawImage();
    RawImage(const RawImage&) = delete;
    RawImage& operator=(const RawImage&) = delete;

    short getWidth() const { return width; }
    short getHeight() const { return height; }
    short getFirstRow() const { return firstRow; }
    short getFirstCol() const { return firstCol; }
    short getBayer() const { return short(code); }
    void setBayer(bayer value) { code = value; }
    // 0 nothing read, 1 a revision-0 or headerless file, 2 a revision-1 file or a new frame.
    int getRevision() const { return revision; }
    // The environment the frame is bound to.
    ImageEnvironment* getEnvironment() const { return environment; }

    QList<unsigned short>* getPixels() { return &pixels; }
    const QList<unsigned short>* getPixels() const { return &pixels; }
    // The pixel at (row, col); `fallback` outside the window, 0 past the end of a short list.
    unsigned short getPixel(short row, short col, unsigned short fallback) const;
    void append(unsigned short value) { pixels.append(value); }
    void clear() { pixels.clear(); }

    // Writes the revision-1 file through a temporary file and a rename; a frame that cannot be
    // written leaves an existing file of that name untouched.
    bool writeFile(const QString& fileName);
    // Loads the file into this frame and, from a revision-1 header, into the environment. A
    // revision-1 header whose scale is out of range, or whose frame the analysis image cannot
    // hold, is refused like a wrong size, before any pixel is read. Only a regular file is read;
    // the read never waits for a writer.
    void readFile(const QString& fileName);
    // Why the last file read does not give a whole frame ("cannot be read: no such file or
    // directory", "is truncated or not a raw image file: ...", "header scale ... is outside ...",
    // "a frame of W x H does not fit the analysis image (...)"), or empty when it holds every pixel
    // its header, or the headerless size, promises. A short headerless file still loads, padded
    // with zeros, but has a problem. Empty for a frame not read from a file.
    const QString& readProblem() const { return problem; }

private:
    bool openOutputStream(QFileDevice& file, QDataStream& stream);
    // Opens the regular file `fileName` into `file` through a descriptor of its own, left in
    // `descriptor` for the caller to close after the file; false with the problem set otherwise.
    bool openInputStream(QFile& file, QDataStream& stream, int& descriptor);
    bool hasFileHeader(QFileDevice& file);
    bool validForWriting() const;
    bool writeHeader(QDataStream& stream, QCryptographicHash& hash);
    bool readHeader(QDataStream& stream, QCryptographicHash& hash);
    bool writePixels(QDataStream& stream, QCryptographicHash& hash);
    void readPixels(QDataStream& stream, QCryptographicHash& hash);
    bool sizeMatches(QFileDevice& file, qint64 trailerBytes);
    bool scaleAccepted(float ppm);
    void checkDigest(QDataStream& stream, QCryptographicHash& hash);

    short width;
    short height;
    short firstRow;
    short firstCol;
    bayer code = bayer(0);
    QList<unsigned short> pixels;
    ImageEnvironment* environment;
    int revision;
    QString fileName;
    QString problem;
};
