/*
 * Reads and writes files through POSIX descriptors and keeps lists of wide strings, each with an
 * untyped object pointer. TStringsW builds its operations (name lookup, text splitting, UTF-16
 * load and save) from a few primitives such as Get, Insert, Delete and PutObject, which
 * TStringListW supplies over a vector of items. Loading goes from stream bytes to text to SetText,
 * which adds line by line; saving runs the other way. Edits made between BeginUpdate and EndUpdate
 * share one update count, which holds notifications back until the outermost EndUpdate. In a
 * sorted list Find sets the position of new strings, so the items must stay in CompareStrings
 * order.
 */
#include "ClassesW.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "SysUtilsW.h"

using rtl::WideString;

// --- TFileStreamW

TFileStreamW::TFileStreamW(const WideString& fileName, uint16_t mode) {
    // Mode 0xFFFF means create; other values are passed to FileOpenW. Both branches throw on a
    // negative handle, and as a throwing constructor runs no destructor, FileCloseW never gets
    // that handle.
    if (mode == 0xFFFF) {
        handle_ = FileCreateW(fileName);
        if (handle_ < 0)
            throw rtl::EFCreateError("Cannot create file \"" + rtl::WideToUtf8(ExpandFileNameW(fileName)) +
                                     "\". " +
                                     rtl::WideToUtf8(SysErrorMessageW(static_cast<uint32_t>(errno))));
        return;
    }
    // Cleared first so that an error left by an earlier call is not reported for this open; if the
    // open fails without setting errno, the message falls back to EINVAL.
    errno = 0;
    handle_ = FileOpenW(fileName, mode);
    if (handle_ < 0)
        throw rtl::EFOpenError(
            "Cannot open file \"" + rtl::WideToUtf8(ExpandFileNameW(fileName)) + "\". " +
            rtl::WideToUtf8(SysErrorMessageW(static_cast<uint32_t>(errno ? errno : EINVAL))));
}

TFileStreamW::~TFileStreamW() {
    FileCloseW(handle_);
}

// May deliver fewer bytes than asked. An error answers 0, just like end of file, so a loop that
// reads until 0 ends on either.
int64_t TFileStreamW::Read(void* buffer, int64_t count) {
    const ssize_t n = ::read(handle_, buffer, static_cast<size_t>(count));
    return n < 0 ? 0 : n;
}

int64_t TFileStreamW::Write(const void* buffer, int64_t count) {
    const ssize_t n = ::write(handle_, buffer, static_cast<size_t>(count));
    return n < 0 ? 0 : n;
}

int64_t TFileStreamW::Seek(int64_t offset, rtl::TSeekOrigin origin) {
    const int whence = origin == rtl::soBeginning ? SEEK_SET : origin == rtl::soCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(handle_, offset, whence);
}

// ftruncate cuts or zero-extends the file but leaves the file position where it was.
void TFileStreamW::SetSize(int64_t size) {
    if (::ftruncate(handle_, size) != 0) throw rtl::EStreamError("Stream size error");
}

// --- TStringsW

void TStringsW::Error(const std::string& message, int32_t index) const {
    throw EStringListErrorW(message + " (" + std::to_string(index) + ")");
}

