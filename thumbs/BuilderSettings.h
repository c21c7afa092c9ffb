#pragma once
// The settings a builder reads, taken once when it is created.
#include <QString>
#include <cstdint>

struct BuilderSettings {
    int32_t ThumbWidth = 128;
    int32_t ThumbHeight = 128;
    uint8_t flag_usfir = 1;
    uint8_t flag_aclsz = 0;
    uint8_t flag_imgstc = 0;
    uint8_t flag_wread = 0;
    uint8_t flag_ogph = 0;
    uint8_t val_stype = 1;
    uint8_t val_shl = 0;
    int32_t val_nitviw = 1;
    int32_t val_cgrp = 0;
    int32_t val_wproc1 = 1;
    int32_t val_wproc2 = 3;
    QString ExeBaseName;
    QString DataDir;  // with a trailing "/"
    QString WorkDir;  // with a trailing "/"

    // The program's settings as they stand now (user-interface thread).
    static BuilderSettings FromProgram();
};
