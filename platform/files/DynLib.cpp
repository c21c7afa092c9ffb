/*
 * Loads shared objects through dlopen and hands each one out as an object that owns its handle and
 * gives it back with dlclose when destroyed. One process-wide loader serves its callers, and the
 * text of its latest failure is shared state behind a mutex; a later success does not clear it.
 */
#include "platform/files/DynLib.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <mutex>

namespace {

class PosixLibrary : public DynamicLibrary {
public:
    PosixLibrary(void* handle, QString path) : handle_(handle), path_(std::move(path)) {}
    ~PosixLibrary() override { dlclose(handle_); }
    void* Symbol(const char* name) const override { return dlsym(handle_, name); }
    const QString& Path() const override { return path_; }

private:
    void* handle_;
    QString path_;
};

class PosixLoader : public DynamicLibraryLoader {
public:
    std::unique_ptr<DynamicLibrary> Load(const QString& path) const override {
        // A name without "/" would make dlopen search the system folders.
        const QString full = path.contains('/') ? path : QFileInfo(path).absoluteFilePath();
        // The mutex is held through dlopen and is not recursive, so code that runs while a library
        // loads must not call back into this loader.
        std::lock_guard lock(mutex_);
        void* handle = dlopen(full.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            lastError_ = why ? QString::fromLocal8Bit(why) : QString();
            return nullptr;
        }
        return std::make_unique<PosixLibrary>(handle, full);
    }
    QString LastError() const override {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

private:
    mutable std::mutex mutex_;
    mutable QString lastError_;
};

}  // namespace

const DynamicLibraryLoader& SystemLibraryLoader() {
    static const PosixLoader loader;
    return loader;
}