// The object is fetched before Delete, which drops it together with the old string.
void TStringsW::Put(int32_t index, const WideString& s) {
    void* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

void TStringsW::InsertObject(int32_t index, const WideString& s, void* object) {
    Insert(index, s);
    PutObject(index, object);
}

int32_t TStringsW::Add(const WideString& s) {
    const int32_t index = Count();
    Insert(index, s);
    return index;
}

// Uses the index Add returns, not the end of the list: a sorted list may place the string
// elsewhere or, when it ignores duplicates, return the existing entry, whose object is then
// replaced.
int32_t TStringsW::AddObject(const WideString& s, void* object) {
    const int32_t index = Add(s);
    PutObject(index, object);
    return index;
}

int32_t TStringsW::CompareStrings(const WideString& a, const WideString& b) const {
    return WideCompareStr(a, b);
}

int32_t TStringsW::IndexOf(const WideString& s) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

WideString TStringsW::Names(int32_t index) const {
    const WideString s = Get(index);
    const size_t at = s.find(nameValueSeparator_);
    return at == WideString::npos ? WideString() : s.substr(0, at);
}

// Entries without a separator are skipped, so a bare "name" never matches. The comparison is
// CompareStrings, and thus follows a derived list's case rule.
int32_t TStringsW::IndexOfName(const WideString& name) const {
    for (int32_t i = 0; i < Count(); ++i) {
        const WideString s = Get(i);
        const size_t at = s.find(nameValueSeparator_);
        if (at != WideString::npos && CompareStrings(s.substr(0, at), name) == 0) return i;
    }
    return -1;
}

WideString TStringsW::Values(const WideString& name) const {
    const int32_t i = IndexOfName(name);
    if (i < 0) return WideString();
    const WideString s = Get(i);
    // IndexOfName has matched, so a separator exists. Only the first one splits: with '=' as
    // separator, "k=a=b" gives "a=b".
    return s.substr(s.find(nameValueSeparator_) + 1);
}

void TStringsW::Exchange(int32_t a, int32_t b) {
    BeginUpdate();
    const WideString sa = Get(a), sb = Get(b);
    void* oa = GetObject(a);
    void* ob = GetObject(b);
    Put(a, sb);
    PutObject(a, ob);
    Put(b, sa);
    PutObject(b, oa);
    EndUpdate();
}

// The target index counts after the removal, so the item ends up exactly there: moving 0 to 2 in A
// B C D leaves B C D, then B C A D.
void TStringsW::Move(int32_t from, int32_t to) {
    if (from == to) return;
    BeginUpdate();
    const WideString s = Get(from);
    void* o = GetObject(from);
    Delete(from);
    InsertObject(to, s, o);
    EndUpdate();
}

void TStringsW::AddStrings(const TStringsW& other) {
    BeginUpdate();
    for (int32_t i = 0; i < other.Count(); ++i)
        AddObject(other.Get(i), other.GetObject(i));
    EndUpdate();
}

void TStringsW::Assign(const TStringsW& other) {
    // Clear would empty the source too if a list were assigned to itself.
    if (&other == this) return;
    BeginUpdate();
    nameValueSeparator_ = other.nameValueSeparator_;
    separatorSet_ = other.separatorSet_;
    Clear();
    AddStrings(other);
    EndUpdate();
}

// Compares the strings exactly, whatever CompareStrings ignores, and leaves the objects out.
bool TStringsW::Equals(const TStringsW& other) const {
    if (Count() != other.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

// The last line gets a break as well; SetText adds no empty line for it when reading the text
// back.
WideString TStringsW::Text() const {
    WideString out;
    for (int32_t i = 0; i < Count(); ++i)
        out += Get(i) + u"\r\n";
    return out;
}

void TStringsW::SetText(const WideString& text) {
    BeginUpdate();
    Clear();
    // Text ends at the first null character; without one, find gives npos, the largest size_t, and
    // min picks the size.
    const size_t end = std::min(text.size(), text.find(u'\0'));
    size_t start = 0;
    while (start < end) {
        size_t at = start;
        while (at < end && text[at] != u'\r' && text[at] != u'\n' && text[at] != 0x2028)
            ++at;
        Add(text.substr(start, at - start));
        // CR LF counts as one break. In "a\r\nb" the scan stops at 1, steps to 2 and restarts at
        // 3; "a\n\nb" keeps its empty middle line.
        if (at < end && text[at] == u'\r' && at + 1 < end && text[at + 1] == u'\n') ++at;
        start = at + 1;
    }
    EndUpdate();
}

// Writes UTF-16 with the low byte first, led by the byte order mark, whatever the machine's own
// byte order.
void TStringsW::SaveToStream(rtl::TStream& stream) const {
    const WideString text = u"\xFEFF" + Text();
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TStringsW::LoadFromStream(rtl::TStream& stream) {
    BeginUpdate();
    std::string bytes;
    char buf[4096];
    for (int64_t n; (n = stream.Read(buf, sizeof buf)) > 0;)
        bytes.append(buf, static_cast<size_t>(n));
    WideString text;
    text.reserve(bytes.size() / 2);
    // Pairs bytes low first, as SaveToStream writes them; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                             (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
    SetText(text);
    EndUpdate();
}

void TStringsW::SaveToFile(const WideString& fileName) const {
    TFileStreamW stream(fileName, 0xFFFF);
    SaveToStream(stream);
}

void TStringsW::LoadFromFile(const WideString& fileName) {
    TFileStreamW stream(fileName, 0x20);
    LoadFromStream(stream);
}

void TStringsW::BeginUpdate() {
    if (updateCount_++ == 0) SetUpdateState(true);
}

// The count falls before the call, so Changed sees zero and fires OnChange once for the whole
// batch. Each BeginUpdate needs its EndUpdate, or the list stays silent.
void TStringsW::EndUpdate() {
    if (--updateCount_ == 0) SetUpdateState(false);
}

// --- TStringListW

void TStringListW::Check(int32_t index) const {
    if (index < 0 || index >= Count()) Error("List index out of bounds", index);
}

void TStringListW::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringListW::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringListW::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

int32_t TStringListW::CompareStrings(const WideString& a, const WideString& b) const {
    return caseSensitive_ ? WideCompareStr(a, b) : WideCompareText(a, b);
}

WideString TStringListW::Get(int32_t index) const {
    Check(index);
    return items_[static_cast<size_t>(index)].text;
}

void TStringListW::Put(int32_t index, const WideString& s) {
    if (sorted_) throw EStringListErrorW("Operation not allowed on sorted list");
    Check(index);
    Changing();
    items_[static_cast<size_t>(index)].text = s;
    Changed();
}

void* TStringListW::GetObject(int32_t index) const {
    Check(index);
    return items_[static_cast<size_t>(index)].object;
}

// Allowed on a sorted list, since the order depends on the text alone.
void TStringListW::PutObject(int32_t index, void* object) {
    Check(index);
    Changing();
    items_[static_cast<size_t>(index)].object = object;
    Changed();
}

// Steps of 4, then 16, then a quarter: 0, 4, 8, 12, 28, 44, 60, 76, 95.
void TStringListW::Grow() {
    int32_t delta = 4;
    if (capacity_ > 64)
        delta = capacity_ / 4;
    else if (capacity_ > 8)
        delta = 16;
    capacity_ += delta;
    items_.reserve(static_cast<size_t>(capacity_));
}

// Checks neither range nor order; InsertObject and Add must pass a valid index.
void TStringListW::InsertItem(int32_t index, const WideString& s, void* object) {
    Changing();
    if (Count() == capacity_) Grow();
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringListW::Insert(int32_t index, const WideString& s) {
    InsertObject(index, s, nullptr);
}

void TStringListW::InsertObject(int32_t index, const WideString& s, void* object) {
    if (sorted_) throw EStringListErrorW("Operation not allowed on sorted list");
    // An index equal to Count() is valid and appends.
    if (index < 0 || index > Count()) Error("List index out of bounds", index);
    InsertItem(index, s, object);
}

void TStringListW::Delete(int32_t index) {
    Check(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringListW::Clear() {
    if (items_.empty()) return;
    Changing();
    items_.clear();
    capacity_ = 0;
    Changed();
}

int32_t TStringListW::Add(const WideString& s) {
    int32_t index = Count();
    // Find sets the index to the insertion point even when it answers false. An unsorted list
    // appends and never consults the duplicates setting.
    if (sorted_ && Find(s, index)) {
        if (duplicates_ == TDuplicates::dupIgnore) return index;
        if (duplicates_ == TDuplicates::dupError)
            throw EStringListErrorW("String list does not allow duplicates");
    }
    InsertItem(index, s, nullptr);
    return index;
}

// Binary search that needs the items in CompareStrings order. When nothing matches, the index is
// where the string belongs: for "d" in a, c, e, lo goes to 2, hi falls to 1, and the result is 2.
bool TStringListW::Find(const WideString& s, int32_t& index) const {
    bool found = false;
    int32_t lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t c = CompareStrings(items_[static_cast<size_t>(mid)].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Equal strings: this one ends the search, unless duplicates are accepted;
                // then the search goes on to the left for the first of them.
                if (duplicates_ != TDuplicates::dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int32_t TStringListW::IndexOf(const WideString& s) const {
    if (!sorted_) return TStringsW::IndexOf(s);
    int32_t index = 0;
    return Find(s, index) ? index : -1;
}

void TStringListW::Exchange(int32_t a, int32_t b) {
    Check(a);
    Check(b);
    Changing();
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    Changed();
}

// Returns at once when the sorted flag is set, so callers that need a real sort must have it off.
// std::sort is not stable: equal strings may change their relative order.
void TStringListW::Sort() {
    if (sorted_ || Count() < 2) return;
    Changing();
    std::sort(items_.begin(), items_.end(),
              [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
    Changed();
}

void TStringListW::SetSorted(bool value) {
    if (value == sorted_) return;
    if (value) {
        // Must come before the flag is set, or Sort would do nothing. Switching sorting off keeps
        // the present order.
        Sort();
    }
    sorted_ = value;
}

void TStringListW::SetCaseSensitive(bool value) {
    if (value == caseSensitive_) return;
    caseSensitive_ = value;
    if (sorted_) {
        // The new case rule can change the order Find relies on, so the flag is lowered for the
        // time of the sort to let Sort run.
        sorted_ = false;
        Sort();
        sorted_ = true;
    }
}
