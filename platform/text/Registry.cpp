/*
 * Keeps a tree of keys and values in memory and merges its changes back into a text file. Opening
 * a Registry parses the file into a Hive; reads look there, and a write or delete is applied to
 * the Hive and also recorded as a Change. Close() takes a lock, parses the file again, replays the
 * recorded changes on that newer content and replaces the file. The Hive thus serves the view,
 * while the change list decides what reaches the file. Parse and Format must stay inverse to each
 * other, or a save would alter values nobody touched.
 */
#include "platform/text/Registry.h"

#include "platform/files/Streams.h"
#include "platform/text/Convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

// Settings files are a few kilobytes; anything far larger is not ours and is not read into memory.
constexpr qint64 MaxRegistryFileSize = 16 * 1024 * 1024;
// Eight hexadecimal digits fill 32 bits; a ninth would push the first one out.
constexpr int MaxDWordDigits = 8;

[[noreturn]] void RaiseParseError(const QString& path, int line) {
    throw ERegistryException(QStringLiteral("レジストリファイル %1 の %2 行目を読み込めません").arg(path).arg(line));
}

[[noreturn]] void RaiseTooLarge(const QString& path) {
    throw ERegistryException(QStringLiteral("レジストリファイル %1 が大きすぎます").arg(path));
}

// Names compare without regard to ASCII case only, as the registry does.
QString Fold(const QString& s) {
    // A full Unicode lower-casing would also merge names such as full-width "Ａ" and "ａ", which
    // must stay distinct.
    QString folded = s;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

// "\SOFTWARE\ostrel\" and "SOFTWARE\ostrel" name the same key.
QString NormalKey(const QString& key) { return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\'); }

// A line break would split a value line: the file could not hold it.
bool BreaksLine(const QString& s) { return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0)); }

// For calls that may create a key. Lookups use NormalKey alone and treat an empty path as a key
// that does not exist.
QString CheckedKey(const QString& key) {
    const QString k = NormalKey(key);
    if (k.isEmpty() || BreaksLine(k)) throw ERegistryException(QStringLiteral("ｷｰ %1 の作成に失敗しました").arg(key));
    return k;
}

struct NamedValue {
    QString name;
    RegValue value;
};

// A section of the file; it also stands for its parent keys. Names are found through their folded
// form, so that a file of many values loads in linear time.
struct Key {
    QString path;
    std::vector<NamedValue> values;
    QHash<QString, size_t> positions;  // folded name -> index in values

    // The pointer leads into a vector, so it holds only until the next Set or Delete on this key.
    NamedValue* FindValue(const QString& name) {
        const auto it = positions.constFind(Fold(name));
        return it == positions.cend() ? nullptr : &values[*it];
    }

    void Set(const QString& name, const RegValue& value) {
        if (NamedValue* v = FindValue(name)) {
            // The stored name is left alone: writing "NAME" over "name" keeps the first spelling
            // and the first position.
            v->value = value;
            return;
        }
        // The index is taken before push_back, when size() is still the place the new value will
        // get.
        positions.insert(Fold(name), values.size());
        values.push_back({name, value});
    }

    void Delete(const QString& name) {
        const auto it = positions.constFind(Fold(name));
        if (it == positions.cend()) return;
        values.erase(values.begin() + qsizetype(*it));
        // Erasing moves every later value down by one, so the stored indexes are rebuilt from the
        // vector.
        positions.clear();
        for (size_t i = 0; i < values.size(); ++i) positions.insert(Fold(values[i].name), i);
    }
};

// One change of a view, replayed on the file as it is when the view closes.
struct Change {
    enum class Kind { CreateKey, Write, Delete } kind;
    QString key;
    QString name;
    RegValue value;
};

// Keys are added but never removed, so an index in positions stays right and parents only grows.
// Deleting a key's last value leaves the empty key behind.
struct Hive {
    std::vector<Key> keys;
    QHash<QString, size_t> positions;  // folded path -> index in keys
    QSet<QString> parents;             // folded paths of the keys' parents

    Key* Find(const QString& key) {
        const auto it = positions.constFind(Fold(key));
        return it == positions.cend() ? nullptr : &keys[*it];
    }

    bool HasSubKey(const QString& key) const { return parents.contains(Fold(key)); }

