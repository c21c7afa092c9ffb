#pragma once
// Turns the pages of a PDF file into pictures with pdftoppm.
#include <QImage>
#include <QString>
#include <vector>

// Every page at the given resolution, in order; empty when the file cannot be rendered.
std::vector<QImage> RenderPdfPages(const QString& pdfPath, int dpi);
