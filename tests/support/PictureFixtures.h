#pragma once
// Small pictures that tests write as files: JPEGs in each coding, BMPs, icons.
#include <QByteArray>
#include <QImage>

// Baseline is 4:2:0; Restart has a restart marker after every block row; Exif carries an EXIF block.
enum class JpegKind {
    Baseline, Progressive, Grayscale, Cmyk, Ycck, Yuv444, Yuv422, Restart, Exif,
    ProgressiveYuv444, ProgressiveYuv422, ProgressiveGrayscale,  // progressive in other samplings
};

// The image encoded with libjpeg. CMYK is written the way Adobe programs store it: inverted, with
// the Adobe marker that libjpeg adds for CMYK and YCCK.
QByteArray EncodeJpeg(const QImage& image, JpegKind kind, int quality = 95);
// A picture of the given size with a colour ramp, so that scaled copies differ from each other.
QImage RampImage(int width, int height, int seed = 0);
// The image as a BMP or ICO file through Qt's writers.
QByteArray EncodeWithQt(const QImage& image, const char* format);