    // A key also exists as the parent of a stored subkey.
    bool Exists(const QString& key) const { return positions.contains(Fold(key)) || HasSubKey(key); }

    // Finds the key or appends it. The reference leads into keys and may dangle once another key
    // is added.
    Key& Ensure(const QString& key) {
        if (Key* k = Find(key)) return *k;
        const QString folded = Fold(key);
        positions.insert(folded, keys.size());
        // Records every ancestor: for "a\b\c" the backslashes at 3 and 1 give "a\b" and "a". This
        // lets HasSubKey answer without scanning all keys.
        for (qsizetype slash = folded.lastIndexOf(u'\\'); slash > 0; slash = folded.lastIndexOf(u'\\', slash - 1))
            parents.insert(folded.left(slash));
        keys.push_back({key, {}, {}});
        return keys.back();
    }

    void Set(const QString& key, const QString& name, const RegValue& value) { Ensure(key).Set(name, value); }

    void Apply(const Change& c) {
        switch (c.kind) {
        case Change::Kind::CreateKey:
            // A key known only as a parent already exists, so it gets no entry of its own.
            if (!Exists(c.key)) Ensure(c.key);
            break;
        case Change::Kind::Write: Set(c.key, c.name, c.value); break;
        case Change::Kind::Delete:
            // Replay may meet a file where the key or value is already gone; the delete then does
            // nothing and does not create the key.
            if (Key* k = Find(c.key)) k->Delete(c.name);
            break;
        }
    }
};

// ---- reading the text format ----

class LineParser {
public:
    // Line and path are held by reference and must outlive the parser; Parse uses it as a
    // temporary within one statement.
    LineParser(const QString& line, const QString& path, int lineNo) : s_(line), path_(path), lineNo_(lineNo) {}

    // Reads the quoted name and "=", then picks the type from the prefix. Any mismatch leaves
    // through Fail(), so the hive receives a value only when the whole line was read.
    void ParseValue(Hive& hive, const QString& key) {
        const QString name = Quoted();
        Expect(u'=');
        RegValue value;
        // The quote is only looked at, not consumed, because Quoted() expects to read it itself.
        if (Peek() == u'"')
            value = RegValue::String(Quoted());
        else if (Skip(u"expand:"))
            value = RegValue::ExpandString(Quoted());
        else if (Skip(u"dword:"))
            value = RegValue::DWord(DWordDigits());
        else if (Skip(u"hex:"))
            value = RegValue::Binary(HexBytes());
        else
            Fail();
        // Leftover characters make the line invalid, so "dword:1x" is refused instead of being
        // read as 1.
        if (i_ != s_.size()) Fail();
        hive.Set(key, name, value);
    }

private:
    [[noreturn]] void Fail() const { RaiseParseError(path_, lineNo_); }
    // Past the end this gives a null character, which matches nothing the callers expect, so a
    // line cut short fails without a separate length test.
    QChar Peek() const { return i_ < s_.size() ? s_[i_] : QChar(); }
    void Expect(char16_t c) {
        if (Peek() != c) Fail();
        ++i_;
    }
    bool Skip(QStringView prefix) {
        if (!QStringView(s_).mid(i_).startsWith(prefix)) return false;
        i_ += prefix.size();
        return true;
    }

    QString Quoted() {
        Expect(u'"');
        QString out;
        for (;;) {
            if (i_ >= s_.size()) Fail();
            const QChar c = s_[i_++];
            if (c == u'"') return out;
            if (c == u'\\') {
                const QChar next = Peek();
                // Only the two escapes that Quote writes are accepted; a single backslash before
                // any other character is an error.
                if (next != u'\\' && next != u'"') Fail();
                ++i_;
                out += next;
            } else {
                out += c;
            }
        }
    }

    uint32_t DWordDigits() {
        uint32_t n = 0;
        int count = 0;
        for (int d; i_ < s_.size() && (d = HexDigitValue(s_[i_])) >= 0; ++i_, ++count) n = n << 4 | uint32_t(d);
        // Surplus digits have already shifted bits out of n, so the count decides whether the
        // result counts. "0000000a" gives 10.
        if (count == 0 || count > MaxDWordDigits) Fail();
        return n;
    }

