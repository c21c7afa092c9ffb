/*
 * Copies the global settings into a value of its own, limiting some numbers on the way, so that
 * later changes to the globals do not reach a builder already created.
 */
#include "thumbs/BuilderSettings.h"

#include "baselib/Utils1.h"
#include "settings/ProgramGlobals.h"
#include "thumbs/CompressedThumb.h"

#include <algorithm>

namespace {
// Works on its own copy of the path, so the global setting stays unchanged.
QString WithSlash(QString path) {
    AddOrStripBackslash(path, 2);
    return path;
}
}  // namespace

BuilderSettings BuilderSettings::FromProgram() {
    BuilderSettings s;
    // The lower bound turns a stored 0 or -5 into 1.
    s.ThumbWidth = std::clamp<int32_t>(::ThumbWidth, 1, MaxThumbSide);
    s.ThumbHeight = std::clamp<int32_t>(::ThumbHeight, 1, MaxThumbSide);
    s.flag_usfir = ::flag_usfir;
    s.flag_aclsz = ::flag_aclsz;
    s.flag_imgstc = ::flag_imgstc;
    s.flag_wread = ::flag_wread;
    s.flag_ogph = ::flag_ogph;
    s.val_stype = ::val_stype;
    s.val_shl = ::val_shl;
    s.val_nitviw = ::val_nitviw;
    s.val_cgrp = ::val_cgrp;
    // Outside values are brought into the ranges the options dialog offers.
    s.val_wproc1 = std::clamp<int32_t>(::val_wproc1, 0, 5);
    s.val_wproc2 = std::clamp<int32_t>(::val_wproc2, 0, 5);
    s.ExeBaseName = ::ExeBaseName;
    s.DataDir = WithSlash(::DataDir);
    s.WorkDir = WithSlash(::WorkDir);
    return s;
}
