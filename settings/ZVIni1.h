#pragma once
// The settings store: typed values by section and key, one string value per key in the registry
// (the section a subkey of the store's key). A store is made for one batch of reads or writes.
#include "platform/text/Registry.h"

#include <QString>
#include <cstdint>
#include <optional>

class ZVIni1 {
public:
    // Opens the registry and the key under HKEY_CURRENT_USER, creating the key when it is missing.
    static std::unique_ptr<ZVIni1> CreateRegIni(const QString& key);
    explicit ZVIni1(const QString& key);

    // Reads raise ERegistryException "'ident' のﾃﾞｰﾀ型が不正です" for a value that is not a string.
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);
    // Unreadable text gives the default.
    int32_t ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const;
    void WriteInteger(const QString& section, const QString& ident, int32_t value);
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& ident, bool value);

    // Saves what was written (merged into the file as it is now); a store freed without it saves nothing.
    void Close();

private:
    QString SectionKey(const QString& section) const;

    QString KeyName;
    Registry registry_;
};

// The integer that a stored text holds: "0x" and hexadecimal digits, or leading blanks, a sign and
// decimal digits or "$" and hexadecimal digits; none for anything else.
std::optional<int32_t> SettingTextToInteger(const QString& text);
