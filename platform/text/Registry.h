#pragma once
// HKEY_CURRENT_USER as a text file shared by every program of the user.
//
// One key a section, one value a line:
//   [SOFTWARE\ostrel\QUIMBO\option]
//   "name"="text"            string (\\ and \" escaped)
//   "name"=expand:"text"     expandable string
//   "name"=dword:0000000a    32-bit number
//   "name"=hex:01,02         bytes
// Key paths and value names match without regard to ASCII case and keep the case they were created
// with; a leading backslash of a key path is ignored.
#include "platform/text/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

QUIMBO_EXCEPTION(ERegistryException, Exception);

// Registry value types, with their stored Windows numbers.
enum class RegValueType : uint32_t { String = 1, ExpandString = 2, Binary = 3, DWord = 4 };

struct RegValue {
    RegValueType type = RegValueType::String;
    QString text;         // String, ExpandString
    uint32_t number = 0;  // DWord
    QByteArray bytes;     // Binary

    static RegValue String(const QString& text) { return {RegValueType::String, text, 0, {}}; }
    static RegValue ExpandString(const QString& text) { return {RegValueType::ExpandString, text, 0, {}}; }
    static RegValue DWord(uint32_t number) { return {RegValueType::DWord, {}, number, {}}; }
    static RegValue Binary(const QByteArray& bytes) { return {RegValueType::Binary, {}, 0, bytes}; }
    bool IsText() const { return type == RegValueType::String || type == RegValueType::ExpandString; }
    bool operator==(const RegValue&) const = default;
};

// $HKCU_FILE, else ${XDG_CONFIG_HOME:-$HOME/.config}/hkcu.reg.
QString RegistryFilePath();

// One open view of the file. Reads see the file as it was when opened plus this view's own changes.
// Close() merges the changes into the file as it is then, so values written meanwhile by other
// programs are kept; a view destroyed without Close() discards its changes.
// Every failure raises ERegistryException; a file that does not parse is named with its line and is
// never overwritten.
class Registry {
public:
    Registry();
    explicit Registry(const QString& filePath);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const QString& FilePath() const;

    bool KeyExists(const QString& key) const;
    void CreateKey(const QString& key);
    std::optional<RegValue> ReadValue(const QString& key, const QString& name) const;
    // Creates the key when it is missing.
    void WriteValue(const QString& key, const QString& name, const RegValue& value);
    void DeleteValue(const QString& key, const QString& name);
    // The key's value names in stored order; empty when the key does not exist.
    QStringList ValueNames(const QString& key) const;

    void Close();

private:
    struct Data;
    std::unique_ptr<Data> d_;
};
