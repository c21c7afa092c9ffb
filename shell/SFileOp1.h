#pragma once
// The shell's file operations on lists of full paths: copy, move, rename and delete, with the
// desktop's questions, reports and Trash. The result is 0 when every file was done; -1 when the
// lists were refused untouched; another value when a file failed or the user stopped.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Operation codes with their stored values.
constexpr uint16_t FO_MOVE = 1;
constexpr uint16_t FO_COPY = 2;
constexpr uint16_t FO_DELETE = 3;
constexpr uint16_t FO_RENAME = 4;

// Several targets pair with the sources one to one; one target is the folder of every source (copy,
// move), which must exist, or the new name (rename). done, when given, receives for each source
// whether it was done.
int32_t ShellFileOperation(const QStringList& Sources, const QStringList& Targets, uint16_t Operation,
                           std::vector<bool>* done = nullptr);

int32_t ShellCopyList(const QStringList& Sources, const QString& TargetFolder);
int32_t ShellCopyFile(const QString& Source, const QString& Target);
int32_t ShellMoveList(const QStringList& Sources, const QString& TargetFolder);
int32_t ShellMoveFile(const QString& Source, const QString& Target);
// Renames pair by pair; done tells which of the pairs were renamed.
int32_t ShellRenameList(const QStringList& Sources, const QStringList& NewNames, std::vector<bool>* done = nullptr);
int32_t ShellRenameFile(const QString& Source, const QString& NewName);
int32_t ShellDeleteList(const QStringList& Sources);
int32_t ShellDeleteFile(const QString& Source);
