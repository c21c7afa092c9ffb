/*
 * Keeps settings as registry strings and turns them into integers and booleans on the way. Typed
 * reads end in ReadString and typed writes in WriteString, so the check of the value's type and
 * the section's key path lie there. Close must follow the writes.
 */
#include "settings/ZVIni1.h"

#include "platform/text/Convert.h"

namespace {

// At least one character must follow the prefix; a bare "0x" is left to TryStrToInt.
bool HasHexPrefix(const QString& text) {
    return text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
}

}  // namespace

std::optional<int32_t> SettingTextToInteger(const QString& text) {
    if (!HasHexPrefix(text)) return TryStrToInt(text);
    const QString digits = text.mid(2);
    // Only digits may follow "0x": no blank or sign slips through the "$" form.
    for (const QChar c : digits)
        if (HexDigitValue(c) < 0) return std::nullopt;
    // "0x1F" becomes "$1F" and reads as 31.
    return TryStrToInt(u'$' + digits);
}

std::unique_ptr<ZVIni1> ZVIni1::CreateRegIni(const QString& key) { return std::make_unique<ZVIni1>(key); }

ZVIni1::ZVIni1(const QString& key) : KeyName(key) { registry_.CreateKey(KeyName); }

QString ZVIni1::SectionKey(const QString& section) const { return KeyName + u'\\' + section; }

QString ZVIni1::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const {
    const std::optional<RegValue> value = registry_.ReadValue(SectionKey(section), ident);
    if (!value) return defaultValue;
    if (!value->IsText()) throw ERegistryException(QStringLiteral("'%1' のﾃﾞｰﾀ型が不正です").arg(ident));
    return value->text;
}

void ZVIni1::WriteString(const QString& section, const QString& ident, const QString& value) {
    registry_.WriteValue(SectionKey(section), ident, RegValue::String(value));
}

int32_t ZVIni1::ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const {
    // An absent value comes back as empty text, so it takes the same way to the default as text
    // that does not read.
    return SettingTextToInteger(ReadString(section, ident, QString())).value_or(defaultValue);
}

void ZVIni1::WriteInteger(const QString& section, const QString& ident, int32_t value) {
    WriteString(section, ident, QString::number(value));
}

bool ZVIni1::ReadBool(const QString& section, const QString& ident, bool defaultValue) const {
    // Any number but 0 counts as true, so "2" and "-1" do too.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void ZVIni1::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ZVIni1::Close() { registry_.Close(); }
