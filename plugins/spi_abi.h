/* The image plug-in interface between the host and a "*.spi" shared object.
 * C linkage and the default C calling convention; every integer is 32-bit, every text UTF-8 and
 * NUL-terminated. Memory handles are ids into the host's local-memory table, never addresses. */
#ifndef QUIMBO_SPI_ABI_H
#define QUIMBO_SPI_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A local-memory handle; 0 is no block. */
typedef uint32_t SpiHandle;

/* What GetPictureInfo tells about a picture: 26 bytes, packed, little-endian. */
#pragma pack(push, 1)
typedef struct SusiePictureInfo {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint16_t x_density;
    uint16_t y_density;
    int16_t colorDepth;
    SpiHandle hInfo; /* a text about the picture, or 0; the host frees it */
} SusiePictureInfo;
#pragma pack(pop)

/* Progress during GetPicture: 0 lets the plug-in go on, nonzero asks it to stop. */
typedef int32_t (*SusieProgressCallback)(int32_t num, int32_t denom, int32_t data);

/* The plug-in's exports. */
typedef int32_t (*SpiGetPluginInfo)(int32_t infoNo, char* buffer, int32_t bufferLength);
typedef int32_t (*SpiIsSupported)(const char* fileName, const void* head);
typedef int32_t (*SpiGetPictureInfo)(const void* buffer, int32_t length, uint32_t flag, SusiePictureInfo* info);
typedef int32_t (*SpiGetPicture)(const void* buffer, int32_t length, uint32_t flag, SpiHandle* bitmapInfo,
                                 SpiHandle* bits, SusieProgressCallback progress, int32_t data);

/* The host's local memory, exported by the executable. Blocks are always zero-filled; flags are
 * accepted for compatibility and otherwise ignored. A stale or unknown handle locks to NULL, has
 * size 0 and fails to unlock or free. */
SpiHandle LocalAlloc(uint32_t flags, uint32_t bytes);
void* LocalLock(SpiHandle mem);
int32_t LocalUnlock(SpiHandle mem);      /* nonzero while the block stays locked */
uint32_t LocalSize(SpiHandle mem);
SpiHandle LocalFree(SpiHandle mem);      /* 0 on success, else the handle */

#ifdef __cplusplus
}
static_assert(sizeof(SusiePictureInfo) == 26, "the picture-info record is packed");
static_assert(offsetof(SusiePictureInfo, hInfo) == 22, "hInfo lies at offset 22");
#endif

#endif
