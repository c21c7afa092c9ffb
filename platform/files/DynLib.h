#pragma once
// Shared objects loaded at run time (dlopen), behind an interface so callers can be tested.
#include <QString>
#include <memory>

class DynamicLibrary {
public:
    virtual ~DynamicLibrary() = default;
    // The address of an exported symbol, or nullptr.
    virtual void* Symbol(const char* name) const = 0;
    virtual const QString& Path() const = 0;
};

class DynamicLibraryLoader {
public:
    virtual ~DynamicLibraryLoader() = default;
    // Loads the library at path (always taken as a path, never searched); nullptr when it does not load.
    // The library is unloaded when the returned object is destroyed.
    virtual std::unique_ptr<DynamicLibrary> Load(const QString& path) const = 0;
    // The reason the last failed load gave, for diagnostics.
    virtual QString LastError() const = 0;
};

// The real loader over dlopen(RTLD_NOW | RTLD_LOCAL).
const DynamicLibraryLoader& SystemLibraryLoader();
