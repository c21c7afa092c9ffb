// The plug-in host TSPIs: search, list and format registration.
#include "plugins/SPIs.h"

#include "platform/pictures/PictureFormats.h"
#include "platform/text/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>

namespace {

QString AppendSlash(const QString& folder) {
    return folder.isEmpty() || folder.endsWith('/') ? folder : folder + '/';
}

// The extension one pattern piece names: the text after its first ".", or the whole piece.
QString PieceExtension(const QString& piece) {
    const qsizetype dot = piece.indexOf('.');
    return dot < 0 ? piece : piece.mid(dot + 1);
}

// The own extension of a pattern entry: the text from its last ".", empty without one.
QString EntryExtension(const QString& entry) {
    const qsizetype dot = entry.lastIndexOf('.');
    return dot < 0 ? QString() : entry.mid(dot);
}

}  // namespace

QString ExtensionWithDot(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot > fileName.lastIndexOf('/') ? fileName.mid(dot) : QString();
}

QString SusiePluginFolder() {
    // A missing key or value, a value that is not text or a registry that does not read: no folder.
    try {
        const Registry registry;
        if (!registry.KeyExists(SusiePluginKey)) return QString();
        const std::optional<RegValue> value = registry.ReadValue(SusiePluginKey, QStringLiteral("Path"));
        // A relative folder would be found from the current folder, which is searched only when asked.
        return value && value->IsText() && QDir::isAbsolutePath(value->text) ? value->text : QString();
    } catch (const ERegistryException&) {
        return QString();
    }
}

TSPIs::TSPIs(QObject* owner) : QObject(owner) {
    TSPIs* none = nullptr;
    if (!global_.compare_exchange_strong(none, this)) throw ESPIDupCreateSPIs(MsgSPIDupCreateSPIs);
}

TSPIs::~TSPIs() {
    TSPIs* self = this;
    global_.compare_exchange_strong(self, nullptr);
    Clear();
}

void TSPIs::Loaded() {
    if (AutoSearch) Search(QStringLiteral("*.spi"));
}

QString TSPIs::OptionFolder(TSPISearchOption option) const {
    switch (option) {
    case TSPISearchOption::spsSusieDir: return SusiePluginFolder();
    case TSPISearchOption::spsAppDir: return QCoreApplication::applicationDirPath();
    case TSPISearchOption::spsCurrentDir: return QDir::currentPath();
    case TSPISearchOption::spsSystemDir:
    case TSPISearchOption::spsWindowsDir: return QString();
    }
    return QString();
}

void TSPIs::Search(const QString& mask) {
    const qsizetype slash = mask.lastIndexOf('/');
    if (slash >= 0) {
        SearchFolder(mask.left(slash + 1), mask.mid(slash + 1));
        return;
    }
    for (const TSPISearchOption option : {TSPISearchOption::spsSusieDir, TSPISearchOption::spsAppDir,
                                          TSPISearchOption::spsCurrentDir, TSPISearchOption::spsSystemDir,
                                          TSPISearchOption::spsWindowsDir}) {
        if (!(SearchOptions & SearchOptionBit(option))) continue;
        const QString folder = OptionFolder(option);
        if (!folder.isEmpty()) SearchFolder(AppendSlash(folder), mask);
    }
}

void TSPIs::SearchFolder(const QString& folderName, const QString& pattern) {
    // The same folder reached by two names is one folder: its plug-ins load once.
    const QString canonical = QDir(folderName).canonicalPath();
    if (canonical.isEmpty()) return;
    const QString folder = AppendSlash(canonical);
    // Regular files only, hidden ones left out, matched without regard to case (as the host compares
    // plug-in names) and taken in name order.
    QDir dir(folder);
    QStringList names = dir.entryList({pattern}, QDir::Files, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    QStringList fresh;
    for (const QString& name : names)
        if (IndexOf(folder + name) < 0) fresh.append(folder + name);

    for (const QString& fileName : fresh) {
        bool accept = true;
        if (OnSearching) OnSearching(this, fileName, accept);
        if (!accept) continue;
        std::unique_ptr<TSPI> spi = CreateSPIForFile(fileName);
        if (!spi) continue;
        TSPI* const added = spi.get();
        try {
            accept = true;
            if (OnSearch) OnSearch(this, added, accept);
            if (accept) Add(std::move(spi));
        } catch (const std::exception&) {
            // A handler or a registration refused this plug-in: leave it out and go on.
            const auto it = std::find_if(list_.begin(), list_.end(), [&](const auto& p) { return p.get() == added; });
            if (it != list_.end()) list_.erase(it);
        }
    }
}

void TSPIs::Add(std::unique_ptr<TSPI> spi) { Insert(Count(), std::move(spi)); }

void TSPIs::Insert(int index, std::unique_ptr<TSPI> spi) {
    if (index < 0 || index > Count()) throw std::out_of_range("TSPIs::Insert");
    TSPI* const added = spi.get();
    list_.insert(list_.begin() + index, std::move(spi));
    if (auto* in = dynamic_cast<TInSPI*>(added)) RegisterFormats(*in);
}

void TSPIs::RegisterFormats(TInSPI& spi) {
    for (qsizetype i = 0; i < spi.FilterPatterns().size(); ++i) {
        const QString& description = spi.FormatNames().at(i);
        // The pieces of one entry are handled from the last to the first.
        QString rest = spi.FilterPatterns().at(i);
        while (!rest.isEmpty()) {
            const qsizetype semicolon = rest.lastIndexOf(';');
            const QString piece = semicolon < 0 ? rest : rest.mid(semicolon + 1);
            rest = semicolon < 0 ? QString() : rest.left(semicolon);
            const QString extension = PieceExtension(piece);
            TGraphicClass graphicClass = defaultGraphicClass_;
            if (OnPictureRegister) OnPictureRegister(this, &spi, extension, description, graphicClass);
            if (graphicClass) PictureFormats::Instance().Register(extension, description, *graphicClass);
        }
    }
}

void TSPIs::Delete(int index) {
    if (index < 0 || index >= Count()) throw std::out_of_range("TSPIs::Delete");
    list_.erase(list_.begin() + index);
}

void TSPIs::Clear() {
    while (!list_.empty()) Delete(0);
}

int TSPIs::IndexOf(const QString& fileName) const {
    for (int i = 0; i < Count(); ++i)
        if (list_[size_t(i)]->FileName().compare(fileName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TSPIs::CollectPlugins(const std::vector<TSPIClass>& classes, const QString& fileName,
                           std::vector<TSPI*>& list) const {
    const QString ext = ExtensionWithDot(fileName);
    for (const auto& spi : list_) {
        if (std::none_of(classes.begin(), classes.end(), [&](TSPIClass c) { return c(spi.get()); })) continue;
        const bool fits = !ext.isEmpty() && std::any_of(spi->FilterPatterns().begin(), spi->FilterPatterns().end(),
                                                        [&](const QString& entry) {
                                                            return EntryExtension(entry).compare(
                                                                       ext, Qt::CaseInsensitive) == 0;
                                                        });
        if (fits)
            list.insert(list.begin(), spi.get());
        else
            list.push_back(spi.get());
    }
}
