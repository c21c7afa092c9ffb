#include "support/PdfPages.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

std::vector<QImage> RenderPdfPages(const QString& pdfPath, int dpi) {
    QTemporaryDir out;
    const int rc = QProcess::execute(QStringLiteral("pdftoppm"),
                                     {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdfPath,
                                      out.filePath(QStringLiteral("page"))});
    if (rc != 0) return {};
    // pdftoppm pads the page numbers to the width of the largest, so a name sort is the page order.
    const QStringList names = QDir(out.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    std::vector<QImage> pages;
    for (const QString& name : names) pages.push_back(QImage(out.filePath(name)));
    return pages;
}
