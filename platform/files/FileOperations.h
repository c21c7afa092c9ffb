#pragma once
// Copying, moving, renaming and deleting files as the desktop's file operations do it: the user is
// asked before files go to the Trash and when a name is taken, and told what could not be done.
// The questions and reports go through the message service.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Operation codes with their stored values.
enum class FileOperation : uint16_t { Move = 1, Copy = 2, Delete = 3, Rename = 4 };

// Flag bits with their stored values.
constexpr uint32_t FileOpMultiDestFiles = 0x1;  // the targets pair with the sources one to one
constexpr uint32_t FileOpAllowUndo = 0x40;      // a delete goes to the Trash

// Results with their stored values.
enum FileOpResult : int32_t {
    FileOpRefused = -1,  // the lists do not make an operation; nothing was touched
    FileOpDone = 0,      // every file was done
    FileOpIncomplete = 1,  // some file failed or was skipped; the others were done
    FileOpAborted = 2,     // the user stopped the operation; files before that were done
};

struct FileOpRequest {
    FileOperation operation = FileOperation::Copy;
    QStringList sources;  // full paths
    // Copy and move: one existing folder for every source, or with FileOpMultiDestFiles one target
    // path each.
    // Rename: one new path (or a name, taken in the source's folder) for each source. Delete: unused.
    QStringList targets;
    uint32_t flags = FileOpAllowUndo;
};

// Runs the operation. Names are taken as they stand: no pattern is expanded. A rename never
// replaces an existing file; a copy or a move replaces one only when the user says so. One target
// of a copy or move must be an existing folder. done, when given, receives for each source whether
// it was done.
int32_t RunFileOperation(const FileOpRequest& request, std::vector<bool>* done = nullptr);
