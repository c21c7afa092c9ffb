/*
 * Gives the volume under a path two 32-bit serials. SerialsOf folds the device number from stat
 * into both, then finds the mount row that fits that device and the path. For a network share the
 * row's source text is hashed, otherwise the UUID of the block device is used, sought among udev's
 * links first and in the superblock second. Where no mount row or UUID is found, the folded device
 * number stays.
 */
#include "platform/files/VolumeSerial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <blkid.h>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

struct MountEntry {
    QByteArray MountPoint;
    QByteArray FsType;
    QByteArray Source;
};

// The mount table writes blanks, tabs, line ends and backslashes as a backslash and three octal digits.
QByteArray Unescape(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "/mnt/My\040Disk" becomes "/mnt/My Disk", as octal 040 is 32, a blank. A backslash
        // without three characters after it, or whose three do not parse as octal, is copied as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(c));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

// The added slash keeps a mount at /mnt/a from claiming /mnt/ab. The root needs its own test,
// since "/" with a slash added would match only paths starting with "//".
bool Contains(const QByteArray& mountPoint, const QByteArray& path) {
    return mountPoint == "/" || path == mountPoint || path.startsWith(mountPoint + '/');
}

// The mount of device dev that holds path; of several (bind mounts), the deepest one.
std::optional<MountEntry> MountOf(dev_t dev, const QByteArray& path) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray device = QByteArray::number(major(dev)) + ':' + QByteArray::number(minor(dev));
    std::optional<MountEntry> best;
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        // id parent major:minor root mount-point options [optional fields] - type source super-options
        const QList<QByteArray> f = line.trimmed().split(' ');
        // The number of optional fields varies, so the search for the dash that ends them starts
        // after the six fixed fields.
        const qsizetype dash = f.indexOf("-", 6);
        if (f.size() < 5 || f[2] != device || dash < 0 || dash + 2 >= f.size()) continue;
        MountEntry m{Unescape(f[4]), f[dash + 1], Unescape(f[dash + 2])};
        if (Contains(m.MountPoint, path) && (!best || m.MountPoint.size() > best->MountPoint.size())) best = m;
    }
    return best;
}

bool IsNetworkShare(const QByteArray& fsType) {
    static const QList<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p",
                                              "ceph", "glusterfs", "fuse.glusterfs", "afs", "ncpfs"};
    return network.contains(fsType);
}

// FNV-1a, 32 bits.
uint32_t Fold(const QByteArray& text) {
    uint32_t h = 2166136261u;
    // Without the cast, a byte such as 0xE3 would be sign-extended where char is signed, and the
    // hash would differ.
    for (const char c : text) h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

uint32_t FoldDevice(dev_t dev) {
    const uint64_t d = dev;
    return uint32_t(d ^ (d >> 32));
}

// A FAT volume's UUID ("ABCD-1234") and an NTFS one (16 digits) are its serial number itself (for
// NTFS its low 32 bits, as the volume reports it); other UUIDs are folded.
uint32_t SerialFromUuid(const QByteArray& uuid) {
    bool ok = false;
    // "ABCD-1234" gives 0xABCD1234.
    if (uuid.size() == 9 && uuid[4] == '-') {
        const uint32_t n = (uuid.left(4) + uuid.mid(5)).toUInt(&ok, 16);
        if (ok) return n;
    }
    // Of "0123456789ABCDEF" the last eight digits count, giving 0x89ABCDEF.
    if (uuid.size() == 16) {
        const uint32_t n = uuid.right(8).toUInt(&ok, 16);
        if (ok) return n;
    }
    return Fold(uuid.toLower());
}

// What udev links by UUID, readable without privileges.
std::optional<QByteArray> UuidFromLinks(dev_t rdev) {
    const QDir links(QStringLiteral("/dev/disk/by-uuid"));
    // QDir::System is needed because the links lead to device nodes, which Files alone leaves out.
    for (const QString& name : links.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (::stat(QFile::encodeName(links.filePath(name)).constData(), &st) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == rdev)
            return name.toUtf8();
    }
    return std::nullopt;
}

// The superblock itself, where the device can be read.
std::optional<QByteArray> UuidFromProbe(const QByteArray& device) {
    blkid_probe probe = blkid_new_probe_from_filename(device.constData());
    if (!probe) return std::nullopt;
    std::optional<QByteArray> uuid;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID);
    const char* value = nullptr;
    // The value lies in the probe's memory, so it is copied before the probe is freed.
    if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
        uuid = QByteArray(value);
    blkid_free_probe(probe);
    return uuid;
}

std::optional<QByteArray> BlockDeviceUuid(const MountEntry& mount, dev_t dev) {
    struct stat st {};
    QByteArray device;
    dev_t rdev = dev;
    if (mount.Source.startsWith('/') && ::stat(mount.Source.constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
        device = mount.Source;
        // The node's own number replaces dev, because a file system can report major 0 although it
        // lies on a real device.
        rdev = st.st_rdev;
    } else if (major(dev) != 0) {  // major 0: a file system without a device of its own
        if (char* name = blkid_devno_to_devname(dev)) {
            device = name;
            std::free(name);
        }
    }
    if (device.isEmpty()) return std::nullopt;
    if (auto uuid = UuidFromLinks(rdev)) return uuid;
    return UuidFromProbe(device);
}

class RealVolumeService : public VolumeService {
public:
    std::optional<VolumeSerials> SerialsOf(const QString& path) override {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
        VolumeSerials serials;
        serials.DeviceSerial = serials.Serial = FoldDevice(st.st_dev);
        // The mount table lists resolved paths, so symbolic links must be resolved before the
        // texts are compared.
        const QByteArray canonical = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        const std::optional<MountEntry> mount = MountOf(st.st_dev, canonical);
        if (!mount) return serials;
        if (IsNetworkShare(mount->FsType))
            serials.Serial = Fold(mount->Source);
        else if (const std::optional<QByteArray> uuid = BlockDeviceUuid(*mount, st.st_dev))
            serials.Serial = SerialFromUuid(*uuid);
        return serials;
    }
};

RealVolumeService realService;
VolumeService* current = &realService;

}  // namespace

VolumeService& Volumes() { return *current; }

// Only the pointer is kept, so a test has to restore the real service before its own is destroyed.
void SetVolumeService(VolumeService* service) { current = service ? service : &realService; }
