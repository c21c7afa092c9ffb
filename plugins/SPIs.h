#pragma once
// Susie image plug-ins: one object per loaded "*.spi" library, classified by its API version, and
// the one plug-in host TSPIs that finds the libraries and registers the formats of import plug-ins.
#include "platform/files/DynLib.h"
#include "platform/text/Errors.h"
#include "platform/pictures/Graphic.h"
#include "plugins/spi_abi.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

QUIMBO_EXCEPTION(ESPIInvalidSPI, Exception);
QUIMBO_EXCEPTION(ESPIInvalidAPI, Exception);
QUIMBO_EXCEPTION(ESPIFOpenErrorSPI, Exception);
QUIMBO_EXCEPTION(ESPIDupCreateSPIs, Exception);

// A plug-in that never stops answering GetPluginInfo must not hang start-up: no more format
// entries than this are read (no real plug-in declares anywhere near as many).
constexpr int MaxFormatEntries = 1024;

inline const QString MsgSPIInvalidAPI = QStringLiteral("%1は[%2]では使えないSusie Plugin APIです");
inline const QString MsgSPIFOpenError = QStringLiteral("%1:Susie Pluginがロードできませんでした");
inline const QString MsgSPIDupCreateSPIs = QStringLiteral("TSPIs は複数生成できません");

// A loaded plug-in library. Complete once created; calls into one library are serialised.
class TSPI {
public:
    TSPI(const TSPI&) = delete;
    TSPI& operator=(const TSPI&) = delete;
    virtual ~TSPI();

    // Loads the library and fills an object of class T; raises ESPIFOpenErrorSPI or ESPIInvalidAPI.
    template <class T>
    static std::unique_ptr<T> Create(const QString& fileName) {
        std::unique_ptr<T> spi(new T);
        spi->Open(fileName);
        return spi;
    }

    const QString& FileName() const { return fileName_; }
    const QString& APIVersion() const { return apiVersion_; }
    const QString& Description() const { return description_; }
    const QStringList& FilterPatterns() const { return filterPatterns_; }
    const QStringList& FormatNames() const { return formatNames_; }
    bool LoadsFiles() const { return loadsFiles_; }

    // The address of the export of that exact name, nullptr when there is none.
    void* GetEntry(const char* name) const;

    // Wrappers: each raises ESPIInvalidAPI when the export is missing, else returns its result.
    int32_t GetPluginInfo(int32_t infoNo, char* buffer, int32_t bufferLength) const;
    int32_t IsSupported(const QString& fileName, const void* head) const;
    int32_t GetPictureInfo(const void* buffer, int32_t length, uint32_t flag, SusiePictureInfo* info) const;
    int32_t GetPicture(const void* buffer, int32_t length, uint32_t flag, SpiHandle& bitmapInfo, SpiHandle& bits,
                       SusieProgressCallback callback, int32_t callbackData) const;

protected:
    TSPI() = default;
    // Raises ESPIInvalidAPI for the first export the class requires that the library lacks.
    virtual void CheckEntryPoints() const;
    virtual bool CanLoadFiles() const { return false; }
    void RequireEntry(void* entry, const char* name) const;

    struct Entries {
        void* getPluginInfo = nullptr;
        void* isSupported = nullptr;
        void* getPictureInfo = nullptr;
        void* getPicture = nullptr;
        void* getPreview = nullptr;
        void* getArchiveInfo = nullptr;
        void* getFileInfo = nullptr;
        void* getFile = nullptr;
        void* configurationDlg = nullptr;
    };
    const Entries& Entry() const { return entries_; }

private:
    void Open(const QString& fileName);
    void LookupEntries();
    void ReadInfoTexts();
    // Text infoNo of GetPluginInfo; false when the plug-in has none.
    bool ReadInfo(int32_t infoNo, QString& text) const;

    std::unique_ptr<DynamicLibrary> handle_;
    QString fileName_;
    QString apiVersion_;
    QString description_;
    QStringList filterPatterns_;
    QStringList formatNames_;
    bool loadsFiles_ = false;
    Entries entries_;
    // Shared by every object of one module: a library reached by two names loads once.
    std::shared_ptr<std::recursive_mutex> calls_;
};

class TLoaderSPI : public TSPI {
protected:
    friend class TSPI;
    TLoaderSPI() = default;
    void CheckEntryPoints() const override;
};

// An import plug-in ("00IN"): decodes pictures.
class TInSPI : public TLoaderSPI {
protected:
    friend class TSPI;
    TInSPI() = default;
    void CheckEntryPoints() const override;
    bool CanLoadFiles() const override { return true; }
};