    // Pairs of digits separated by commas. Nothing after "hex:" is an empty value, while "01,"
    // fails because the comma demands another pair.
    QByteArray HexBytes() {
        QByteArray bytes;
        while (i_ < s_.size()) {
            if (!bytes.isEmpty()) Expect(u',');
            if (i_ + 2 > s_.size()) Fail();
            const int hi = HexDigitValue(s_[i_]), lo = HexDigitValue(s_[i_ + 1]);
            if (hi < 0 || lo < 0) Fail();
            bytes.append(char(hi << 4 | lo));
            i_ += 2;
        }
        return bytes;
    }

    const QString& s_;
    const QString& path_;
    int lineNo_;
    qsizetype i_ = 0;
};

// Builds a hive line by line. A section that appears twice continues the same key, and of two
// values with the same name the later one wins.
Hive Parse(const QByteArray& bytes, const QString& path) {
    Hive hive;
    QString key;
    // Splitting before decoding works because the byte 0x0A never occurs inside a multi-byte UTF-8
    // character, and it lets a decoding error name its line.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n + 1);
        QByteArray raw = lines[n];
        if (n == 0 && raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
        QStringDecoder decode(QStringDecoder::Utf8);
        // The conversion to QString is what runs the decoder, so hasError() can be asked only
        // afterwards. Trimming also removes the carriage return of a "\r\n" ending.
        const QString line = QString(decode(raw)).trimmed();
        if (decode.hasError()) RaiseParseError(path, lineNo);
        if (line.isEmpty()) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) RaiseParseError(path, lineNo);
            key = NormalKey(line.mid(1, line.size() - 2));
            if (key.isEmpty()) RaiseParseError(path, lineNo);
            hive.Ensure(key);
        } else {
            // A value line before the first section has no key to belong to.
            if (key.isEmpty()) RaiseParseError(path, lineNo);
            LineParser(line, path, lineNo).ParseValue(hive, key);
        }
    }
    return hive;
}

// ---- writing the text format ----

