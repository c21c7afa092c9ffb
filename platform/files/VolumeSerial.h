#pragma once
// The serial number of the volume that holds a path, behind an interface so that a test can
// remount a volume.
#include <QString>
#include <cstdint>
#include <optional>

struct VolumeSerials {
    // The file system's own identity, which stays the same across mounts: its UUID, or for a
    // network share the share it names; the device number where there is nothing better.
    uint32_t Serial = 0;
    // The device number as caches of earlier versions stored it; it changes with every mount.
    uint32_t DeviceSerial = 0;
};

class VolumeService {
public:
    virtual ~VolumeService() = default;
    // Both serials of the volume of path; nullopt when path cannot be reached.
    virtual std::optional<VolumeSerials> SerialsOf(const QString& path) = 0;
};

// The service in use: the real one unless a test installed another.
VolumeService& Volumes();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetVolumeService(VolumeService* service);
