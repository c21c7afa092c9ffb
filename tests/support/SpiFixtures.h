#pragma once
// The test plug-ins of tests/spi and a plug-in host whose program folder a test chooses.
#include "plugins/SPIs.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef QUIMBO_SPI_DIR
inline QString SpiPath(const QString& variant) { return QStringLiteral(QUIMBO_SPI_DIR "/") + variant + ".spi"; }

// Copies a test plug-in variant into a folder under the given name; returns its canonical path.
inline QString InstallSpi(const TestFolder& folder, const QString& variant, const QString& name) {
    const QString target = folder.FilePath(name);
    QDir().mkpath(QFileInfo(target).path());
    if (!QFile::copy(SpiPath(variant), target)) qFatal("cannot copy %s", qPrintable(variant));
    return QFileInfo(target).canonicalFilePath();
}
#endif

// A host whose program folder is a test folder.
class TestSPIHost : public TSPIs {
public:
    explicit TestSPIHost(QString appFolder = QString()) : appFolder_(std::move(appFolder)) {}
    QString OptionFolder(TSPISearchOption option) const override {
        return option == TSPISearchOption::spsAppDir ? appFolder_ : TSPIs::OptionFolder(option);
    }

private:
    QString appFolder_;
};