QString Quote(const QString& s) {
    QString out = s;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

QString FormatValue(const RegValue& v) {
    switch (v.type) {
    case RegValueType::String: return Quote(v.text);
    case RegValueType::ExpandString: return QStringLiteral("expand:") + Quote(v.text);
    case RegValueType::DWord: return QString::asprintf("dword:%08x", v.number);
    case RegValueType::Binary: {
        QStringList hex;
        // Without the cast to uint8_t a byte such as 0xFF could be sign-extended and print as
        // "ffffffff" where char is signed.
        for (const char b : v.bytes) hex << QString::asprintf("%02x", unsigned(uint8_t(b)));
        return QStringLiteral("hex:") + hex.join(u',');
    }
    }
    return {};
}

QByteArray Format(const Hive& hive) {
    QString text;
    for (const auto& k : hive.keys) {
        // An empty key that has a subkey is written by the subkey's section.
        if (k.values.empty() && hive.HasSubKey(k.path)) continue;
        if (!text.isEmpty()) text += u'\n';
        text += u'[' + k.path + QStringLiteral("]\n");
        for (const auto& v : k.values) text += Quote(v.name) + u'=' + FormatValue(v.value) + u'\n';
    }
    return text.toUtf8();
}

// ---- the file ----

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

// A file that does not exist yet reads as an empty hive, so the first save can create it; any
// other open failure raises.
Hive ReadHive(const QString& path) {
    Fd fd(::open(Encoded(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return {};
        throw ERegistryException(QStringLiteral("レジストリファイル %1 を開けません: %2").arg(path, SystemErrorText(errno)));
    }
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ERegistryException(QStringLiteral("レジストリファイル %1 を読み込めません: %2").arg(path, SystemErrorText(errno)));
        if (n == 0) break;
        // The size is tested before appending, so the buffer never grows past the limit even if
        // the file grows while it is read.
        if (bytes.size() + n > MaxRegistryFileSize) RaiseTooLarge(path);
        bytes.append(chunk, n);
    }
    return Parse(bytes, path);
}

// Takes the reason from errno, so it has to be called before another system call can change it.
[[noreturn]] void RaiseWriteError(const QString& path) {
    throw ERegistryException(QStringLiteral("レジストリファイル %1 に書き込めません: %2").arg(path, SystemErrorText(errno)));
}

// Held for the whole re-read, merge and replace, so concurrent savers never drop each other's values.
class FileLock {
public:
    // Locks a separate ".lock" file beside the settings file, so the lock does not depend on the
    // file being replaced. Destroying fd_ closes the descriptor, which releases the lock.
    explicit FileLock(const QString& path)
        : fd_(::open(Encoded(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_.get() < 0) RaiseWriteError(path);
        // Waits until another holder lets go; a signal during the wait just starts it again.
        while (::flock(fd_.get(), LOCK_EX) != 0)
            if (errno != EINTR) RaiseWriteError(path);
    }

private:
    Fd fd_;
};

}  // namespace

struct Registry::Data {
    QString filePath;
    Hive hive;
    std::vector<Change> changes;

    void Record(Change change) {
        // Applied first, because the next line moves the change away.
        hive.Apply(change);
        changes.push_back(std::move(change));
    }
};

QString RegistryFilePath() {
    const QString explicitPath = qEnvironmentVariable("HKCU_FILE");
    if (!explicitPath.isEmpty()) return explicitPath;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    return config + QStringLiteral("/hkcu.reg");
}

Registry::Registry() : Registry(RegistryFilePath()) {}

Registry::Registry(const QString& filePath) : d_(std::make_unique<Data>()) {
    // A file kept as a link elsewhere is saved where the link leads, and locked there.
    const QFileInfo info(filePath);
    // The exists() test leaves a dangling link under its given path, since canonicalFilePath()
    // would return an empty string for it.
    d_->filePath = info.isSymLink() && info.exists() ? info.canonicalFilePath() : filePath;
    d_->hive = ReadHive(d_->filePath);
}

Registry::~Registry() = default;

const QString& Registry::FilePath() const { return d_->filePath; }

bool Registry::KeyExists(const QString& key) const {
    const QString k = NormalKey(key);
    return !k.isEmpty() && d_->hive.Exists(k);
}

void Registry::CreateKey(const QString& key) {
    const QString k = CheckedKey(key);
    // Creating an existing key records nothing, so that alone does not make Close() rewrite the
    // file.
    if (!d_->hive.Exists(k)) d_->Record({Change::Kind::CreateKey, k, {}, {}});
}

std::optional<RegValue> Registry::ReadValue(const QString& key, const QString& name) const {
    Key* k = d_->hive.Find(NormalKey(key));
    if (!k) return std::nullopt;
    if (const NamedValue* v = k->FindValue(name)) return v->value;
    return std::nullopt;
}

void Registry::WriteValue(const QString& key, const QString& name, const RegValue& value) {
    const QString k = CheckedKey(key);
    // Checked before Record, so a refused value changes neither the view nor the change list.
    // Numbers and bytes are written as digits and cannot hold a line break.
    if (BreaksLine(name) || (value.IsText() && BreaksLine(value.text)))
        throw ERegistryException(QStringLiteral("'%1' の設定に失敗しました").arg(name));
    d_->Record({Change::Kind::Write, k, name, value});
}

void Registry::DeleteValue(const QString& key, const QString& name) {
    const QString k = NormalKey(key);
    // Recorded even when this view has no such value, because another program may have written it
    // by the time Close() replays the delete.
    if (!k.isEmpty()) d_->Record({Change::Kind::Delete, k, name, {}});
}

QStringList Registry::ValueNames(const QString& key) const {
    QStringList names;
    if (const Key* k = d_->hive.Find(NormalKey(key)))
        for (const auto& v : k->values) names << v.name;
    return names;
}

void Registry::Close() {
    // A view that changed nothing never locks or rewrites the file.
    if (d_->changes.empty()) return;
    const QString& path = d_->filePath;
    // The directory has to exist before the lock file can be created in it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) RaiseWriteError(path);
    FileLock lock(path);
    // Must come after the lock; a copy read earlier could miss what another saver has just
    // written. If the file does not parse, this throws before anything is replaced.
    Hive current = ReadHive(path);
    for (const Change& c : d_->changes) current.Apply(c);
    // A file too large to be read again would lose every value in it.
    const QByteArray bytes = Format(current);
    if (bytes.size() > MaxRegistryFileSize) RaiseTooLarge(path);
    try {
        ReplaceFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } catch (const EWriteError& e) {
        throw ERegistryException(e.Message());
    }
    // Reached only after a successful write. On failure the changes stay recorded, so Close() can
    // be called again.
    d_->hive = std::move(current);
    d_->changes.clear();
}