// An archive plug-in ("00AM").
class TAmSPI : public TLoaderSPI {
protected:
    friend class TSPI;
    TAmSPI() = default;
    void CheckEntryPoints() const override;
    bool CanLoadFiles() const override { return true; }
};

class TXnSPI : public TSPI {
protected:
    friend class TSPI;
    TXnSPI() = default;
};

// The plug-in object of the kind the library's API version names; nullptr when it does not load.
std::unique_ptr<TSPI> CreateSPIForFile(const QString& fileName);

// A picture class of the picture-format table; nullptr refuses an extension.
using TGraphicClass = const GraphicClass*;

// The extension of a file name with its dot: the text from the last "." after the last "/", else empty.
QString ExtensionWithDot(const QString& fileName);

// The key under HKEY_CURRENT_USER where the outside viewer keeps its plug-in folder.
inline const QString SusiePluginKey = QStringLiteral("\\Software\\Takechin\\Susie\\Plug-in");
// The folder the outside viewer keeps its plug-ins in: "Path" of its key, empty when there is none
// or it is relative.
QString SusiePluginFolder();

// The folders the host's search visits; bit n of TSPISearchOptions is option n. The system and
// Windows folders do not exist on this platform and are never searched.
enum class TSPISearchOption : uint8_t {
    spsSusieDir = 0,
    spsAppDir = 1,
    spsCurrentDir = 2,
    spsSystemDir = 3,
    spsWindowsDir = 4,
};
using TSPISearchOptions = uint8_t;
constexpr TSPISearchOptions SearchOptionBit(TSPISearchOption option) { return uint8_t(1u << uint8_t(option)); }

// A plug-in class reference: true when the object is of the class or derives from it.
using TSPIClass = bool (*)(const TSPI* spi);
template <class T>
bool SPIClassOf(const TSPI* spi) {
    return dynamic_cast<const T*>(spi) != nullptr;
}

// The one plug-in host. Created and searched on the user-interface thread before any picture is
// loaded; afterwards its list is only read, from any thread.
class TSPIs : public QObject {
public:
    using TSPISearchEvent = std::function<void(QObject* sender, TSPI* spi, bool& accept)>;
    using TSPISearchingEvent = std::function<void(QObject* sender, const QString& fileName, bool& accept)>;
    using TSPIPictureRegisterEvent = std::function<void(QObject* sender, TInSPI* spi, const QString& extension,
                                                        const QString& description, TGraphicClass& graphicClass)>;

    // Raises ESPIDupCreateSPIs when a host exists already.
    explicit TSPIs(QObject* owner = nullptr);
    ~TSPIs() override;

    static TSPIs* GlobalSPIs() { return global_.load(); }
    static void SetDefaultGraphicClass(TGraphicClass graphicClass) { defaultGraphicClass_ = graphicClass; }

    // The hook after creation: searches "*.spi" when AutoSearch is set.
    void Loaded();
    // Loads every plug-in found by the mask that is not loaded yet. A mask with a folder searches
    // that folder alone; otherwise the folders of SearchOptions are visited in their order.
    void Search(const QString& mask);

    int Count() const { return int(list_.size()); }
    // Raises std::out_of_range for an index outside the list.
    TSPI* Items(int index) const { return list_.at(size_t(index)).get(); }
    void Add(std::unique_ptr<TSPI> spi);
    // Takes the object over and registers the formats of an import plug-in.
    void Insert(int index, std::unique_ptr<TSPI> spi);
    void Delete(int index);
    void Clear();
    // The first plug-in whose file name equals fileName without regard to case, or -1.
    int IndexOf(const QString& fileName) const;
    // Appends the plug-ins of the classes, those with a pattern for the file's extension first.
    void CollectPlugins(const std::vector<TSPIClass>& classes, const QString& fileName,
                        std::vector<TSPI*>& list) const;

    bool AutoSearch = true;
    TSPISearchOptions SearchOptions = SearchOptionBit(TSPISearchOption::spsSusieDir) |
                                      SearchOptionBit(TSPISearchOption::spsAppDir);
    TSPISearchEvent OnSearch;
    TSPISearchingEvent OnSearching;
    TSPIPictureRegisterEvent OnPictureRegister;

protected:
    // The folder an option names, empty when there is none.
    virtual QString OptionFolder(TSPISearchOption option) const;

private:
    void SearchFolder(const QString& folderName, const QString& pattern);
    void RegisterFormats(TInSPI& spi);

    static inline std::atomic<TSPIs*> global_{nullptr};
    static inline TGraphicClass defaultGraphicClass_{};
    std::vector<std::unique_ptr<TSPI>> list_;
};
